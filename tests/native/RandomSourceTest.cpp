// The random source over the host's stream: one host call per draw, below()'s truncation and
// its refusal of numbers outside [0, 1), and the front-to-back shuffle.

#include "ScriptedHost.h"
#include "mga/RunFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

using scripted::Bench;

// The expected value is r × n with its fraction cut off: 101 × 0.99 = 99.99 gives 99, and 2 ×
// 0.49999999999999994 stays just below 1 and gives 0. For n of 0 or 1 the answer is 0 whatever the
// number is, yet the draw is still made, which keeps the position in the stream independent of n.
struct BelowCase {
    int n;
    double r;
    int expected;
};

void PrintTo(const BelowCase& c, std::ostream* os) { *os << "below(" << c.n << ") of " << c.r; }

class Below : public testing::TestWithParam<BelowCase> {};

TEST_P(Below, TruncatesTheProductWithExactlyOneHostCall) {
    const auto [n, r, expected] = GetParam();
    Bench bench;
    bench.host.randomStream = scripted::constant(r);
    EXPECT_EQ(bench.random.below(n), expected);
    EXPECT_EQ(bench.host.draws, 1);
}

INSTANTIATE_TEST_SUITE_P(RandomSource, Below,
                         testing::Values(BelowCase{0, 0.7, 0}, BelowCase{1, 0.99, 0}, BelowCase{3, 0.0, 0},
                                         BelowCase{3, 0.5, 1}, BelowCase{2, 0.49999999999999994, 0},
                                         BelowCase{2, 0.5, 1}, BelowCase{7, 0.9999999999999999, 6},
                                         BelowCase{101, 0.99, 99}, BelowCase{5, -0.0, 0}));

struct RejectedCase {
    double r;
    const char* shown;  // the value as the message must show it
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.shown; }

class BelowRejects : public testing::TestWithParam<RejectedCase> {};

TEST_P(BelowRejects, ANumberOutsideTheUnitIntervalEndsTheRun) {
    const auto [r, shown] = GetParam();
    Bench bench;
    bench.host.randomStream = scripted::constant(r);
    // A try block takes the place of EXPECT_THROW because the message is checked as well as the
    // type.
    try {
        bench.random.below(4);
        // FAIL returns from the test, so the draw count at the end is checked only after a
        // refusal.
        FAIL() << "below accepted " << r;
    } catch (const ozv::RunFailure& failure) {
        // The number is expected in Java's notation, 1e300 as 1.0E300, and not as a C++ stream
        // would print it.
        EXPECT_NE(std::string(failure.what()).find(std::string("randomNumber returned ") + shown), std::string::npos)
            << failure.what();
    }
    // A refused number costs one draw, and no second one is asked for in its place.
    EXPECT_EQ(bench.host.draws, 1);
}

INSTANTIATE_TEST_SUITE_P(RandomSource, BelowRejects,
                         testing::Values(RejectedCase{std::nan(""), "NaN"}, RejectedCase{1.0, "1.0"},
                                         RejectedCase{-0.25, "-0.25"}, RejectedCase{HUGE_VAL, "Infinity"},
                                         RejectedCase{-HUGE_VAL, "-Infinity"}, RejectedCase{1e300, "1.0E300"}));

TEST(RandomSource, UniformPassesTheHostsNumberOnBitForBit) {
    // The values -0.25, 2.5 and NaN lie outside [0, 1). uniform() must still hand them on, because
    // the range check belongs to below().
    const std::vector<double> values{0.1, -0.0, 0.9999999999999999, -0.25, 2.5, 5e-324, std::nan("")};
    Bench bench;
    bench.host.randomStream = scripted::sequence(values);
    for (double expected : values) {
        const double got = bench.random.uniform();
        // Comparing bytes tells -0.0 from 0.0 and lets NaN match itself; == would do neither.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " for " << expected;
    }
    EXPECT_EQ(bench.host.draws, static_cast<long>(values.size()));
}

struct ShuffleCase {
    const char* name;
    int size;
    double r;                  // every draw
    std::vector<int> changed;  // positions whose elements differ from the identity
    std::vector<int> front;    // the first elements afterwards, when it matters
};

void PrintTo(const ShuffleCase& c, std::ostream* os) { *os << c.name; }

class Shuffle : public testing::TestWithParam<ShuffleCase> {};

TEST_P(Shuffle, DrawsOncePerElementAfterTheFirst) {
    const ShuffleCase& c = GetParam();
    Bench bench;
    bench.host.randomStream = scripted::constant(c.r);
    std::vector<int> range(static_cast<std::size_t>(c.size));
    // Starting from the identity, each element's value is its original position, so a moved
    // element is one that differs from its index.
    std::iota(range.begin(), range.end(), 0);
    bench.random.shuffle(range.begin(), range.end());

    // The element at position k, from 1 on, is swapped with one at positions 0 to k, itself
    // included. Ranges of no or one element therefore take no draw.
    EXPECT_EQ(bench.host.draws, c.size > 1 ? c.size - 1 : 0);
    std::vector<int> sorted = range;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, the values must be 0 to size - 1 again, which catches a lost or doubled
    // element.
    for (int k = 0; k < c.size; ++k) EXPECT_EQ(sorted[k], k) << "not a permutation";
    std::vector<int> changed;
    for (int k = 0; k < c.size; ++k)
        if (range[k] != k) changed.push_back(k);
    EXPECT_EQ(changed, c.changed);
    // Cases with an empty front check nothing here.
    for (std::size_t k = 0; k < c.front.size(); ++k) EXPECT_EQ(range[k], c.front[k]) << "at " << k;
}

// The expected changes when no element keeps its place.
std::vector<int> all(int size) {
    std::vector<int> positions(static_cast<std::size_t>(size));
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

// With every pick at 0, each step swaps the next element to the front: 0 1 2 becomes 1 0 2 and
// then 2 0 1. With two elements, a draw of 0.5 picks position 1, the element itself, and changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    RandomSource, Shuffle,
    testing::Values(ShuffleCase{"empty", 0, 0.0, {}, {}}, ShuffleCase{"one", 1, 0.0, {}, {}},
                    ShuffleCase{"twoBelowHalf", 2, 0.49999999999999994, {0, 1}, {1, 0}},
                    ShuffleCase{"twoAtHalf", 2, 0.5, {}, {}},
                    // 0.0 always picks position 0: a0 … a5 becomes a5 a0 a1 a2 a3 a4.
                    ShuffleCase{"zerosRotateRight", 6, 0.0, all(6), {5, 0, 1, 2, 3, 4}},
                    // 0.99 × (k + 1) truncates to k up to k + 1 = 100, and to 99 for 101.
                    ShuffleCase{"hundredUnchanged", 100, 0.99, {}, {}},
                    ShuffleCase{"hundredAndOneChangesLast", 101, 0.99, {99, 100}, {}}),
    [](const testing::TestParamInfo<ShuffleCase>& info) { return std::string(info.param.name); });

}  // namespace
