// Bit-flip mutation: one draw per gene at any rate, a flip only strictly below the rate, and
// nothing touched but the population's genes.

#include "ScriptedHost.h"
#include "mga/Island.h"

#include <gtest/gtest.h>

namespace {

using scripted::Bench;

// Three individuals of four bits give one mutate() call twelve genes to cover. The elite,
// immigrants and nextPopulation hold genes of their own so that a stray write to one of them shows
// up. The island keeps a pointer into the bench, so the bench has to outlive it.
ozv::Island mutationIsland(Bench& bench, double rate) {
    ozv::Island island;
    island.randomSource = &bench.random;
    island.mutationRate = rate;
    island.chromosomeLength = 4;
    island.population = {scripted::individual("0000", 1.0), scripted::individual("1010", 2.0), scripted::individual("1111", 3.0)};
    island.elite = {scripted::individual("0110", 9.0)};
    island.immigrants = {scripted::individual("0011", 8.0)};
    island.nextPopulation = {scripted::individual("1001", 7.0)};
    return island;
}

std::vector<std::string> genesOf(const std::vector<ozv::Individual>& individuals) {
    std::vector<std::string> genes;
    for (const auto& individual : individuals) genes.push_back(scripted::bits(individual));
    return genes;
}

struct RateCase {
    double rate;
    double draw;
    bool flips;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << "rate " << c.rate << ", draw " << c.draw; }

class Rate : public testing::TestWithParam<RateCase> {};

TEST_P(Rate, EveryGeneDrawsOnceAndFlipsOnlyBelowTheRate) {
    // The comparison is strict: a draw of 0.25 at the rate 0.25 leaves the gene alone, while the
    // next double below it flips it. A NaN rate compares false with every draw, so nothing flips.
    const auto [rate, draw, flips] = GetParam();
    Bench bench;
    bench.host.randomStream = scripted::constant(draw);
    ozv::Island island = mutationIsland(bench, rate);
    island.mutate();

    // The count is the same whether or not anything flips, since a skipped draw would shift every
    // later number of the run.
    EXPECT_EQ(bench.host.draws, 3 * 4);
    // A constant draw flips all genes or none, so 1010 becomes 0101.
    EXPECT_EQ(genesOf(island.population), flips ? (std::vector<std::string>{"1111", "0101", "0000"})
                                                : (std::vector<std::string>{"0000", "1010", "1111"}));
    EXPECT_EQ(scripted::fitnessOf(island.population), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(genesOf(island.elite), std::vector<std::string>{"0110"});
    EXPECT_EQ(genesOf(island.immigrants), std::vector<std::string>{"0011"});
    EXPECT_EQ(genesOf(island.nextPopulation), std::vector<std::string>{"1001"});
}

// The uniform draw is not checked, so a rate above 1 can be met by a draw above 1.
INSTANTIATE_TEST_SUITE_P(Mutation, Rate,
                         testing::Values(RateCase{0.0, 0.0, false}, RateCase{-1.0, 0.0, false},
                                         RateCase{1.0, 0.9999999999999999, true}, RateCase{1.5, 1.2, true},
                                         RateCase{1.5, 1.5, false}, RateCase{0.25, 0.25, false},
                                         RateCase{0.25, 0.24999999999999997, true},
                                         RateCase{std::nan(""), 0.0, false}));

TEST(Mutation, DrawsIndividualByIndividualAndBitByBit) {
    Bench bench;
    // Only draw number 5 (from 0) is below the rate: individual 1, bit 1.
    bench.host.randomStream = [](long draw) { return draw == 5 ? 0.1 : 0.9; };
    ozv::Island island = mutationIsland(bench, 0.5);
    island.mutate();
    // Draw 5 is 1 × 4 + 1, which turns 1010 into 1110. Going bit by bit across the individuals
    // instead, it would be bit 1 of individual 2 and give 1011.
    EXPECT_EQ(genesOf(island.population), (std::vector<std::string>{"0000", "1110", "1111"}));
    EXPECT_EQ(bench.host.draws, 12);
}

}  // namespace
