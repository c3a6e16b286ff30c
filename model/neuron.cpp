#include "neuron.h"

#include "fpu.h"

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
    using X = long double;

    // Potential: ((v - vr) * k * (v - vt) - u + I) * tau / C + v, left to right.
    X potential = X(v) - X(vr);
    potential = potential * X(k);
    potential = potential * (X(v) - X(vt));
    potential = potential - X(u);
    potential = potential + X(I_);
    potential = potential * X(tau);
    potential = potential / X(C);
    potential = potential + X(v);
    NextV = static_cast<float>(potential);

    // Recovery, from the stored (rounded) new potential.
    const X rate = X(tau) * X(a);
    X drive = X(NextV) - X(vr);
    drive = drive * X(b);
    drive = drive - X(u);
    NextU = static_cast<float>(rate * drive + X(u));

    if (NextV >= vpeak) {
        NextV = _c;
        NextU = static_cast<float>(X(NextU) + X(d));
        return true;
    }
    return false;
}

} // namespace rsn
