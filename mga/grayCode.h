#pragma once

#include <cstdint>

namespace ozv {

// The value of a bit field of `width` genes (0 … 32), first gene most significant, read as
// a reflected binary Gray code: each binary bit is the Gray bit xor the binary bit above it.
inline std::uint32_t grayFieldValue(const std::uint8_t* genes, int width) {
    std::uint32_t binary = 0;
    std::uint32_t bit = 0;
    for (int k = 0; k < width; ++k) {
        bit ^= genes[k] != 0 ? 1u : 0u;
        binary = (binary << 1) | bit;
    }
    return binary;
}

}  // namespace ozv
