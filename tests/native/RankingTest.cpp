// Ranking and the elite archive: the pool that selection draws from, the archive's content
// and order, and where -infinity and NaN fitness values end up.

#include "ScriptedHost.h"
#include "mga/Island.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstring>

namespace {

using scripted::Bench;

constexpr double inf = HUGE_VAL;

// An island whose population carries the given fitness values (individual k has the genes of
// k in binary) and whose archive holds eliteSize never-evaluated chromosomes (genes of 200 + j).
ozv::Island rankingIsland(Bench& bench, int eliteSize, const std::vector<double>& fitness) {
    ozv::Island island;
    island.randomSource = &bench.random;
    island.populationSize = static_cast<int>(fitness.size());
    island.eliteSize = eliteSize;
    island.chromosomeLength = 8;
    // The sizes have to be set before this call, since the loops below index into the population
    // and the archive without making room themselves.
    island.allocate(0, 1);
    // The genes identify an individual after sorting: 00000011 is the one that started at index 3.
    // Populations here stay at 60 or fewer, so none shares its genes with an archive member.
    for (std::size_t k = 0; k < fitness.size(); ++k)
        island.population[k] = scripted::individual(std::bitset<8>(k).to_string(), fitness[k]);
    // -DBL_MAX is the lowest finite double: any larger number displaces such a member, while minus
    // infinity does not.
    for (int j = 0; j < eliteSize; ++j)
        island.elite[j] = scripted::individual(std::bitset<8>(200 + j).to_string(), -DBL_MAX);
    return island;
}

std::vector<double> poolFitness(const ozv::Island& island) {
    std::vector<double> values;
    // Reads through poolSize() and poolMember() and not from the two vectors, so that the order of
    // the pool itself is tested.
    for (int k = 0; k < island.poolSize(); ++k) values.push_back(island.poolMember(k).fitness);
    return values;
}

void expectSame(const ozv::Individual& a, const ozv::Individual& b, const std::string& where) {
    EXPECT_EQ(a.genes, b.genes) << where;
    // NaN is unequal to itself, so two NaN fitness values are matched by kind.
    if (std::isnan(a.fitness) || std::isnan(b.fitness))
        EXPECT_TRUE(std::isnan(a.fitness) && std::isnan(b.fitness)) << where;
    else
        EXPECT_EQ(a.fitness, b.fitness) << where;
}

// The pool: this generation sorted best first, then the archive member for member.
void expectPool(const ozv::Island& island) {
    const std::size_t p = static_cast<std::size_t>(island.populationSize);
    const std::size_t e = static_cast<std::size_t>(island.eliteSize);
    // The sizes are asserted because the loops below index by them. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ(island.population.size(), p);
    ASSERT_EQ(island.elite.size(), e);
    ASSERT_EQ(island.poolSize(), static_cast<int>(p + e));
    // The archive follows the population: with six individuals, pool member 6 is elite[0].
    for (std::size_t j = 0; j < e; ++j)
        expectSame(island.poolMember(static_cast<int>(p + j)), island.elite[j], "pool tail " + std::to_string(j));
    // Each neighbour is only required not to be better than the one before it, so the order among
    // equals stays open.
    for (std::size_t k = 1; k < p; ++k)
        EXPECT_FALSE(ozv::isBetter(island.population[k], island.population[k - 1])) << "pool unsorted at " << k;
    for (std::size_t j = 1; j < e; ++j)
        EXPECT_FALSE(ozv::isBetter(island.elite[j], island.elite[j - 1])) << "archive unsorted at " << j;
    // Without an archive the best is the front of the sorted population, which must not be empty.
    if (e == 0) expectSame(island.bestIndividual, island.population.front(), "island best");
    else expectSame(island.bestIndividual, island.elite.front(), "island best");
    // A byte comparison also holds when the best fitness is NaN.
    EXPECT_EQ(std::memcmp(&island.bestFitness, &island.bestIndividual.fitness, sizeof(double)), 0);
}

TEST(Ranking, WithoutAnArchiveThePopulationIsOnlySorted) {
    Bench bench;
    ozv::Island island = rankingIsland(bench, 0, {2.0, 7.0, -1.0, 7.5, 0.0});
    island.rankAndKeepElite();
    expectPool(island);
    EXPECT_EQ(scripted::fitnessOf(island.population), (std::vector<double>{7.5, 7.0, 2.0, 0.0, -1.0}));
    EXPECT_EQ(scripted::bits(island.bestIndividual), "00000011");
    EXPECT_EQ(island.bestFitness, 7.5);
    // Ranking takes no random numbers, so it leaves the stream where it was.
    EXPECT_EQ(bench.host.draws, 0);
}

TEST(Ranking, FirstGenerationArchiveHoldsTheBestEachTwiceInThePool) {
    Bench bench;
    // The three highest values, 9, 8 and 6, sit at indices 1, 4 and 3, which gives the genes
    // expected below.
    ozv::Island island = rankingIsland(bench, 3, {4.0, 9.0, 1.0, 6.0, 8.0, 2.0});
    island.rankAndKeepElite();
    expectPool(island);
    EXPECT_EQ(scripted::fitnessOf(island.elite), (std::vector<double>{9.0, 8.0, 6.0}));
    const std::vector<std::string> best{"00000001", "00000100", "00000011"};
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(scripted::bits(island.elite[j]), best[j]);
        EXPECT_EQ(scripted::bits(island.population[j]), best[j]) << "sorted position";
        // The population's six members come first, so the archive starts at pool index 6. The best
        // three thus appear in both parts of the pool.
        EXPECT_EQ(scripted::bits(island.poolMember(6 + static_cast<int>(j))), best[j]) << "archive in the pool";
    }
    EXPECT_EQ(island.bestFitness, 9.0);
    EXPECT_EQ(bench.host.draws, 0);
}

TEST(Ranking, MinusInfinityRanksBelowTheNeverEvaluatedArchive) {
    Bench bench;
    // Only 3.0 outranks the two archive members, so it takes one place and one of them remains.
    ozv::Island island = rankingIsland(bench, 2, {-inf, 3.0, -inf, -inf});
    island.rankAndKeepElite();
    expectPool(island);
    EXPECT_EQ(scripted::bits(island.elite[0]), "00000001");
    EXPECT_EQ(island.elite[1].fitness, -DBL_MAX);
    const std::string kept = scripted::bits(island.elite[1]);
    // The two tie at -DBL_MAX, so either may be the one kept: 200 is 11001000 and 201 is 11001001.
    EXPECT_TRUE(kept == "11001000" || kept == "11001001") << "archive kept " << kept;
    EXPECT_EQ(poolFitness(island), (std::vector<double>{3.0, -inf, -inf, -inf, 3.0, -DBL_MAX}));

    // Equal to -DBL_MAX ties with the never-evaluated members; either may stay.
    ozv::Island tied = rankingIsland(bench, 1, {-inf, -DBL_MAX});
    tied.rankAndKeepElite();
    expectPool(tied);
    EXPECT_EQ(tied.elite[0].fitness, -DBL_MAX);
    EXPECT_EQ(bench.host.draws, 0);
}

TEST(Ranking, NaNGoesLastAndNeverIntoAnArchiveWithNumbersToChooseFrom) {
    // Large enough for the standard sort's partitioning, which reads past the range when the
    // order is not a strict weak order.
    std::vector<double> fitness;
    // Every third value is NaN, 20 of the 60, so the sorted numbers fill positions 0 to 39. As 61
    // is prime, the 40 numbers all differ and the best five are unambiguous.
    for (int k = 0; k < 60; ++k) fitness.push_back(k % 3 == 0 ? std::nan("") : static_cast<double>((k * 37) % 61));
    Bench bench;
    ozv::Island island = rankingIsland(bench, 5, fitness);
    island.rankAndKeepElite();
    expectPool(island);
    for (int k = 0; k < 60; ++k)
        EXPECT_EQ(std::isnan(island.population[k].fitness), k >= 40) << "position " << k;
    std::vector<double> numbers;
    for (double f : fitness)
        if (!std::isnan(f)) numbers.push_back(f);
    // NaN had to be left out first, because < does not order it. Sorting through reverse iterators
    // puts the largest first.
    std::sort(numbers.rbegin(), numbers.rend());
    EXPECT_EQ(scripted::fitnessOf(island.elite), std::vector<double>(numbers.begin(), numbers.begin() + 5));

    // Only NaN this generation: the never-evaluated members stay, and the best is not NaN.
    ozv::Island lost = rankingIsland(bench, 2, std::vector<double>(20, std::nan("")));
    lost.rankAndKeepElite();
    expectPool(lost);
    // Twenty NaN values displace neither member, as NaN ranks below even -DBL_MAX.
    EXPECT_EQ(scripted::fitnessOf(lost.elite), (std::vector<double>{-DBL_MAX, -DBL_MAX}));
    EXPECT_EQ(lost.bestFitness, -DBL_MAX);
    EXPECT_EQ(bench.host.draws, 0);
}

TEST(Ranking, ArchiveIsTheBestSoFarAndItsBestNeverDecreases) {
    constexpr int populationSize = 12;
    constexpr int eliteSize = 4;
    Bench bench;
    ozv::Island island = rankingIsland(bench, eliteSize, std::vector<double>(populationSize, 0.0));
    // The fitness values come from a stream apart from the bench, so they do not count as host
    // draws.
    auto draw = scripted::seeded(7);
    // These four entries also ensure that there are always enough values to fill the expected
    // archive.
    std::vector<double> seen(eliteSize, -DBL_MAX);  // the archive's initial members
    double previousBest = -DBL_MAX;
    for (int generation = 0; generation < 40; ++generation) {
        for (auto& individual : island.population) {
            // Coarse values so that ties and repeats occur; now and then minus infinity.
            const double r = draw(0);
            // A number of 0.1 gives 5 - 25 = -20 and one just under 1 gives 24. The half point
            // added per generation lifts later values, so the archive keeps getting candidates to
            // take in.
            individual.fitness = r < 0.1 ? -inf : std::floor(r * 50.0) - 25.0 + generation * 0.5;
            seen.push_back(individual.fitness);
        }
        island.rankAndKeepElite();
        expectPool(island);
        // The expected archive is worked out from every value seen so far, while the island has
        // only its last archive and the new generation. The two agree because a value pushed out
        // by four at least as good can never be needed again.
        std::vector<double> best = seen;
        std::sort(best.rbegin(), best.rend());
        best.resize(eliteSize);
        // Only fitness is compared, since among equal values either individual may be kept.
        EXPECT_EQ(scripted::fitnessOf(island.elite), best) << "generation " << generation;
        EXPECT_GE(island.elite.front().fitness, previousBest) << "generation " << generation;
        previousBest = island.elite.front().fitness;
    }
    EXPECT_EQ(bench.host.draws, 0);
}

}  // namespace
