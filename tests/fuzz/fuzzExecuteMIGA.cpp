// libFuzzer target: whole executeMIGA calls through the fake JNI environment. The input
// chooses the thirteen arguments, the host's random stream, its fitness values, and where the
// host throws, returns a null or short fitness array, or fails an allocation. After every
// call the boundary's promises are checked and any broken one aborts with a report:
//   - every batch holds decoded designs: each value a whole Gray field times its variable's
//     resolution plus its lower bound, bit for bit;
//   - exactly one of a result or a pending exception, and the result holds variableCount
//     values: the first design that received the highest fitness of the run;
//   - an exception names its cause: the host's own (the very one it threw, with no host call
//     after it), IllegalArgumentException before any host call, IllegalStateException for a
//     broken host promise that really happened, OutOfMemoryError only where one was staged;
//   - no JNI misuse (nothing but releases, deletes and exception checks while an exception
//     is pending), every borrowed element set released once with JNI_ABORT, the argument
//     arrays unchanged, never more than the 16 local references the JNI guarantees, and no
//     local reference alive but the result.
// Work is capped per input: runs the library would accept with more than a small batch are
// skipped, and the host throws once a draw or evaluation budget is spent, so that huge
// arguments still reach the argument checks without making an execution slow.

#include "EntryPoint.h"
#include "FakeJni.h"
#include "mga/checkRunArguments.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <jni.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr long drawBudget = 20000;         // the host throws at this draw at the latest
constexpr int evaluationBudget = 400;      // ... and at this evaluation
constexpr long batchValueLimit = 1 << 14;  // variableCount × populationSize × islandCount of a run
constexpr long designLimit = 1 << 12;      // populationSize × islandCount of a run

constexpr double inf = std::numeric_limits<double>::infinity();
const double quietNaN = std::numeric_limits<double>::quiet_NaN();

struct Input;
std::string describe(const Input& x);

// The input of the call under way, written out when a promise breaks.
const Input* currentInput = nullptr;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "boundary promise broken: %s\n%s", what.c_str(),
                 currentInput ? describe(*currentInput).c_str() : "");
    std::abort();
}

void require(bool condition, const std::string& what) {
    if (!condition) fail(what);
}

using scripted::sameBits;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

int pickInt(FuzzedDataProvider& in, int smallMax) {
    static const int special[] = {0,       1,        2,         3,       -1,      -2,        INT_MIN,
                                  INT_MAX, INT_MAX - 1, 46340,  46341,   65536,   1 << 20,   1 << 30,
                                  -(1 << 30), 1000000, 999999};
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return special[in.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
        case 1: return in.ConsumeIntegral<int>();
        case 2: return -in.ConsumeIntegralInRange(0, smallMax);
        case 3: return in.ConsumeIntegralInRange(0, 64 * smallMax);
        default: return in.ConsumeIntegralInRange(0, smallMax);
    }
}

double specialDouble(FuzzedDataProvider& in) {
    static const double special[] = {0.0,     -0.0,     0.5,      1.0,          -1.0,         0.25,
                                     0.9,     2.0,      -0.5,     DBL_MIN,      -DBL_MIN,     DBL_TRUE_MIN,
                                     DBL_MAX, -DBL_MAX, inf,      -inf,         quietNaN,     -quietNaN,
                                     1e-300,  1e300,    2147483647.0, 2147483648.0, -2147483649.0,
                                     0.99999999999999989, 1.0000000000000002};
    return special[in.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
}

double pickDouble(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: return specialDouble(in);
        case 1: {
            const auto bits = in.ConsumeIntegral<std::uint64_t>();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 2: return in.ConsumeFloatingPoint<double>();
        default: return in.ConsumeProbability<double>() * 1.2 - 0.1;
    }
}

// A random number as a host might return it: mostly in [0, 1), sometimes anything.
double pickDraw(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return specialDouble(in);
    return in.ConsumeProbability<double>() * 0.99999999999999989;
}

double pickFitness(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return specialDouble(in);
    return static_cast<double>(in.ConsumeIntegralInRange(-4, 4));  // small integers tie often
}

struct Array {
    bool present = true;
    std::vector<double> doubles;
    std::vector<jint> ints;
};

std::size_t pickLength(FuzzedDataProvider& in, int variableCount) {
    const long wanted = variableCount >= 0 && variableCount <= 64 ? variableCount : 2;
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return static_cast<std::size_t>(std::max(0L, wanted - 1));
        case 1: return static_cast<std::size_t>(wanted + in.ConsumeIntegralInRange(1, 3));
        case 2: return in.ConsumeIntegralInRange<std::size_t>(0, 8);
        default: return static_cast<std::size_t>(wanted);
    }
}

Array pickDoubles(FuzzedDataProvider& in, int variableCount) {
    Array array;
    array.present = in.ConsumeIntegralInRange(0, 15) != 0;
    array.doubles.resize(pickLength(in, variableCount));
    for (double& value : array.doubles) value = pickDouble(in);
    return array;
}

Array pickBits(FuzzedDataProvider& in, int variableCount) {
    Array array;
    array.present = in.ConsumeIntegralInRange(0, 15) != 0;
    array.ints.resize(pickLength(in, variableCount));
    for (jint& bits : array.ints)
        bits = in.ConsumeIntegralInRange(0, 15) == 0 ? pickInt(in, 40) : in.ConsumeIntegralInRange(0, 40);
    return array;
}

// What the fake host saw of the run's evaluations. Each batch must hold decoded designs:
// variable i of every design is field × resolution[i] + lowerBounds[i] for a whole field in
// 0 … 2^bits − 1, bit for bit. The best is the highest fitness in the values the library
// reads; its design is one that received it in the first batch where it appeared, on the
// first island (block of populationSize designs) where it appeared, since an equal fitness
// found later never replaces the best.
struct Evaluations {
    long designs = 0;  // per batch
    int populationSize = 1;
    int variableCount = 0;
    const double* lowerBounds = nullptr;
    const double* upperBounds = nullptr;
    const jint* bitsPerVariable = nullptr;
    int batches = 0;
    double best = -DBL_MAX;
    int bestBatch = 0;
    long bestIsland = 0;
    std::vector<std::vector<double>> bestDesigns;
    bool lastWasShort = false;

    static constexpr std::size_t tiesKept = 256;

    void checkDecoded(const std::vector<double>& batch) const {
        require(static_cast<long>(batch.size()) == designs * variableCount,
                "a batch of " + std::to_string(batch.size()) + " values for " + std::to_string(designs) + " designs");
        for (int i = 0; i < variableCount; ++i) {
            const double steps = std::ldexp(1.0, bitsPerVariable[i]) - 1.0;
            const double resolution = (upperBounds[i] - lowerBounds[i]) / steps;
            const double lower = lowerBounds[i];
            for (long k = 0; k < designs; ++k) {
                const double value = batch[static_cast<std::size_t>(k * variableCount + i)];
                if (!std::isfinite(resolution) || !std::isfinite(lower) || resolution == 0.0) {
                    // Every field but 0 gives what field 1 gives: an infinity, a NaN or lower itself.
                    const double at0 = 0.0 * resolution + lower, at1 = resolution + lower;
                    require(std::isnan(value) ? std::isnan(at0) || std::isnan(at1)
                                              : sameBits(value, at0) || sameBits(value, at1),
                            "design value " + std::to_string(value) + " of variable " + std::to_string(i) +
                                " is no decoding");
                    continue;
                }
                // The nearest fields, and the last one, whose product may overflow to an infinity.
                const double estimate = std::nearbyint((value - lower) / resolution);
                const double fields[] = {estimate - 1.0, estimate, estimate + 1.0, steps};
                bool decoded = false;
                for (double field : fields) {
                    field += 0.0;  // the field is a whole number converted from an unsigned one: never -0
                    decoded |= field >= 0.0 && field <= steps && sameBits(value, field * resolution + lower);
                }
                require(decoded, "design value " + std::to_string(value) + " of variable " + std::to_string(i) +
                                     " is no field of its bounds");
            }
        }
    }

    void record(const std::vector<double>& batch, const std::vector<double>& fitness) {
        ++batches;
        checkDecoded(batch);
        lastWasShort = static_cast<long>(fitness.size()) < designs;
        if (lastWasShort) return;
        for (long k = 0; k < designs; ++k) {
            const double value = fitness[static_cast<std::size_t>(k)];
            const long island = k / populationSize;
            if (value > best) {
                best = value;
                bestBatch = batches;
                bestIsland = island;
                bestDesigns.clear();
            } else if (!(value == best && value > -DBL_MAX && bestBatch == batches && bestIsland == island)) {
                continue;
            }
            const auto first = batch.begin() + k * variableCount;
            if (bestDesigns.size() < tiesKept) bestDesigns.emplace_back(first, first + variableCount);
        }
    }

    bool isBest(const std::vector<double>& design) const {
        if (bestDesigns.size() >= tiesKept) return true;  // too many ties kept to tell
        for (const auto& candidate : bestDesigns)
            if (sameBits(candidate, design)) return true;
        return false;
    }
};

struct Input {
    int variableCount = 0;
    Array lower, upper, bits;
    int populationSize = 0, islandCount = 0, migrationInterval = 0, generationCount = 0, eliteSize = 0;
    double crossoverRate = 0, mutationRate = 0, migrationRate = 0, relativeTournamentSize = 0;
    std::vector<double> stream;  // the first draws; a fixed generator follows
    std::uint64_t streamSeed = 0;
    std::vector<double> fitness;  // cycled over; empty: a function of the design
    int lengthChangeAt = 0;       // the evaluation whose reply has lengthChange values more or fewer
    int lengthChange = 0;
    fake::Plan plan;
};

Input decode(FuzzedDataProvider& in) {
    Input x;
    x.variableCount = pickInt(in, 5);
    x.lower = pickDoubles(in, x.variableCount);
    x.upper = pickDoubles(in, x.variableCount);
    x.bits = pickBits(in, x.variableCount);
    x.populationSize = pickInt(in, 12);
    x.islandCount = pickInt(in, 5);
    x.crossoverRate = pickDouble(in);
    x.mutationRate = pickDouble(in);
    x.migrationRate = pickDouble(in);
    x.migrationInterval = pickInt(in, 4);
    x.generationCount = pickInt(in, 6);
    x.eliteSize = pickInt(in, 4);
    x.relativeTournamentSize = pickDouble(in);

    fake::Plan& plan = x.plan;
    // A call number in 1 … range, with the chance 1 in odds; 0 (never) otherwise.
    const auto point = [&](int odds, int range) {
        return in.ConsumeIntegralInRange(1, odds) == 1 ? in.ConsumeIntegralInRange(1, range) : 0;
    };
    plan.throwAtDraw = point(4, 3000);
    plan.throwAtEvaluation = point(4, 8);
    plan.nullFitnessAt = point(8, 8);
    plan.failNewDoubleArrayAt = point(8, 8);
    plan.newDoubleArrayRaises = in.ConsumeBool();
    plan.failElementsAt = point(8, 3);
    plan.elementsRaise = in.ConsumeBool();
    plan.failFindClassAt = point(8, 1);
    plan.noRandomNumber = in.ConsumeIntegralInRange(0, 31) == 0;
    plan.noEvaluateGeneration = in.ConsumeIntegralInRange(0, 31) == 0;
    x.lengthChangeAt = point(4, 8);
    x.lengthChange = in.ConsumeIntegralInRange(-3, 3);

    x.fitness.resize(in.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (double& value : x.fitness) value = pickFitness(in);
    x.streamSeed = in.ConsumeIntegral<std::uint64_t>() | 1;
    while (in.remaining_bytes() > 0 && x.stream.size() < 4096) x.stream.push_back(pickDraw(in));
    return x;
}

std::string text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

template <typename T>
std::string list(const Array& array, const std::vector<T>& values) {
    if (!array.present) return "null";
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if constexpr (std::is_same_v<T, double>)
            out += (i ? ", " : "") + text(values[i]);
        else
            out += (i ? ", " : "") + std::to_string(values[i]);
    }
    return out + "}";
}

std::string describe(const Input& x) {
    const fake::Plan& p = x.plan;
    std::string out = "executeMIGA(variableCount " + std::to_string(x.variableCount) + ", lowerBounds " +
                      list(x.lower, x.lower.doubles) + ", upperBounds " + list(x.upper, x.upper.doubles) +
                      ", bitsPerVariable " + list(x.bits, x.bits.ints) + ", populationSize " +
                      std::to_string(x.populationSize) + ", islandCount " + std::to_string(x.islandCount) +
                      ", crossoverRate " + text(x.crossoverRate) + ", mutationRate " + text(x.mutationRate) +
                      ", migrationRate " + text(x.migrationRate) + ", migrationInterval " +
                      std::to_string(x.migrationInterval) + ", generationCount " + std::to_string(x.generationCount) +
                      ", eliteSize " + std::to_string(x.eliteSize) + ", relativeTournamentSize " +
                      text(x.relativeTournamentSize) + ")\n";
    out += "plan: throwAtDraw " + std::to_string(p.throwAtDraw) + ", throwAtEvaluation " +
           std::to_string(p.throwAtEvaluation) + ", nullFitnessAt " + std::to_string(p.nullFitnessAt) +
           ", failNewDoubleArrayAt " + std::to_string(p.failNewDoubleArrayAt) + ", failElementsAt " +
           std::to_string(p.failElementsAt) + ", failFindClassAt " + std::to_string(p.failFindClassAt) +
           (p.newDoubleArrayRaises ? "" : ", NewDoubleArray fails silently") +
           (p.elementsRaise ? "" : ", elements fail silently") + (p.noRandomNumber ? ", no randomNumber" : "") +
           (p.noEvaluateGeneration ? ", no evaluateGeneration" : "") +
           ", lengthChange " + std::to_string(x.lengthChange) + " at " + std::to_string(x.lengthChangeAt) + "\n";
    out += "fitness values " + list(Array{}, x.fitness) + "; first draws " + list(Array{}, x.stream) +
           " then xorshift from " + std::to_string(x.streamSeed) + "\n";
    return out;
}

// Whether the library would run these arguments, and then whether the run is small enough.
enum class Admission { Rejected, Small, TooLarge };

Admission admit(const Input& x) {
    if (x.variableCount < 0 || !x.lower.present || !x.upper.present || !x.bits.present) return Admission::Rejected;
    const auto n = static_cast<std::size_t>(x.variableCount);
    if (x.lower.doubles.size() < n || x.upper.doubles.size() < n || x.bits.ints.size() < n)
        return Admission::Rejected;
    ozv::RunArguments a;
    a.variableCount = x.variableCount;
    a.lowerBounds = x.lower.doubles.data();
    a.upperBounds = x.upper.doubles.data();
    a.bitsPerVariable = x.bits.ints.data();
    a.populationSize = x.populationSize;
    a.islandCount = x.islandCount;
    a.crossoverRate = x.crossoverRate;
    a.mutationRate = x.mutationRate;
    a.migrationRate = x.migrationRate;
    a.migrationInterval = x.migrationInterval;
    a.generationCount = x.generationCount;
    a.eliteSize = x.eliteSize;
    a.relativeTournamentSize = x.relativeTournamentSize;
    if (!ozv::checkRunArguments(a).empty()) return Admission::Rejected;
    const long designs = static_cast<long>(x.populationSize) * x.islandCount;
    if (designs > designLimit || designs * std::max(1, x.variableCount) > batchValueLimit) return Admission::TooLarge;
    return Admission::Small;
}

void checkCall(const Input& x, Admission admission, fake::FakeJni& jni, jdoubleArray result,
               const std::vector<jarray>& arguments, const Evaluations& seen, double lastDraw) {
    for (const auto& violation : jni.violations) fail("JNI misuse: " + violation);
    require((result != nullptr) != jni.pending.has_value(), "not exactly one of a result and a pending exception");
    require(jni.exceptionsThrown <= 1, "more than one exception raised");

    for (const fake::Borrow& borrow : jni.borrows) {
        require(borrow.releases == 1, "borrowed elements released " + std::to_string(borrow.releases) + " times");
        require(borrow.callerArray, "elements borrowed from an array the library made");
        require(borrow.mode == JNI_ABORT, "an argument array released with mode " + std::to_string(borrow.mode));
        require(!borrow.writtenThenAborted, "the library wrote into an argument array's elements");
    }
    if (arguments[0]) require(sameBits(jni.doubles(arguments[0]), x.lower.doubles), "lowerBounds changed");
    if (arguments[1]) require(sameBits(jni.doubles(arguments[1]), x.upper.doubles), "upperBounds changed");
    if (arguments[2]) require(jni.ints(arguments[2]) == x.bits.ints, "bitsPerVariable changed");

    const std::vector<jobject> live = jni.liveLocalRefs();
    require(jni.peakLocalRefs <= 16, std::to_string(jni.peakLocalRefs) + " local references alive at once");
    if (result) {
        require(live.size() == 1 && live.front() == result, "local references alive besides the result");
        require(admission == Admission::Small, "a result for arguments that the checks reject");
        const std::vector<double> design = jni.doubles(result);
        require(design.size() == static_cast<std::size_t>(x.variableCount), "the result does not hold variableCount values");
        require(jni.evaluations == x.generationCount, "a result before the last generation was evaluated");
        require(seen.best > -DBL_MAX, "a result although no design beat -Double.MAX_VALUE");
        require(seen.isBest(design), "the result is not the first design that received the run's highest fitness");
        return;
    }
    require(live.empty(), std::to_string(live.size()) + " local references alive after a failed call");

    const fake::PendingException& e = *jni.pending;
    const bool hostCalled = jni.draws > 0 || jni.evaluations > 0;
    require(admission != Admission::Rejected || !hostCalled, "host called with arguments the checks reject");
    if (e.className == fake::hostFailureClass) {
        const bool atDraw = jni.plan.throwAtDraw == jni.draws;
        const bool atEvaluation = jni.plan.throwAtEvaluation == jni.evaluations;
        require(atDraw || atEvaluation, "the host's exception, yet the host did not throw last: " + e.message);
        require(e.message == (atDraw ? "randomNumber failed at draw " + std::to_string(jni.draws)
                                     : "evaluateGeneration failed at evaluation " + std::to_string(jni.evaluations)),
                "not the host's own exception: " + e.message);
    } else if (e.className == "java/lang/IllegalArgumentException") {
        require(admission == Admission::Rejected, "arguments the checks accept were rejected: " + e.message);
        require(!hostCalled, "host called before the arguments were rejected");
    } else if (e.className == "java/lang/NoSuchMethodError") {
        require(jni.plan.noRandomNumber || jni.plan.noEvaluateGeneration, "a host method missing that exists");
    } else if (e.className == "java/lang/OutOfMemoryError") {
        require((jni.plan.failNewDoubleArrayAt && jni.plan.failNewDoubleArrayAt == jni.newDoubleArrays) ||
                    (jni.plan.failElementsAt && jni.plan.failElementsAt == jni.elementRequests) ||
                    (jni.plan.failFindClassAt && jni.plan.failFindClassAt == jni.findClasses),
                "an OutOfMemoryError that was not staged: " + e.message);
    } else if (e.className == "java/lang/IllegalStateException") {
        require(admission != Admission::Rejected, "a run began with arguments the checks reject");
        if (startsWith(e.message, "randomNumber returned")) {
            require(!(lastDraw >= 0.0 && lastDraw < 1.0), "a draw in [0, 1) rejected: " + e.message);
        } else if (startsWith(e.message, "evaluateGeneration returned null")) {
            require(jni.plan.nullFitnessAt == jni.evaluations, "a null fitness array the host did not return");
        } else if (startsWith(e.message, "evaluateGeneration returned")) {
            require(seen.lastWasShort, "a fitness array called short that was not: " + e.message);
        } else if (startsWith(e.message, "no design received")) {
            require(seen.best == -DBL_MAX, "no best reported although a design beat -Double.MAX_VALUE");
            require(jni.evaluations == x.generationCount, "no best reported before the last generation");
        } else {
            require(startsWith(e.message, "the host's random numbers did not form a migration ring"),
                    "an unknown IllegalStateException: " + e.message);
        }
    } else {
        fail("unexpected exception " + e.className + ": " + e.message);
    }
}

jarray makeArray(fake::FakeJni& jni, const Array& array, bool ints) {
    if (!array.present) return nullptr;
    return ints ? static_cast<jarray>(jni.callerInts(array.ints)) : jni.callerDoubles(array.doubles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Input x = decode(in);
    currentInput = &x;
    const Admission admission = admit(x);
    if (admission == Admission::TooLarge) return -1;

    fake::FakeJni jni;
    jni.recordCalls = false;
    jni.plan = x.plan;
    if (jni.plan.throwAtDraw == 0 || jni.plan.throwAtDraw > drawBudget) jni.plan.throwAtDraw = drawBudget;
    if (jni.plan.throwAtEvaluation == 0 || jni.plan.throwAtEvaluation > evaluationBudget)
        jni.plan.throwAtEvaluation = evaluationBudget;

    double lastDraw = 0.0;
    std::uint64_t state = x.streamSeed;
    jni.randomStream = [&](long draw) {
        if (static_cast<std::size_t>(draw) < x.stream.size()) return lastDraw = x.stream[static_cast<std::size_t>(draw)];
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return lastDraw = static_cast<double>(state >> 11) * 0x1p-53;
    };

    Evaluations seen;
    seen.variableCount = x.variableCount;
    if (admission == Admission::Small) {
        seen.designs = static_cast<long>(x.populationSize) * x.islandCount;
        seen.populationSize = x.populationSize;
        seen.lowerBounds = x.lower.doubles.data();
        seen.upperBounds = x.upper.doubles.data();
        seen.bitsPerVariable = x.bits.ints.data();
    }
    jni.objective = [&](const std::vector<double>& batch) {
        std::vector<double> fitness(static_cast<std::size_t>(seen.designs));
        for (std::size_t k = 0; k < fitness.size(); ++k) {
            if (!x.fitness.empty()) {
                fitness[k] = x.fitness[(static_cast<std::size_t>(jni.evaluations) * 7 + k) % x.fitness.size()];
            } else {
                double sum = 0.0;  // a smooth objective: minus the squared norm of the design
                for (int i = 0; i < x.variableCount; ++i) {
                    const double v = batch[k * static_cast<std::size_t>(x.variableCount) + i];
                    sum += v * v;
                }
                fitness[k] = -sum;
            }
        }
        if (jni.evaluations == x.lengthChangeAt) {
            if (x.lengthChange < 0)
                fitness.resize(fitness.size() - std::min<std::size_t>(fitness.size(), -x.lengthChange));
            else
                fitness.resize(fitness.size() + x.lengthChange, quietNaN);
        }
        seen.record(batch, fitness);
        return fitness;
    };

    const std::vector<jarray> arguments{makeArray(jni, x.lower, false), makeArray(jni, x.upper, false),
                                        makeArray(jni, x.bits, true)};
    const jdoubleArray result = Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGA(
        jni.env(), jni.host(), x.variableCount, static_cast<jdoubleArray>(arguments[0]),
        static_cast<jdoubleArray>(arguments[1]), static_cast<jintArray>(arguments[2]), x.populationSize,
        x.islandCount, x.crossoverRate, x.mutationRate, x.migrationRate, x.migrationInterval, x.generationCount,
        x.eliteSize, x.relativeTournamentSize);
    checkCall(x, admission, jni, result, arguments, seen, lastDraw);
    currentInput = nullptr;
#ifdef OZV_FUZZ_OUTCOMES
    std::fprintf(stderr, "outcome %s %s\n", result ? "result" : jni.pending->className.c_str(),
                 result ? "" : jni.pending->message.substr(0, 40).c_str());
#endif
    return 0;
}
