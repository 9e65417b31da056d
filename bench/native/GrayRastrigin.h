#pragma once

#include "Workload.h"
#include "rastrigin.h"

#include <pagmo/types.hpp>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace ozv::bench {

// Genes are integers in {0, 1}; each variable's field is a Gray code, first gene most
// significant, mapped linearly onto the bounds exactly as the engine decodes it. The peer
// minimises, so the fitness is Rastrigin itself.
struct GrayRastrigin {
    int variableCount = 10;
    int bitsPerVariable = 16;
    static constexpr int maxVariables = 64;

    pagmo::vector_double fitness(const pagmo::vector_double& genes) const {
        double design[maxVariables];
        const double resolution = (upperBound - lowerBound) / (std::ldexp(1.0, bitsPerVariable) - 1.0);
        const double* gene = genes.data();
        for (int i = 0; i < variableCount; ++i) {
            std::uint64_t binary = 0;
            std::uint64_t bit = 0;
            for (int k = 0; k < bitsPerVariable; ++k) {
                bit ^= *gene++ != 0.0 ? 1u : 0u;
                binary = (binary << 1) | bit;
            }
            design[i] = static_cast<double>(binary) * resolution + lowerBound;
        }
        return {rastrigin(design, variableCount)};
    }

    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        if (variableCount > maxVariables) throw std::invalid_argument("the peer's problem takes at most 64 variables");
        const auto genes = static_cast<std::size_t>(variableCount * bitsPerVariable);
        return {pagmo::vector_double(genes, 0.0), pagmo::vector_double(genes, 1.0)};
    }

    pagmo::vector_double::size_type get_nix() const {
        return static_cast<pagmo::vector_double::size_type>(variableCount * bitsPerVariable);
    }
};

}  // namespace ozv::bench
