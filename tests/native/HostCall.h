#pragma once

// One call of a host operation as the host saw it, and the comparison of two call logs. The
// scripted host and the fake JNI environment log their calls alike.

#include <vector>

namespace scripted {

struct HostCall {
    enum class Kind { RandomNumber, EvaluateGeneration };
    Kind kind;
    double value = 0.0;           // what randomNumber returned
    std::vector<double> batch;    // the designs evaluateGeneration received
    std::vector<double> fitness;  // what evaluateGeneration returned (empty when null)

    bool isDraw() const { return kind == Kind::RandomNumber; }
};

// Doubles compared bit for bit (so NaN equals the same NaN, and 0.0 differs from -0.0).
bool sameBits(double a, double b);
bool sameBits(const std::vector<double>& a, const std::vector<double>& b);

// Equal call for call, doubles compared bit for bit (so NaN equals the same NaN).
bool sameCalls(const std::vector<HostCall>& a, const std::vector<HostCall>& b);

}  // namespace scripted
