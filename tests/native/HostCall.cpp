/*
 * Works from the top down: a log call by call, a call field by field, a vector element by element,
 * each double by memcmp.
 */
#include "HostCall.h"

#include <cstring>

namespace scripted {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    // Must come first: the loop indexes b by a's size and would run past a shorter b.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i])) return false;
    return true;
}

bool sameCalls(const std::vector<HostCall>& a, const std::vector<HostCall>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || !sameBits(a[i].value, b[i].value) || !sameBits(a[i].batch, b[i].batch) ||
            !sameBits(a[i].fitness, b[i].fitness))
            return false;
    }
    return true;
}

}  // namespace scripted
