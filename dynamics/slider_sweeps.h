#pragma once
// The f-I sweep and the bifurcation diagram of one neuron from one set of runs. Both run every
// slider position's neuron from rest (vr, 0) for the same number of steps, so one pass of the
// runs gives what the two views show, bit for bit what each computes alone, at the cost of one.

#include "dynamics/bifurcation.h"
#include "dynamics/fi_sweep.h"
#include "model/neuron.h"
#include "model/slider_scale.h"

#include <vector>

namespace rsn::dynamics {

static_assert(kFiSweepSteps == kBifurcationSteps, "the two views run the same steps");

struct SliderSweeps {
    std::vector<FiPoint> fi;        // as Sweep(neuron, scale, kFiSweepSteps) gives it
    BifurcationDiagram bifurcation; // as ComputeBifurcation(neuron, scale) gives it
};

// Cancellable between groups as the f-I sweep; when cancelled, the positions not reached stay
// unrun in both.
SliderSweeps ComputeSliderSweeps(const NeuronModel& neuron, const SliderScale& scale,
                                 const SweepControl& control = {});

} // namespace rsn::dynamics
