#pragma once
// The f-I sweep: one run of a neuron (its parameters and form) from its rest (vr, 0) at the
// current of every slider position, each with the
// model's exact step, recording when it spiked. The fast sweep steps several independent
// neurons side by side (so that the latencies of their long double chains overlap) on every
// core, and gives results bit-identical to the plain loop that steps one neuron after another.

#include "model/neuron.h"
#include "model/slider_scale.h"
#include "model/step_lanes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace rsn::dynamics {

struct FiPoint {
    int32_t position = 0;
    float current = 0; // pA
    uint64_t resets = 0;
    uint64_t firstReset = 0;    // step (from 1) of the first reset; 0 when none
    uint64_t secondReset = 0;   // of the second; 0 when fewer
    uint64_t previousReset = 0; // of the one before the last; 0 when fewer than two
    uint64_t lastReset = 0;     // of the last; 0 when none
    bool faulted = false;       // a floating-point fault was flagged during the run

    // 1000 / first interval (ms), from the first two spikes; 0 with fewer than two.
    double InitialRateHz(double stepMs = 1) const;
    // 1000 / last interval (ms), from the last two spikes; 0 with fewer than two.
    double AdaptedRateHz(double stepMs = 1) const;

    bool operator==(const FiPoint&) const = default;
};

constexpr uint64_t kFiSweepSteps = 3000;

// One neuron after the other, each with NeuronModel::Step(): the reference.
std::vector<FiPoint> SweepPlain(const NeuronModel& neuron, const SliderScale& scale,
                                uint64_t steps);
// The same for the regular-spiking neuron.
std::vector<FiPoint> SweepPlain(const SliderScale& scale, uint64_t steps);

struct SweepControl {
    unsigned threads = 0;                      // 0: one per core the process may run on
    const std::atomic<bool>* cancel = nullptr; // stops between groups of neurons when set
    std::atomic<int>* done = nullptr;          // counts the positions finished
    // The same, as calls from the sweep's threads (for a caller with its own progress channel).
    std::function<bool()> cancelled{};   // polled between groups; true stops the sweep
    std::function<void(int)> finished{}; // told how many positions a group has just finished
    // Only the groups of kStepLanes items whose number is `share` modulo `shares` are run, the
    // others left as they were: independent workers (the page's, which share no memory) each
    // run a share and put the results together, item i coming from ShareOf(i, shares).
    int share = 0;
    int shares = 1;
};

// The share of a sweep that runs item `index`: groups of kStepLanes, dealt out in turn.
constexpr int ShareOf(int index, int shares) {
    return shares <= 1 ? 0 : (index / kStepLanes) % shares;
}

// The same results as SweepPlain, fast. When cancelled, the positions not reached stay as
// default-constructed points.
std::vector<FiPoint> Sweep(const NeuronModel& neuron, const SliderScale& scale, uint64_t steps,
                           const SweepControl& control = {});
// The same for the regular-spiking neuron.
std::vector<FiPoint> Sweep(const SliderScale& scale, uint64_t steps,
                           const SweepControl& control = {});

// Runs work(first, count) for groups of at most kStepLanes of `total` items on every core the
// process may run on (or control.threads), each thread with the model's floating-point set-up;
// stops between groups when cancelled, and counts the finished items as control asks.
void RunInGroups(int total, const SweepControl& control,
                 const std::function<void(int first, int count)>& work);

// The lowest current whose run spiked at all; NaN when none did.
double LowestFiringCurrent(const std::vector<FiPoint>& points);

} // namespace rsn::dynamics
