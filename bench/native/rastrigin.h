#pragma once

#include <cmath>
#include <numbers>

namespace ozv::bench {

// Rastrigin's function, minimum 0 at the origin: 10 n + sum of x^2 - 10 cos(2 pi x).
inline double rastrigin(const double* x, int n) {
    double sum = 10.0 * n;
    for (int i = 0; i < n; ++i) sum += x[i] * x[i] - 10.0 * std::cos(2.0 * std::numbers::pi * x[i]);
    return sum;
}

}  // namespace ozv::bench
