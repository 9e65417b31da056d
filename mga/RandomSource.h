#pragma once

#include "mga/Host.h"
#include "mga/RunFailure.h"
#include "mga/javaText.h"

#include <cstdint>
#include <utility>

namespace ozv {

// Every random number of a run is one call of the host's randomNumber(). The source keeps no
// generator state, so any number of sources bound to one host read one and the same host
// stream, and a host with a fixed stream reproduces a run draw for draw.
//
// HostType is Host or a final class derived from it: on a final host the calls bind
// directly and may be inlined; on Host they go through the interface.
template <typename HostType>
struct BasicRandomSource {
    HostType* host;  // not owned

    explicit BasicRandomSource(HostType* host) : host(host) {}

    // The host's number as it came, unchecked: callers only compare it with a rate.
    double uniform() { return host->randomNumber(); }

    // The host's number r times n, truncated toward zero: an index in 0 … n−1 for n ≥ 1.
    // One host call whatever n is. A number outside [0, 1) would make an index outside the
    // range, so it ends the run instead.
    int below(int n) {
        const double r = host->randomNumber();
        if (!(r >= 0.0 && r < 1.0)) failOutOfRange(r);
        return static_cast<int>(r * static_cast<double>(n));
    }

    // Front-to-back Fisher–Yates: m elements take m − 1 draws, below(2), below(3), …, below(m).
    template <typename Iterator>
    void shuffle(Iterator first, Iterator last) {
        const int size = static_cast<int>(last - first);
        for (int k = 1; k < size; ++k) {
            const int j = below(k + 1);
            using std::swap;
            swap(first[k], first[j]);
        }
    }

private:
    [[noreturn]] static void failOutOfRange(double r) {
        throw RunFailure("randomNumber returned " + javaDouble(r) +
                         "; random numbers must lie in [0, 1)");
    }
};

using RandomSource = BasicRandomSource<Host>;

// The draws that shuffling m elements takes.
constexpr std::uint64_t shuffleDraws(int m) { return m > 1 ? static_cast<std::uint64_t>(m - 1) : 0; }

}  // namespace ozv
