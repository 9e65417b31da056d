#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ozv {

// One candidate design: a chromosome of one byte per bit (0 or 1) and the host's fitness,
// larger being better. -DBL_MAX marks an individual that was never evaluated.
struct Individual {
    std::vector<std::uint8_t> genes;
    double fitness = -DBL_MAX;
};

// The one order of individuals: larger fitness first. NaN compares with nothing, which would
// break the strict weak order the standard sorts require, so NaN goes after every number.
inline bool isBetter(const Individual& a, const Individual& b) {
    if (std::isnan(b.fitness)) return !std::isnan(a.fitness);
    return a.fitness > b.fitness;
}

}  // namespace ozv
