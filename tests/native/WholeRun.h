#pragma once

// The whole run that the run tests share: settings with every step of a generation at work
// and a fitness function peaked inside their bounds.

#include "Settings.h"

#include <vector>

namespace scripted {

// Larger is better, peaked inside the bounds of the default settings.
inline double peak(const double* design) {
    return -(design[0] - 2.2) * (design[0] - 2.2) - (design[1] - 1.1) * (design[1] - 1.1);
}

inline std::vector<double> peakOfEach(const std::vector<double>& batch) {
    std::vector<double> fitness;
    for (std::size_t k = 0; k + 1 < batch.size(); k += 2) fitness.push_back(peak(&batch[k]));
    return fitness;
}

inline Settings fullRun() {
    Settings settings;
    settings.populationSize = 6;
    settings.islandCount = 3;
    settings.crossoverRate = 0.8;
    settings.mutationRate = 0.05;
    settings.migrationRate = 0.34;  // 2 migrants
    settings.migrationInterval = 2;
    settings.generationCount = 7;
    settings.eliteSize = 2;
    settings.relativeTournamentSize = 0.34;  // 2 entrants
    return settings;
}

}  // namespace scripted
