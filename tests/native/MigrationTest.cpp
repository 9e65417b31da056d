// Ring migration: the random ring without fixed points, the emigrants copied along it, their
// replacement on acceptance, and the bound on attempts that never form a ring.

#include "ScriptedHost.h"
#include "mga/MGA.h"
#include "mga/MigrationRing.h"
#include "mga/RunFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using scripted::Bench;

// An engine with islandCount islands of populationSize individuals, set up and populated;
// member k of island i is tagged by its fitness 100 i + k. The draws of the set-up are
// forgotten.
struct Archipelago {
    Bench bench;
    std::vector<int> bits{2};
    std::vector<double> lower{0.0}, upper{3.0};
    ozv::MGA engine{&bench.host};

    Archipelago(int islandCount, int populationSize, double migrationRate) {
        ozv::RunArguments arguments;
        arguments.variableCount = 1;
        arguments.bitsPerVariable = bits.data();
        arguments.lowerBounds = lower.data();
        arguments.upperBounds = upper.data();
        arguments.populationSize = populationSize;
        arguments.islandCount = islandCount;
        arguments.migrationRate = migrationRate;
        arguments.migrationInterval = 1;
        arguments.generationCount = 2;
        arguments.relativeTournamentSize = 0.5;
        engine.setup(arguments);
        engine.createIslands();
        tag();
        bench.host.draws = 0;
        bench.host.calls.clear();
    }

    void tag() {
        for (auto& island : engine.islands)
            for (std::size_t k = 0; k < island.population.size(); ++k)
                island.population[k].fitness = 100.0 * island.index + static_cast<double>(k);
    }

    void migrateAndAccept() {
        engine.migrate();
        for (auto& island : engine.islands) island.acceptImmigrants();
    }

    std::vector<std::vector<double>> tags() const {
        std::vector<std::vector<double>> all;
        for (const auto& island : engine.islands) all.push_back(scripted::fitnessOf(island.population));
        return all;
    }
};

int homeOf(double tag) { return static_cast<int>(tag) / 100; }

// Checks that island d now holds populationSize individuals: its own residents and the
// emigrants of exactly one other island, every individual of the archipelago exactly once,
// and that the senders form one ring through all islands. Returns the ring (sender → receiver).
std::vector<int> expectOneStepAlongARing(const Archipelago& a, int migrantCount) {
    const int islandCount = static_cast<int>(a.engine.islands.size());
    const int populationSize = a.engine.populationSize;
    std::multiset<double> everyone;
    std::vector<int> receiverOf(islandCount, -1);
    for (int d = 0; d < islandCount; ++d) {
        const auto& population = a.engine.islands[d].population;
        EXPECT_EQ(static_cast<int>(population.size()), populationSize) << "island " << d;
        std::map<int, int> byHome;
        for (const auto& individual : population) {
            everyone.insert(individual.fitness);
            ++byHome[homeOf(individual.fitness)];
        }
        EXPECT_EQ(byHome[d], populationSize - migrantCount) << "residents of island " << d;
        for (const auto& [home, count] : byHome) {
            if (home == d) continue;
            EXPECT_EQ(count, migrantCount) << "island " << d << " from " << home;
            EXPECT_EQ(receiverOf[home], -1) << "island " << home << " sent twice";
            receiverOf[home] = d;
        }
    }
    std::multiset<double> expected;
    for (int i = 0; i < islandCount; ++i)
        for (int k = 0; k < populationSize; ++k) expected.insert(100.0 * i + k);
    EXPECT_EQ(everyone, expected) << "individuals created or lost";
    if (migrantCount > 0) {
        int island = 0;
        for (int step = 1; step <= islandCount; ++step) {
            island = receiverOf[island];
            if (island < 0) {
                ADD_FAILURE() << "an island sent nothing";
                break;
            }
            EXPECT_EQ(island == 0, step == islandCount) << "not one ring through all islands";
        }
    }
    return receiverOf;
}

struct IdleCase {
    int islandCount;
    double migrationRate;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.islandCount << " islands, migration rate " << c.migrationRate;
}

class Idle : public testing::TestWithParam<IdleCase> {};

TEST_P(Idle, OneIslandOrNoMigrantsDrawNothingAndMoveNothing) {
    const auto [islandCount, migrationRate] = GetParam();
    Archipelago a(islandCount, 4, migrationRate);
    const auto before = a.tags();
    a.migrateAndAccept();
    EXPECT_EQ(a.bench.host.draws, 0);
    EXPECT_EQ(a.tags(), before);
}

INSTANTIATE_TEST_SUITE_P(Migration, Idle, testing::Values(IdleCase{1, 0.5}, IdleCase{1, 1.0}, IdleCase{3, 0.0}));

TEST(Migration, TwoIslandsExchangeTheirLastMigrantsAfterEachShuffle) {
    // All draws 0.0: every ring attempt draws u = v = 0 and is accepted, every shuffle
    // rotates its range right by one.
    Archipelago a(2, 4, 0.5);
    a.bench.host.randomStream = scripted::constant(0.0);
    a.engine.migrate();
    // Two passes of two accepted attempts, two draws each; then 3 draws per island's shuffle.
    EXPECT_EQ(a.bench.host.draws, 8 + 3 + 3);
    EXPECT_EQ(a.tags(), (std::vector<std::vector<double>>{{3, 0, 1, 2}, {103, 100, 101, 102}}));
    EXPECT_EQ(scripted::fitnessOf(a.engine.islands[1].immigrants), (std::vector<double>{1, 2}));
    EXPECT_EQ(scripted::fitnessOf(a.engine.islands[0].immigrants), (std::vector<double>{101, 102}));

    for (auto& island : a.engine.islands) island.acceptImmigrants();
    EXPECT_EQ(a.bench.host.draws, 14 + 3 + 3);
    EXPECT_EQ(a.tags(), (std::vector<std::vector<double>>{{102, 3, 0, 101}, {2, 103, 100, 1}}));
    // The buffers keep their content.
    EXPECT_EQ(scripted::fitnessOf(a.engine.islands[1].immigrants), (std::vector<double>{1, 2}));
}

class SmallRing : public testing::TestWithParam<int> {};

// With two or three islands every exchange of two different positions would make an island
// send to itself: only attempts that draw the same index twice count.
TEST_P(SmallRing, NeverChangesAndCountsOnlyAttemptsOfOneIndex) {
    const int n = GetParam();
    Bench bench;
    bench.host.randomStream = scripted::seeded(static_cast<std::uint64_t>(n));
    std::vector<int> fixedRing(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) fixedRing[j] = (j + 1) % n;
    ozv::MigrationRing ring(n, &bench.host);
    EXPECT_EQ(bench.host.draws, 0) << "the ring's storage drew";
    for (int migration = 0; migration < 100; ++migration) {
        const long first = bench.host.draws;
        ring.form();
        ring.scramble(1);
        EXPECT_EQ(std::vector<int>(ring.destination, ring.destination + n), fixedRing);
        EXPECT_EQ(std::vector<int>(ring.order, ring.order + n), fixedRing);

        // Replay the attempts: the pass ends with the 2n-th attempt whose two draws agree.
        long draw = first;
        for (int accepted = 0; accepted < 2 * n; draw += 2) {
            const int u = static_cast<int>(bench.host.calls[draw].value * n);
            const int v = static_cast<int>(bench.host.calls[draw + 1].value * n);
            if (u == v) ++accepted;
        }
        ASSERT_EQ(bench.host.draws, draw) << "migration " << migration;
    }
}

INSTANTIATE_TEST_SUITE_P(Migration, SmallRing, testing::Values(2, 3));

TEST(Migration, FourIslandsCanFormEachOfTheSixRings) {
    Bench bench;
    bench.host.randomStream = scripted::seeded(4);
    std::set<std::vector<int>> rings;
    ozv::MigrationRing ring(4, &bench.host);
    for (int migration = 0; migration < 300; ++migration) {
        ring.form();
        ring.scramble(1);
        std::vector<int> destination(ring.destination, ring.destination + 4);
        for (int j = 0; j < 4; ++j) EXPECT_NE(ring.order[j], j) << "order has a fixed point";
        int island = 0;
        for (int step = 1; step <= 4; ++step) {
            island = destination[island];
            EXPECT_EQ(island == 0, step == 4) << "not one ring";
        }
        rings.insert(destination);
    }
    EXPECT_EQ(rings.size(), 6u);
}

TEST(Migration, AllMigrantsMoveWholePopulationsOneStep) {
    Archipelago a(3, 3, 1.0);
    a.bench.host.randomStream = scripted::seeded(21);
    a.migrateAndAccept();
    expectOneStepAlongARing(a, 3);
}

TEST(Migration, ConservesIndividualsAndNeverSendsAnIslandItsOwn) {
    Archipelago a(4, 5, 0.4);
    a.bench.host.randomStream = scripted::seeded(5);
    std::set<std::vector<int>> rings;
    for (int migration = 0; migration < 30; ++migration) {
        a.tag();
        a.engine.migrate();
        // Each island's immigrants are the last two of one other island's shuffled population.
        for (int j = 0; j < 4; ++j) {
            const auto& population = a.engine.islands[j].population;
            const std::vector<double> emigrants{population[3].fitness, population[4].fitness};
            int receivers = 0;
            for (int d = 0; d < 4; ++d)
                if (scripted::fitnessOf(a.engine.islands[d].immigrants) == emigrants) {
                    EXPECT_NE(d, j) << "island " << j << " received its own emigrants";
                    ++receivers;
                }
            EXPECT_EQ(receivers, 1) << "emigrants of island " << j;
        }
        for (auto& island : a.engine.islands) island.acceptImmigrants();
        rings.insert(expectOneStepAlongARing(a, 2));
    }
    EXPECT_GT(rings.size(), 1u) << "the ring is not built anew";
}

struct BoundCase {
    long rejectedInARow;
    bool fails;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.rejectedInARow << " rejected in a row"; }

class AttemptBound : public testing::TestWithParam<BoundCase> {};

// Two islands: draws 0.0 then 0.5 give u = 0, v = 1, always rejected; 0.0 twice is accepted.
// The stream rejects a run of attempts, accepts one, rejects another run as long, and then
// accepts every attempt: the bound counts rejections in a row, not in all.
TEST_P(AttemptBound, EndsAfterAMillionRejectedAttemptsInARow) {
    const auto [rejectedInARow, fails] = GetParam();
    Bench bench;
    bench.host.recordCalls = false;
    bench.host.randomStream = [run = rejectedInARow](long draw) {
        const long attempt = draw / 2;
        const bool rejected = attempt < run || (attempt > run && attempt <= 2 * run);
        return rejected && draw % 2 == 1 ? 0.5 : 0.0;
    };
    if (fails) {
        try {
            ozv::MigrationRing ring(2, &bench.host);
            ring.form();
            ADD_FAILURE() << "the ring was formed";
        } catch (const ozv::RunFailure& failure) {
            EXPECT_NE(std::string(failure.what()).find("1000000"), std::string::npos) << failure.what();
        }
        EXPECT_EQ(bench.host.draws, 2000000);
    } else {
        ozv::MigrationRing ring(2, &bench.host);
        ring.form();
        EXPECT_EQ(bench.host.draws, 2 * (2 * rejectedInARow + 2));
        EXPECT_EQ(ring.destination[0], 1);
        EXPECT_EQ(ring.destination[1], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Migration, AttemptBound, testing::Values(BoundCase{999999, false}, BoundCase{1000000, true}));

}  // namespace
