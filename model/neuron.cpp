#include "neuron.h"

#include "fpu.h"
#include "neuron_step.h"
#include "step_arithmetic.h"

namespace rsn {

void NeuronModel::Initialise() {
    C = 100;
    vr = -60;
    vt = -40;
    k = 0.7F;
    a = 0.03F;
    b = -2;
    _c = -50;
    d = 100;
    vpeak = 35;
    tau = 1;
    I_ = 0;
    v = vr;
    u = 0;
    LastV = v;
    LastU = u;
}

NeuronModel NeuronModel::StartingAt(float current, float v, float u) {
    NeuronModel model;
    model.Initialise();
    model.I_ = current;
    model.PlaceState(v, u);
    return model;
}

StepOutcome NeuronModel::CheckedStep() {
    ClearFpuFlags();
    const StepOutcome outcome{LastV, LastU, Advance(LastV, LastU, I_, NextV, NextU)};
    RaiseOnFpuFault();
    LastU = NextU;
    LastV = NextV;
    return outcome;
}

// Kept out of line, as Advance is, for the same reason.
__attribute__((noinline)) void NeuronModel::StepRun(std::span<StepResult> results) {
    if (results.empty()) {
        return;
    }
    // A copy of the parameters that no store of a result can touch, so that they stay in
    // registers across the loop.
    const NeuronModel parameters = *this;
    float v = LastV;
    float u = LastU;
    for (StepResult& result : results) {
        float nextV = 0;
        float nextU = 0;
        result.reset = AdvanceIn<StepArithmetic>(parameters, v, u, nextV, nextU);
        result.v = nextV;
        result.u = nextU;
        v = nextV;
        u = nextU;
    }
    NextV = v;
    NextU = u;
    LastV = v;
    LastU = u;
}

// Kept out of line so that no caller can fold constant operands at compile time, which would
// lose the flags a fault raises at run time.
__attribute__((noinline)) bool NeuronModel::Advance(float v, float u, [[maybe_unused]] float I,
                                                    float& NextV, float& NextU) {
    return AdvanceIn<StepArithmetic>(*this, v, u, NextV, NextU);
}

} // namespace rsn
