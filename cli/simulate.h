#pragma once
// The headless runs: trajectory CSV, summary and f-I sweep. Each throws the model's
// floating-point error after writing the output of the steps before the faulting one.

#include "options.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rsn::cli {

struct RunSummary {
    uint64_t steps = 0;
    std::vector<uint64_t> resetSteps; // step numbers (from 1) at which the model was reset

    double MeanIntervalMs() const; // NaN with fewer than two resets
    double RateHz() const;         // resets per second of simulated time
};

// Writes "step,I,v,u" and one line per step to out.
void WriteTrajectory(const Options& options, std::FILE* out);

RunSummary Summarise(const Options& options);
void WriteSummary(const Options& options, const RunSummary& summary, std::FILE* out);

// position,step,I,v,u: the trajectory of every slider position in turn, each from the options'
// start state. One process for what would otherwise take 1001 (slow under an emulator).
void WriteEveryPosition(const Options& options, std::FILE* out);

// position,I,resets,first_reset,rate_hz for every slider position, each run from rest.
void WriteFiSweep(const Options& options, std::FILE* out);

// The shortest text that reads back as the same float.
std::string FloatText(float value);

} // namespace rsn::cli
