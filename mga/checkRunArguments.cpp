/*
 * Tests the arguments one after another and returns the message of the first test that fails, or
 * an empty string. The order matters, because later tests calculate with values that earlier ones
 * have bounded. Products and sums are formed with overflow detection, and fractions of the
 * population are truncated to whole counts before they are judged.
 */
#include "mga/checkRunArguments.h"

#include "mga/javaText.h"

#include <cmath>
#include <optional>

namespace ozv {
namespace {

std::string number(int value) { return std::to_string(value); }

std::string atLeast(const char* name, int minimum, int value) {
    return std::string(name) + " must be at least " + number(minimum) + ", got " + number(value);
}

// The int that truncating this double toward zero gives, if there is one.
std::optional<int> truncatedToInt(double value) {
    // The bounds are exclusive because truncation comes after them: -2147483648.9 still gives the
    // smallest int. NaN fails both comparisons, so the negated test rejects it as well.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> product(int a, int b) {
    int result;
    if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
    return result;
}

}  // namespace

std::string checkRunArguments(const RunArguments& a) {
    if (a.variableCount < 0) return atLeast("variableCount", 0, a.variableCount);

    int chromosomeLength = 0;
    for (int i = 0; i < a.variableCount; ++i) {
        const int width = a.bitsPerVariable[i];
        if (width < 0 || width > 32)
            return "bitsPerVariable[" + number(i) + "] must be in 0..32, got " + number(width);
        // Widths are added up as the loop goes, so the message names the first variable at which
        // the total no longer fits.
        if (__builtin_add_overflow(chromosomeLength, width, &chromosomeLength))
            return "the sum of bitsPerVariable overflows a 32-bit int at bitsPerVariable[" + number(i) + "]";
    }

    if (a.populationSize < 1) return atLeast("populationSize", 1, a.populationSize);
    if (a.islandCount < 1) return atLeast("islandCount", 1, a.islandCount);
    if (a.generationCount < 1) return atLeast("generationCount", 1, a.generationCount);
    // An interval of 0 passes when there is a single generation; a negative interval passes in
    // either case.
    if (a.migrationInterval == 0 && a.generationCount >= 2)
        return "migrationInterval must not be 0 when generationCount is 2 or more, got generationCount " +
               number(a.generationCount);
    if (a.eliteSize < 0) return atLeast("eliteSize", 0, a.eliteSize);

    // The int is converted to double before multiplying, so this cannot overflow an int: 50
    // individuals at 0.05 give 2.5 entrants, truncated to 2.
    const double entrants = a.populationSize * a.relativeTournamentSize;
    const auto tournamentSize = truncatedToInt(entrants);
    if (!tournamentSize)
        return "relativeTournamentSize " + javaDouble(a.relativeTournamentSize) + " times populationSize " +
               number(a.populationSize) + " gives no tournament size (" + javaDouble(entrants) + ")";
    if (*tournamentSize < 0)
        return "relativeTournamentSize " + javaDouble(a.relativeTournamentSize) + " gives a tournament size of " +
               number(*tournamentSize) + "; it must be at least 1";

    const double emigrants = a.populationSize * a.migrationRate;
    const auto migrantCount = truncatedToInt(emigrants);
    // The truncated count is judged, not the rate: for 10 individuals a rate of 0.25 gives 2
    // migrants, and 1.05 gives 10.5, truncated to 10, which still passes.
    if (!migrantCount || *migrantCount < 0 || *migrantCount > a.populationSize)
        return "migrationRate " + javaDouble(a.migrationRate) + " gives " + javaDouble(emigrants) +
               " migrants of populationSize " + number(a.populationSize) + "; it must give 0.." +
               number(a.populationSize);

    const auto designsPerGeneration = product(a.populationSize, a.islandCount);
    if (!designsPerGeneration)
        return "populationSize " + number(a.populationSize) + " times islandCount " + number(a.islandCount) +
               " overflows a 32-bit int";
    // The product of population and islands is known to fit by now, so one more checked
    // multiplication covers all three factors.
    if (!product(a.variableCount, *designsPerGeneration))
        return "variableCount " + number(a.variableCount) + " times populationSize " + number(a.populationSize) +
               " times islandCount " + number(a.islandCount) + " overflows a 32-bit int";

    // The selection pool holds the population and the archive copies together.
    const int eliteSize = a.eliteSize > a.populationSize / 2 ? a.populationSize / 2 : a.eliteSize;
    // With the elite capped at half the population, only a very large population can fail here:
    // 2000000000 individuals with an elite of 1000000000 exceed 2147483647.
    int poolSize;
    if (__builtin_add_overflow(a.populationSize, eliteSize, &poolSize))
        return "populationSize " + number(a.populationSize) + " plus eliteSize " + number(eliteSize) +
               " overflows a 32-bit int";
    return {};
}

}  // namespace ozv
