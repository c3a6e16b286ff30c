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

// Kept out of line so that no caller can fold constant operands at compile time, which would
// lose the flags a fault raises at run time.
__attribute__((noinline)) bool NeuronModel::Advance(float v, float u, [[maybe_unused]] float I,
                                                    float& NextV, float& NextU) {
    return AdvanceIn<StepArithmetic>(*this, v, u, NextV, NextU);
}

} // namespace rsn
