#pragma once
// The headless runs: trajectory CSV, summary and f-I sweep. Each throws the model's
// floating-point error after writing the output of the steps before the faulting one.

#include "dynamics/fi_sweep.h"
#include "options.h"
#include "record/float_text.h"
#include "record/run_record.h"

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

// The run the options describe: their neuron from (v0, u0) with one current for `steps` steps.
RunRecord OptionsRun(const Options& options);

// The f-I points of a neuron at every slider position of its class, each run from rest (vr, 0)
// for `steps` steps, as the f-I window sweeps it (the regular-spiking neuron's own sweep when it is
// unchanged). A run with a floating-point fault is marked faulted.
std::vector<dynamics::FiPoint> FiSweepOf(const NeuronModel& neuron, uint64_t steps);

// Writes "step,I,v,u" and one line per step of the run to out.
void WriteTrajectory(const RunRecord& run, std::FILE* out);

RunSummary Summarise(const RunRecord& run);
void WriteSummary(const RunRecord& run, const RunSummary& summary, std::FILE* out);

// position,step,I,v,u: the trajectory of every slider position in turn, each from the options'
// start state, on the slider range of the neuron's class. One process for what would otherwise take
// 1001 (slow under an emulator).
void WriteEveryPosition(const Options& options, std::FILE* out);

// position,I,resets,first_reset,rate_hz for every slider position, each run from rest.
void WriteFiSweep(const Options& options, std::FILE* out);

using rsn::FloatText;

} // namespace rsn::cli
