#pragma once
// The Euler step written once for either arithmetic of extended.h: the same operations in the
// same order, rounded to float at the same stores.

#include "model/extended.h"
#include "model/neuron.h"

namespace rsn {

template <typename Arithmetic>
bool AdvanceIn(const NeuronModel& m, float v, float u, float& NextV, float& NextU) {
    using X = typename Arithmetic::Value;

    // Potential: ((v - vr) * k * (v - vt) - u + I) * tau / C + v, left to right.
    X potential = X(v) - X(m.vr);
    potential = potential * X(m.k);
    potential = potential * (X(v) - X(m.vt));
    potential = potential - X(u);
    potential = potential + X(m.I_);
    potential = potential * X(m.tau);
    potential = potential / X(m.C);
    potential = potential + X(v);
    NextV = static_cast<float>(potential);

    // Recovery, from the stored (rounded) new potential.
    const X rate = X(m.tau) * X(m.a);
    X drive = X(NextV) - X(m.vr);
    drive = drive * X(m.b);
    drive = drive - X(u);
    NextU = static_cast<float>(rate * drive + X(u));

    if (Arithmetic::AtLeast(NextV, m.vpeak)) {
        NextV = m._c;
        NextU = static_cast<float>(X(NextU) + X(m.d));
        return true;
    }
    return false;
}

} // namespace rsn
