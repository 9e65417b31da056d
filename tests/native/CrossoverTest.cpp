// Two-point crossover: the pairing, the cut points taken from the freshly shuffled bitOrder,
// one decision draw per pair, and what a call must leave untouched.

#include "ScriptedHost.h"
#include "mga/Island.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using scripted::Bench;

// Builds an island holding just what crossover needs, with one individual per bit string; each
// string must be as long as bitOrder. The island keeps a pointer into the bench, so the bench must
// outlive it.
ozv::Island crossoverIsland(Bench& bench, double rate, std::vector<int> bitOrder,
                            const std::vector<std::string>& genes) {
    ozv::Island island;
    island.randomSource = &bench.random;
    island.crossoverRate = rate;
    island.crossoverPoints = 2;
    // The length is read here because bitOrder is moved from further down.
    island.chromosomeLength = static_cast<int>(bitOrder.size());
    island.populationSize = static_cast<int>(genes.size());
    // The sizes are set before this call, and the order and the individuals are written after it,
    // since population must already have its elements when it is indexed below.
    island.allocate(0, 1);
    island.bitOrder = std::move(bitOrder);
    // Fitness 10, 11, 12 and so on marks each position, so a fitness that moved along with the
    // genes would show.
    for (std::size_t k = 0; k < genes.size(); ++k)
        island.population[k] = scripted::individual(genes[k], 10.0 + static_cast<double>(k));
    return island;
}

std::vector<std::string> genesOf(const ozv::Island& island) {
    std::vector<std::string> genes;
    for (const auto& individual : island.population) genes.push_back(scripted::bits(individual));
    return genes;
}

// Length 5 gives 0 1 2 3 4. It is also what any permutation of that length becomes once sorted,
// which the last test relies on.
std::vector<int> identity(int length) {
    std::vector<int> order(static_cast<std::size_t>(length));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// Turns the all-zero parent into the all-one parent, and the expected first child into the second:
// whatever one partner gains, the other loses.
std::string flipped(std::string genes) {
    for (char& bit : genes) bit = bit == '0' ? '1' : '0';
    return genes;
}

// One shuffle and the exchange that follows from it. The parents are all zeros and all ones, so
// the ones in firstChild mark exactly the exchanged bits: cuts 3 and 7 give 0001111000, bits 3 to
// 6.
struct CutCase {
    const char* name;
    std::vector<int> bitOrder;       // before the call
    double shuffleDraw;              // every draw of the shuffle
    const char* firstChild;          // the all-zero parent afterwards
    std::vector<int> bitOrderAfter;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutPoints : public testing::TestWithParam<CutCase> {};

// 0.99 leaves a bitOrder of up to 100 entries as it is, so the cut points are its first two
// entries; 0.0 rotates it right by one first.
TEST_P(CutPoints, ExchangeTheBitsFromTheLowerCutUpToTheHigher) {
    const CutCase& c = GetParam();
    const int length = static_cast<int>(c.bitOrder.size());
    Bench bench;
    std::vector<double> stream{0.0};  // the pair's decision: crossed
    // Shuffling n entries takes n - 1 draws, so with the decision a crossed pair uses as many
    // draws as it has bits: 1 + 9 = 10 for ten bits.
    stream.insert(stream.end(), static_cast<std::size_t>(length - 1), c.shuffleDraw);
    bench.host.randomStream = scripted::sequence(stream);
    const std::string zeros(static_cast<std::size_t>(length), '0');
    ozv::Island island = crossoverIsland(bench, 1.0, c.bitOrder, {zeros, flipped(zeros)});
    island.crossover();

    EXPECT_EQ(bench.host.draws, length);
    EXPECT_EQ(genesOf(island), (std::vector<std::string>{c.firstChild, flipped(c.firstChild)}));
    // Crossover swaps genes and leaves the fitness values where they were.
    EXPECT_EQ(scripted::fitnessOf(island.population), (std::vector<double>{10.0, 11.0}));
    EXPECT_EQ(island.bitOrder, c.bitOrderAfter);
}

// Cuts 3, 7 and 7, 3 give the same child, so their order does not matter. The higher cut is
// excluded: 9 and 8 exchange bit 8 alone, and even cuts 9 and 0 leave bit 9 in place.
INSTANTIATE_TEST_SUITE_P(
    Crossover, CutPoints,
    testing::Values(
        CutCase{"cuts3and7", {3, 7, 0, 1, 2, 4, 5, 6, 8, 9}, 0.99, "0001111000", {3, 7, 0, 1, 2, 4, 5, 6, 8, 9}},
        CutCase{"cuts7and3", {7, 3, 0, 1, 2, 4, 5, 6, 8, 9}, 0.99, "0001111000", {7, 3, 0, 1, 2, 4, 5, 6, 8, 9}},
        CutCase{"cutAtZero", {4, 0, 1, 2, 3, 5, 6, 7, 8, 9}, 0.99, "1111000000", {4, 0, 1, 2, 3, 5, 6, 7, 8, 9}},
        CutCase{"cutsAtTheEnd", {9, 8, 0, 1, 2, 3, 4, 5, 6, 7}, 0.99, "0000000010", {9, 8, 0, 1, 2, 3, 4, 5, 6, 7}},
        // The shuffle runs before the cut points are read: 0 … 9 becomes 9 0 1 … 8.
        CutCase{"shuffledFirst", identity(10), 0.0, "1111111110", {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // Two bits: the cuts are always 0 and 1, so only bit 0 is exchanged.
        CutCase{"lengthTwo", {0, 1}, 0.99, "10", {0, 1}},
        CutCase{"lengthTwoShuffled", {0, 1}, 0.0, "10", {1, 0}}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// Five individuals make two pairs, half the size rounded down, and partners stand two places
// apart.
TEST(Crossover, PairsTheFirstHalfWithTheSecondAndLeavesTheOddOneOut) {
    Bench bench;
    // Per pair: the decision, then three shuffle draws that keep bitOrder 1 3 0 2 (cuts 1, 3).
    bench.host.randomStream = scripted::sequence({0.0, 0.99, 0.99, 0.99, 0.0, 0.99, 0.99, 0.99});
    ozv::Island island = crossoverIsland(bench, 1.0, {1, 3, 0, 2}, {"0000", "0011", "1111", "1100", "0111"});
    island.crossover();
    EXPECT_EQ(bench.host.draws, 8);
    // Pair 0–2 and pair 1–3 exchange bits 1 and 2; individual 4 is in no pair.
    EXPECT_EQ(genesOf(island), (std::vector<std::string>{"0110", "0101", "1001", "1010", "0111"}));
    EXPECT_EQ(scripted::fitnessOf(island.population), (std::vector<double>{10, 11, 12, 13, 14}));

    // With no individual or a single one there is no pair, so not even a decision may be drawn.
    for (const std::vector<std::string>& tiny : {std::vector<std::string>{}, std::vector<std::string>{"0110"}}) {
        Bench idle;
        ozv::Island alone = crossoverIsland(idle, 1.0, {0, 1, 2, 3}, tiny);
        alone.crossover();
        EXPECT_EQ(idle.host.draws, 0) << tiny.size() << " individuals";
        EXPECT_EQ(genesOf(alone), tiny);
    }
}

// A rate, the decision draw set against it, and whether the pair must then be crossed.
struct DecisionCase {
    double rate;
    double draw;
    bool crossed;
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << "rate " << c.rate << ", draw " << c.draw; }

class Decision : public testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, OneDrawPerPairCrossesOnlyWhenBelowTheRate) {
    const auto [rate, draw, crossed] = GetParam();
    constexpr int length = 7;
    std::vector<double> stream;
    for (int pair = 0; pair < 2; ++pair) {
        stream.push_back(draw);
        // Shuffle draws are put in the stream only for a crossed pair. If an uncrossed pair
        // shuffled as well, the draw count and bitOrder below would differ.
        if (crossed) stream.insert(stream.end(), length - 1, 0.0);
    }
    Bench bench;
    bench.host.randomStream = scripted::sequence(stream);
    const std::vector<int> order{2, 5, 0, 1, 3, 4, 6};
    ozv::Island island = crossoverIsland(bench, rate, order, {"0000000", "0000000", "1111111", "1111111"});
    island.crossover();

    // Two pairs of 7 bits take 2 × (1 + 6) = 14 draws when crossed, and 2 when not.
    EXPECT_EQ(bench.host.draws, crossed ? 2 * length : 2);
    EXPECT_EQ(scripted::fitnessOf(island.population), (std::vector<double>{10, 11, 12, 13}));
    if (crossed) {
        // Rotated once per crossed pair: 6 2 5 0 1 3 4 (cuts 2, 6), then 4 6 2 5 0 1 3 (cuts 4, 6).
        EXPECT_EQ(genesOf(island), (std::vector<std::string>{"0011110", "0000110", "1100001", "1111001"}));
        EXPECT_EQ(island.bitOrder, (std::vector<int>{4, 6, 2, 5, 0, 1, 3}));
    } else {
        EXPECT_EQ(genesOf(island), (std::vector<std::string>{"0000000", "0000000", "1111111", "1111111"}));
        EXPECT_EQ(island.bitOrder, order);
    }
}

// The comparison is strict: draw 0.5 at rate 0.5 does not cross, but the next double below it
// does. So rate 0 crosses nothing even at draw 0.0, and rate 1 crosses at the largest double below
// 1. A NaN rate compares false and crosses nothing.
INSTANTIATE_TEST_SUITE_P(Crossover, Decision,
                         testing::Values(DecisionCase{0.0, 0.0, false}, DecisionCase{1.0, 0.9999999999999999, true},
                                         DecisionCase{0.5, 0.5, false}, DecisionCase{0.5, 0.49999999999999994, true},
                                         DecisionCase{std::nan(""), 0.0, false}));

// The shuffle starts from the order the previous pair left, not from a fresh 0 1 2 3 4, so results
// depend on the order of pairs and calls.
TEST(Crossover, BitOrderCarriesOverFromPairToPairAndCallToCall) {
    Bench bench;
    bench.host.randomStream = scripted::constant(0.0);  // every pair crossed, every shuffle a rotation
    ozv::Island island = crossoverIsland(bench, 1.0, identity(5), {"00000", "00000", "11111", "11111"});

    island.crossover();
    // Pair 0–2 after 4 0 1 2 3 (cuts 0, 4), pair 1–3 after 3 4 0 1 2 (cuts 3, 4).
    EXPECT_EQ(genesOf(island), (std::vector<std::string>{"11110", "00010", "00001", "11101"}));
    EXPECT_EQ(island.bitOrder, (std::vector<int>{3, 4, 0, 1, 2}));

    island.crossover();
    // 2 3 4 0 1 exchanges bit 2 of pair 0–2, then 1 2 3 4 0 bit 1 of pair 1–3.
    EXPECT_EQ(genesOf(island), (std::vector<std::string>{"11010", "01010", "00101", "10101"}));
    EXPECT_EQ(island.bitOrder, (std::vector<int>{1, 2, 3, 4, 0}));
    // Two calls of two pairs, each pair taking one decision and four shuffle draws: 20.
    EXPECT_EQ(bench.host.draws, 2 * 2 * 5);
}

// Checks properties in place of fixed results, over 50 calls on the same island. The 21
// individuals make 10 pairs and leave index 20 out.
TEST(Crossover, ManyCallsKeepAPermutationAndExchangeOnlyWithinPairs) {
    constexpr int length = 13;
    constexpr double rate = 0.7;
    Bench bench;
    bench.host.randomStream = scripted::seeded(11);
    // The starting genes come from a stream of their own, so making them uses up none of the
    // host's draws.
    auto genesDraw = scripted::seeded(12);
    std::vector<std::string> genes;
    for (int k = 0; k < 21; ++k) {
        std::string g;
        for (int b = 0; b < length; ++b) g += genesDraw(0) < 0.5 ? '0' : '1';
        genes.push_back(g);
    }
    ozv::Island island = crossoverIsland(bench, rate, identity(length), genes);
    const std::vector<double> fitness = scripted::fitnessOf(island.population);
    const std::size_t half = genes.size() / 2;

    // Runs on across the calls, as the host's record does, and points at the next pair's decision.
    long drawsSeen = 0;
    for (int call = 0; call < 50; ++call) {
        const std::vector<std::string> before = genesOf(island);
        island.crossover();
        const std::vector<std::string> after = genesOf(island);

        // A sorted copy equals the identity only if no index is lost or doubled; the island's own
        // order must stay as it is for the next call.
        std::vector<int> sorted = island.bitOrder;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, identity(length)) << "call " << call;
        EXPECT_EQ(scripted::fitnessOf(island.population), fitness) << "call " << call;
        EXPECT_EQ(after.back(), before.back()) << "the odd one out changed";
        for (std::size_t p = 0; p < half; ++p) {
            // Partners may only trade bits with each other, and never the last one.
            std::vector<int> traded;
            for (int k = 0; k < length; ++k) {
                // Where both partners hold the same bit, kept and swapped are both true, and the
                // bit is not counted as traded. The list therefore holds just the exchanges that
                // can be seen.
                const bool kept = after[p][k] == before[p][k] && after[p + half][k] == before[p + half][k];
                const bool swapped = after[p][k] == before[p + half][k] && after[p + half][k] == before[p][k];
                ASSERT_TRUE(kept || swapped) << "call " << call << " pair " << p << " bit " << k;
                if (!kept) traded.push_back(k);
            }
            // Bits are gathered in rising order, so back() is the highest one. A cut is at most 12
            // here and the higher cut is excluded, so bit 12 cannot be traded.
            if (!traded.empty()) {
                EXPECT_LT(traded.back(), length - 1) << "the last bit was exchanged";
            }
        }
        // One decision per pair, and length − 1 shuffle draws after each one below the rate.
        for (std::size_t p = 0; p < half; ++p) {
            // Crossover makes no evaluations, so positions in the host's record are draw numbers.
            // A decision of 0.3 is below 0.7 and puts the next decision 13 places on; one of 0.8
            // puts it on the very next place.
            const double decision = bench.host.calls[static_cast<std::size_t>(drawsSeen)].value;
            drawsSeen += decision < rate ? length : 1;
        }
        // An ASSERT, because once the counts disagree, later decisions would be read from the
        // wrong places.
        ASSERT_EQ(bench.host.draws, drawsSeen) << "call " << call;
    }
}

}  // namespace
