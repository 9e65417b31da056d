// Tournament selection: entrants drawn with replacement from the whole pool (the archive
// copies included), P × T draws per island, the best entrant wins.

#include "ScriptedHost.h"
#include "mga/Island.h"

#include <gtest/gtest.h>

#include <bitset>

namespace {

using scripted::Bench;

// The pool as ranking leaves it: populationSize + eliteSize members, the population and then
// the archive, member k with the genes of k in binary, and the given fitness values.
ozv::Island selectionIsland(Bench& bench, int populationSize, int tournamentSize, const std::vector<double>& pool) {
    ozv::Island island;
    island.randomSource = &bench.random;
    island.populationSize = populationSize;
    island.eliteSize = static_cast<int>(pool.size()) - populationSize;
    island.tournamentSize = tournamentSize;
    island.chromosomeLength = 6;
    island.allocate(0, 1);
    for (int k = 0; k < static_cast<int>(pool.size()); ++k) {
        ozv::Individual& member = k < populationSize ? island.population[k] : island.elite[k - populationSize];
        member = scripted::individual(std::bitset<6>(k).to_string(), pool[k]);
    }
    for (auto& place : island.nextPopulation) place = scripted::individual("111111", -DBL_MAX);
    return island;
}

// A host number that makes below(n) return index.
double picking(int index, int n) { return (index + 0.5) / n; }

struct PickCase {
    int populationSize;
    int eliteSize;
    std::vector<int> picks;  // one per place
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << "P " << c.populationSize << ", E " << c.eliteSize; }

class SingleEntrant : public testing::TestWithParam<PickCase> {};

TEST_P(SingleEntrant, EachPlaceGetsThePoolMemberAtBelowOfThePoolSize) {
    const PickCase& c = GetParam();
    const int n = c.populationSize + c.eliteSize;
    std::vector<double> pool;
    for (int k = 0; k < n; ++k) pool.push_back(100.0 - k);
    std::vector<double> stream;
    for (int index : c.picks) stream.push_back(picking(index, n));

    Bench bench;
    bench.host.randomStream = scripted::sequence(stream);
    ozv::Island island = selectionIsland(bench, c.populationSize, 1, pool);
    island.replacePopulation();

    EXPECT_EQ(bench.host.draws, c.populationSize);
    ASSERT_EQ(island.population.size(), static_cast<std::size_t>(c.populationSize));
    ASSERT_EQ(island.nextPopulation.size(), static_cast<std::size_t>(c.populationSize));
    for (int i = 0; i < c.populationSize; ++i) {
        EXPECT_EQ(scripted::bits(island.population[i]), std::bitset<6>(c.picks[i]).to_string()) << "place " << i;
        EXPECT_EQ(island.population[i].fitness, 100.0 - c.picks[i]) << "place " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Selection, SingleEntrant,
                         testing::Values(PickCase{4, 0, {3, 0, 2, 1}},
                                         // With an archive the bound covers its copies at the end.
                                         PickCase{4, 2, {5, 4, 0, 3}}, PickCase{3, 1, {3, 3, 3}}));

TEST(Selection, MoreEntrantsThanPoolMembersDrawWithReplacement) {
    Bench bench;
    // Two places of five entrants each from a pool of two: 10 draws.
    bench.host.randomStream = scripted::sequence({picking(1, 2), picking(1, 2), picking(1, 2), picking(1, 2), picking(1, 2),
                                             picking(1, 2), picking(1, 2), picking(1, 2), picking(0, 2), picking(1, 2)});
    ozv::Island island = selectionIsland(bench, 2, 5, {2.0, 1.0});
    island.replacePopulation();
    EXPECT_EQ(bench.host.draws, 10);
    EXPECT_EQ(scripted::fitnessOf(island.population), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(scripted::bits(island.population[0]), "000001");
    EXPECT_EQ(scripted::bits(island.population[1]), "000000");
}

TEST(Selection, TheBestEntrantWinsAndNaNLosesToAnyNumber) {
    Bench bench;
    bench.host.randomStream = scripted::sequence({picking(2, 4), picking(1, 4), picking(0, 4),    // 7 wins
                                             picking(2, 4), picking(3, 4), picking(1, 4),    // 5 wins over NaN and -inf
                                             picking(2, 4), picking(2, 4), picking(2, 4)});  // NaN alone
    ozv::Island island = selectionIsland(bench, 3, 3, {7.0, 5.0, std::nan(""), -HUGE_VAL});
    island.replacePopulation();
    EXPECT_EQ(bench.host.draws, 9);
    ASSERT_EQ(island.population.size(), 3u);
    EXPECT_EQ(island.population[0].fitness, 7.0);
    EXPECT_EQ(island.population[1].fitness, 5.0);
    EXPECT_TRUE(std::isnan(island.population[2].fitness));
}

}  // namespace
