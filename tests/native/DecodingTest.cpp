// Gray decoding of the chromosome onto the bounds, and the settings that setup and
// createIslands derive from the host's arguments.

#include "ScriptedHost.h"
#include "mga/MGA.h"

#include <gtest/gtest.h>

namespace {

using scripted::Bench;

// Each test fills a RunArguments from local vectors, hands it to an engine over a scripted host
// and reads the engine's own fields. The arguments hold bare pointers into those vectors, so the
// vectors must outlive the calls that use them. The decoding cases run setup and then decode on
// the template island; the others go on to createIslands, which needs the settings setup has
// stored. The host's draw counter ties the steps together: setup and decode must leave it at zero,
// and creation must raise it by one per gene.
ozv::RunArguments argumentsFor(const std::vector<int>& bits, const std::vector<double>& lower,
                               const std::vector<double>& upper) {
    ozv::RunArguments arguments;
    arguments.variableCount = static_cast<int>(bits.size());
    arguments.bitsPerVariable = bits.data();
    arguments.lowerBounds = lower.data();
    arguments.upperBounds = upper.data();
    arguments.populationSize = 4;
    arguments.islandCount = 1;
    arguments.migrationInterval = 1;
    arguments.generationCount = 1;
    arguments.relativeTournamentSize = 0.5;
    return arguments;
}

// One input with its exact result. The genes string holds one character per bit, fields in
// variable order, so its length is the sum of bits. Both char pointers are unowned and must stay
// valid for as long as the tests run.
struct DecodeCase {
    const char* name;
    std::vector<int> bits;
    std::vector<double> lower;
    std::vector<double> upper;
    const char* genes;
    std::vector<double> expected;  // exact; NaN where the design value must be NaN
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, MapsEachGrayFieldOntoItsBounds) {
    const DecodeCase& c = GetParam();
    Bench bench;
    ozv::MGA engine(&bench.host);
    engine.setup(argumentsFor(c.bits, c.lower, c.upper));

    const ozv::Individual chromosome = scripted::individual(c.genes, 1.0);
    // Widths {3, 2} need exactly five genes. The fatal assertion stops a mistyped case before
    // decode runs on a chromosome of the wrong length.
    ASSERT_EQ(static_cast<int>(chromosome.genes.size()), engine.templateIsland.chromosomeLength);
    // No case expects -1, so a variable that decode leaves unwritten shows up as a mismatch.
    std::vector<double> design(c.bits.size(), -1.0);
    engine.templateIsland.decode(chromosome, design.data());
    for (std::size_t i = 0; i < design.size(); ++i) {
        // NaN compares unequal even to itself, so EXPECT_EQ would reject the right answer. The
        // other values are compared exactly, without a tolerance.
        if (std::isnan(c.expected[i]))
            EXPECT_TRUE(std::isnan(design[i])) << "variable " << i << " is " << design[i];
        else
            EXPECT_EQ(design[i], c.expected[i]) << "variable " << i;
    }
    // Decoding must not consume random numbers, since an extra draw would shift every later one in
    // the stream.
    EXPECT_EQ(bench.host.draws, 0);
}

// The cases keep the c_str() pointers of these two strings, so they live at namespace scope rather
// than as temporaries in the list.
const std::string ones32(32, '1');
const std::string topBit32 = "1" + std::string(31, '0');

// The 32-bit cases use the whole unsigned range. Gray 1 followed by 31 zeros decodes to 32 ones,
// 4294967295, while 32 Gray ones decode to the alternating pattern 1010…, 2863311530. The lambda
// at the end turns each name into the test's suffix, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Decoding, Decode,
    testing::Values(
        // Gray 110 is 4 and Gray 10 is 3: 4 × 4/7 + 1 and 3 × 1 + 0.
        DecodeCase{"workedExample", {3, 2}, {1.0, 0.0}, {5.0, 3.0}, "11010", {3.2857142857142856, 3.0}},
        // Gray 100 is 7, the top of the field: the upper bound.
        DecodeCase{"workedExampleUpperBound", {3, 2}, {1.0, 0.0}, {5.0, 3.0}, "10010", {5.0, 3.0}},
        // A zero-width field is 0 × infinity + lower = NaN, and the next field starts at offset 0.
        DecodeCase{"widthZero", {0, 2}, {1.0, 0.0}, {2.0, 3.0}, "10", {std::nan(""), 3.0}},
        DecodeCase{"widthOne", {1, 1}, {-2.0, -2.0}, {7.0, 7.0}, "01", {-2.0, 7.0}},
        // With bounds 0 … 2^32 − 1 the resolution is 1, so the design is the field's value.
        DecodeCase{"width32TopBit", {32}, {0.0}, {4294967295.0}, topBit32.c_str(), {4294967295.0}},
        DecodeCase{"width32AllOnes", {32}, {0.0}, {4294967295.0}, ones32.c_str(), {2863311530.0}},
        DecodeCase{"width32AllOnesShifted", {32}, {10.0}, {4294967305.0}, ones32.c_str(), {2863311540.0}},
        DecodeCase{"allZerosGiveLowerBounds", {5, 32, 1}, {0.1, -3.7, 1e10}, {0.9, 8.0, 2e10},
                   "00000000000000000000000000000000000000", {0.1, -3.7, 1e10}},
        DecodeCase{"noVariables", {}, {}, {}, "", {}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Four inputs, then the three counts expected from them. In the cases below the elite is capped at
// half the population, rounded down: 6 of 10 becomes 5, 4 of 7 becomes 3, and a population of 1
// keeps none.
struct DerivedCase {
    int populationSize;
    double relativeTournamentSize;
    double migrationRate;
    int eliteSize;
    int tournamentSize;  // expected
    int migrantCount;    // expected
    int keptEliteSize;   // expected, after the clamp
};

void PrintTo(const DerivedCase& c, std::ostream* os) {
    *os << "P " << c.populationSize << ", relative tournament " << c.relativeTournamentSize << ", migration rate "
        << c.migrationRate << ", elite " << c.eliteSize;
}

class Derived : public testing::TestWithParam<DerivedCase> {};

TEST_P(Derived, SetupAndCreateIslandsDeriveTheCounts) {
    const DerivedCase& c = GetParam();
    const std::vector<int> bits{3};
    // Named vectors, because the arguments point into them until setup has run.
    const std::vector<double> lower{1.0}, upper{5.0};
    ozv::RunArguments arguments = argumentsFor(bits, lower, upper);
    arguments.populationSize = c.populationSize;
    arguments.islandCount = 2;
    arguments.relativeTournamentSize = c.relativeTournamentSize;
    arguments.migrationRate = c.migrationRate;
    arguments.eliteSize = c.eliteSize;

    Bench bench;
    ozv::MGA engine(&bench.host);
    engine.setup(arguments);
    // Checked before createIslands, which is where drawing begins.
    EXPECT_EQ(bench.host.draws, 0) << "setup drew";
    // A reference and not a copy, so the checks after createIslands see the migrant and resident
    // counts it writes into the template.
    const ozv::Island& settings = engine.templateIsland;
    EXPECT_EQ(settings.tournamentSize, c.tournamentSize);
    EXPECT_EQ(settings.eliteSize, c.keptEliteSize);
    EXPECT_EQ(settings.chromosomeLength, 3);
    ASSERT_EQ(settings.resolution.size(), 1u);
    // Bounds 1 to 5 over three bits give (5 - 1) / (2^3 - 1) = 4/7.
    EXPECT_EQ(settings.resolution[0], 0.5714285714285714);
    // Both buffers span the two islands. With a single variable a design takes one slot, so 100
    // individuals per island need 200 slots in each buffer.
    EXPECT_EQ(engine.designBuffer.size(), static_cast<std::size_t>(c.populationSize * 2));
    EXPECT_EQ(engine.fitnessBuffer.size(), static_cast<std::size_t>(c.populationSize * 2));

    engine.createIslands();
    EXPECT_EQ(engine.migrantCount, c.migrantCount);
    EXPECT_EQ(engine.residentCount, c.populationSize - c.migrantCount);
    EXPECT_EQ(settings.migrantCount, c.migrantCount);
    EXPECT_EQ(settings.residentCount, c.populationSize - c.migrantCount);
    // Each island draws (2P + M + E) × L genes.
    EXPECT_EQ(bench.host.draws, 2L * (2 * c.populationSize + c.migrantCount + c.keptEliteSize) * 3);
    ASSERT_EQ(engine.islands.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const ozv::Island& island = engine.islands[i];
        EXPECT_EQ(island.index, i);
        EXPECT_EQ(island.islandCount, 2);
        EXPECT_EQ(island.migrantCount, c.migrantCount);
        EXPECT_EQ(island.tournamentSize, c.tournamentSize);
        EXPECT_EQ(island.population.size(), static_cast<std::size_t>(c.populationSize));
        EXPECT_EQ(island.immigrants.size(), static_cast<std::size_t>(c.migrantCount));
        EXPECT_EQ(island.elite.size(), static_cast<std::size_t>(c.keptEliteSize));
        // The bit order starts as the identity, one index for each of the three genes.
        EXPECT_EQ(island.bitOrder, (std::vector<int>{0, 1, 2}));
    }
}

INSTANTIATE_TEST_SUITE_P(Setup, Derived,
                         testing::Values(
                             // 100 × 0.29 is 28.999999999999996 in double: truncated, not rounded.
                             DerivedCase{100, 0.02, 0.29, 10, 2, 28, 10},
                             DerivedCase{10, 0.25, 0.0, 6, 2, 0, 5},
                             // 10 × 0.05 = 0.5 truncates to 0, which becomes 1.
                             DerivedCase{10, 0.05, 1.0, 5, 1, 10, 5},
                             DerivedCase{7, 1.0, 0.5, 4, 7, 3, 3},
                             DerivedCase{1, 0.5, 0.0, 3, 1, 0, 0}));

TEST(Setup, CreationDrawsContainerByContainerAndGeneByGene) {
    // Two islands of P = 4, M = 1, E = 2 and L = 3: 33 draws each, island 0's first, in the
    // order population, immigrants, elite, nextPopulation.
    const std::vector<int> bits{3};
    const std::vector<double> lower{1.0}, upper{5.0};
    ozv::RunArguments arguments = argumentsFor(bits, lower, upper);
    arguments.islandCount = 2;
    arguments.migrationRate = 0.25;
    arguments.eliteSize = 2;
    Bench bench;
    bench.host.randomStream = scripted::seeded(8);
    ozv::MGA engine(&bench.host);
    engine.setup(arguments);
    engine.createIslands();
    // 2 × (4 + 1 + 2 + 4) × 3 = 66. The assertion is fatal because the loop below indexes the
    // recorded calls with a running counter.
    ASSERT_EQ(bench.host.draws, 66);

    std::size_t draw = 0;
    for (const ozv::Island& island : engine.islands) {
        for (const auto* container : {&island.population, &island.immigrants, &island.elite, &island.nextPopulation}) {
            for (const ozv::Individual& individual : *container) {
                std::string expected;
                // A draw below 0.5 stands for gene 0, and 0.5 itself already gives 1.
                for (int gene = 0; gene < 3; ++gene) expected += bench.host.calls[draw++].value < 0.5 ? '0' : '1';
                // The counter has moved past this individual's three genes, so draw - 3 is the
                // index of its first.
                EXPECT_EQ(scripted::bits(individual), expected) << "island " << island.index << ", draws from " << draw - 3;
                // The lowest finite double, so no finite fitness ranks below an individual that
                // has not been evaluated.
                EXPECT_EQ(individual.fitness, -DBL_MAX);
            }
        }
    }
}

}  // namespace
