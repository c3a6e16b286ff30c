#pragma once
// Independent neurons that share their parameters, stepped side by side so that the latency of
// one neuron's step overlaps the others'. Each lane's state after a step is bit-identical to what
// NeuronModel::Step() gives that neuron alone, on whichever arithmetic the step runs.

#include "model/neuron.h"

namespace rsn {

inline constexpr int kStepLanes = 8;

struct StepLanes {
    float v[kStepLanes];       // mV, the state before the step, then after it
    float u[kStepLanes];       // pA
    float current[kStepLanes]; // pA, each lane's I_
    bool reset[kStepLanes];    // the lane's neuron was reset by this step
};

// One step of every lane, with the parameters of `parameters`. Faults leave their flags set, as
// Step() does.
void StepSideBySide(const NeuronModel& parameters, StepLanes& lanes);

} // namespace rsn
