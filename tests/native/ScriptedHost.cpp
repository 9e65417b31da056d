/*
 * Turns test settings into engine arguments, answers the engine's two callbacks from scripted
 * functions, and drives a whole run. Both public runners share one template and differ only in the
 * engine type they instantiate. The counters, the call log and the planned failures live in the
 * host, so a test reads them there after the run, even when it ended in an exception.
 */
#include "ScriptedHost.h"

#include "mga/MGA.ipp"
#include "mga/checkRunArguments.h"

#include <stdexcept>

namespace scripted {

// The bounds and bit counts are handed over as pointers into this object's vectors, so the
// Settings must outlive the arguments and leave those vectors alone meanwhile.
ozv::RunArguments Settings::arguments() const {
    ozv::RunArguments a;
    a.variableCount = variableCount;
    a.lowerBounds = lowerBounds.data();
    a.upperBounds = upperBounds.data();
    a.bitsPerVariable = bitsPerVariable.data();
    a.populationSize = populationSize;
    a.islandCount = islandCount;
    a.crossoverRate = crossoverRate;
    a.mutationRate = mutationRate;
    a.migrationRate = migrationRate;
    a.migrationInterval = migrationInterval;
    a.generationCount = generationCount;
    a.eliteSize = eliteSize;
    a.relativeTournamentSize = relativeTournamentSize;
    return a;
}

double ScriptedHost::randomNumber() {
    const long draw = draws++;
    // The failure is planned by 1-based number, the stream is asked by 0-based number. With
    // throwAtDraw 37, the call with draw 36 throws; it is counted but neither reaches the stream
    // nor enters the log.
    if (draws == throwAtDraw) throw HostFailure{draws, evaluations};
    const double value = randomStream(draw);
    if (recordCalls) calls.push_back({HostCall::Kind::RandomNumber, value, {}, {}});
    return value;
}

void ScriptedHost::evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) {
    ++evaluations;
    if (evaluations == throwAtEvaluation) throw HostFailure{draws, evaluations};
    std::vector<double> batch(designBuffer, designBuffer + static_cast<std::size_t>(count) * variableCount);
    std::vector<double> fitness = objective ? objective(batch) : std::vector<double>(static_cast<std::size_t>(count), 0.0);
    // Surplus values are accepted: only the first count of them reach the engine, though the log
    // keeps them all.
    if (fitness.size() < static_cast<std::size_t>(count))
        throw std::logic_error("the test's objective gave too few fitness values");
    std::copy(fitness.begin(), fitness.begin() + count, fitnessBuffer);
    if (recordCalls) calls.push_back({HostCall::Kind::EvaluateGeneration, 0.0, std::move(batch), std::move(fitness)});
}

namespace {

template <typename Engine>
std::vector<double> run(ScriptedHost& host, const Settings& settings) {
    const ozv::RunArguments arguments = settings.arguments();
    if (const std::string error = ozv::checkRunArguments(arguments); !error.empty())
        throw std::invalid_argument("the test's settings do not pass the engine's checks: " + error);
    // The host needs the width of a design to know how many doubles to read from the batch, so
    // this must precede the run.
    host.variableCount = settings.variableCount;
    Engine engine(&host);
    engine.setup(arguments);
    engine.createIslands();
    engine.run();
    return engine.hasBestDesign() ? engine.bestDesign : std::vector<double>{};
}

}  // namespace

std::vector<double> runEngine(ScriptedHost& host, const Settings& settings) { return run<ozv::MGA>(host, settings); }

std::vector<double> runEngineOnHostClass(ScriptedHost& host, const Settings& settings) {
    return run<ozv::BasicMGA<ScriptedHost>>(host, settings);
}

}  // namespace scripted
