// The same stream gives the same run on every machine: a whole run through the real entry
// point, reduced to one checksum over every design value handed to the host, the draws made
// before each batch and the result's bits, must equal the value recorded on x86-64.
// scripts/cross-aarch64 runs this suite on 64-bit ARM, where a fused multiply-add in the
// decoding (value × resolution + lowerBound) or anywhere else would change the checksum.

#include "EntryPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace {

// FNV-1a over 64-bit words, byte by byte from the least significant: the same on either byte
// order.
struct Checksum {
    std::uint64_t value = 0xcbf29ce484222325ull;

    void add(std::uint64_t word) {
        for (int byte = 0; byte < 8; ++byte) {
            value ^= (word >> (8 * byte)) & 0xff;
            value *= 0x100000001b3ull;
        }
    }
    void add(double number) {
        std::uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        add(bits);
    }
};

// A host objective with products and sums that a contracting compiler would fuse.
std::vector<double> bumpyObjective(const std::vector<double>& batch) {
    std::vector<double> fitness;
    for (std::size_t k = 0; k + 3 <= batch.size(); k += 3) {
        const double x = batch[k], y = batch[k + 1], z = batch[k + 2];
        fitness.push_back(-(x * x * 0.37 + (y - 0.3) * (y - 0.3) * 11.0 + z * 1e-4 * z) + x * y * 0.05);
    }
    return fitness;
}

TEST(Portability, AWholeRunGivesTheChecksumRecordedOnX86_64) {
    fake::FakeJni jni;
    // The C++ standard fixes mt19937_64 bit for bit, so every platform draws the same numbers.
    jni.randomStream = [generator = std::mt19937_64(20261222)](long) mutable {
        return static_cast<double>(generator() >> 11) * 0x1.0p-53;
    };
    jni.objective = bumpyObjective;

    fake::Settings settings;
    settings.variableCount = 3;
    settings.lowerBounds = {-5.12, 0.1, -1e3};
    settings.upperBounds = {5.12, 0.7, 2.5e3};
    settings.bitsPerVariable = {10, 7, 16};
    settings.populationSize = 10;
    settings.islandCount = 3;
    settings.crossoverRate = 0.85;
    settings.mutationRate = 0.03;
    settings.migrationRate = 0.2;
    settings.migrationInterval = 3;
    settings.generationCount = 25;
    settings.eliteSize = 2;
    settings.relativeTournamentSize = 0.3;
    const fake::Execution execution = fake::execute(jni, settings);
    ASSERT_NE(execution.result, nullptr) << jni.pending->className << ": " << jni.pending->message;
    fake::expectCleanBoundary(jni, execution, settings);

    Checksum checksum;
    long draws = 0;
    int batches = 0;
    for (const fake::HostCall& call : jni.calls) {
        if (call.isDraw()) {
            ++draws;
            continue;
        }
        ++batches;
        checksum.add(static_cast<std::uint64_t>(draws));
        for (double value : call.batch) checksum.add(value);
    }
    const std::vector<double> result = jni.doubles(execution.result);
    for (double value : result) checksum.add(value);

    EXPECT_EQ(batches, settings.generationCount);
    EXPECT_EQ(result.size(), 3u);
    // Recorded on x86-64 with g++ 12; a different value means the run changed.
    EXPECT_EQ(checksum.value, 0xe48301f3c30b7171ull) << std::hex << "checksum 0x" << checksum.value << " after " << std::dec
                                      << draws << " draws";
}

}  // namespace
