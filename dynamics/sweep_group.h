#pragma once
// One group of the slider's runs: up to kStepLanes neurons from rest, side by side, each at its
// position's current, recording what the f-I sweep keeps (every reset's step) and what the
// spiking regime keeps (the band of v and u at each reset after the transient), or both from the
// same steps: the two views run the same neurons from the same state for the same steps.

#include "dynamics/bifurcation.h"
#include "dynamics/fi_sweep.h"
#include "model/neuron.h"
#include "model/slider_scale.h"

#include <cstdint>
#include <vector>

namespace rsn::dynamics {

// Counts a reset at `step` (from 1) into the point.
void RecordReset(FiPoint& point, uint64_t step);

// The f-I points and the spiking samples of a scale's positions, before any run.
std::vector<FiPoint> UnrunPoints(const SliderScale& scale);
std::vector<SpikingSample> UnrunSamples(const SliderScale& scale);

// Runs `count` (at most kStepLanes) neurons with the parameters of `rest` from (rest.LastV,
// rest.LastU) for `steps` steps, the lane's current taken from its point or sample, and fills in
// `points` and `samples` from `first` on; either may be empty, not both. The flags are cleared
// first and each record's `faulted` says whether the group's runs flagged a fault.
void RunSweepGroup(const NeuronModel& rest, int first, int count, uint64_t steps,
                   std::vector<FiPoint>& points, std::vector<SpikingSample>& samples);

} // namespace rsn::dynamics
