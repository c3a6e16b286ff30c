#pragma once
// The Euler step written once for either arithmetic of extended.h: the same operations in the
// same order, rounded to float at the same stores. docs/neuron-step.md writes each term down.

#include "model/neuron.h"

namespace rsn {

// The new potential, as every form computes it and stores it:
// ((v - vr) * k * (v - vt) - u + I) * tau / C + v, left to right.
template <typename Arithmetic> float PotentialIn(const NeuronModel& m, float v, float u) {
    using X = typename Arithmetic::Value;
    X potential = X(v) - X(m.vr);
    potential = potential * X(m.k);
    potential = potential * (X(v) - X(m.vt));
    potential = potential - X(u);
    potential = potential + X(m.I_);
    potential = potential * X(m.tau);
    potential = potential / X(m.C);
    potential = potential + X(v);
    return static_cast<float>(potential);
}

// The regular-spiking step: one Euler step of the plain form (linear recovery, fixed cut-off
// and reset). Tells whether the neuron reached vpeak and was reset.
template <typename Arithmetic>
bool PlainStepIn(const NeuronModel& m, float v, float u, float& NextV, float& NextU) {
    using X = typename Arithmetic::Value;

    NextV = PotentialIn<Arithmetic>(m, v, u);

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

// One Euler step of any form: the plain step's potential, the form's recovery from the stored
// new potential, then the cut-off and the reset from the stored new recovery value.
template <typename Arithmetic>
bool FormStepIn(const NeuronModel& m, float v, float u, float& NextV, float& NextU) {
    using X = typename Arithmetic::Value;

    NextV = PotentialIn<Arithmetic>(m, v, u);

    const X rate = X(m.tau) * X(m.a);
    X drive;
    if (m.recovery == Recovery::Cubic) {
        // U(v) - u, with U = b (v - vb)^3 from vb up and 0 below it.
        X nullcline = X(0.0F);
        if (Arithmetic::AtLeast(NextV, m.vb)) {
            const X above = X(NextV) - X(m.vb);
            X cube = above * above;
            cube = cube * above;
            nullcline = X(m.b) * cube;
        }
        drive = nullcline - X(u);
    } else {
        // b (v - vr) - u, with b switched by the new potential where the form says so.
        const float slope =
            m.recovery == Recovery::Switching && !Arithmetic::AtLeast(m.vb, NextV) ? m.bAbove : m.b;
        drive = X(NextV) - X(m.vr);
        drive = drive * X(slope);
        drive = drive - X(u);
    }
    NextU = static_cast<float>(rate * drive + X(u));

    // The cut-off and the reset potential from the new u, each stored as a float.
    const float cutoff = static_cast<float>(X(m.vpeak) + X(m.vpeakU) * X(NextU));
    if (Arithmetic::AtLeast(NextV, cutoff)) {
        NextV = static_cast<float>(X(m._c) + X(m.cU) * X(NextU));
        NextU = static_cast<float>(X(NextU) + X(m.d));
        if (Arithmetic::AtLeast(NextU, m.uMax)) {
            NextU = m.uMax;
        }
        return true;
    }
    return false;
}

// One 1 ms sample: `substeps` Euler steps of tau with the same current, reset when any of them
// was. The plain form with one step per sample is the regular-spiking step itself.
template <typename Arithmetic>
bool AdvanceIn(const NeuronModel& m, float v, float u, float& NextV, float& NextU) {
    if (m.PlainForm()) {
        return PlainStepIn<Arithmetic>(m, v, u, NextV, NextU);
    }
    bool reset = false;
    for (int32_t step = 0; step < m.substeps; ++step) {
        reset = FormStepIn<Arithmetic>(m, v, u, NextV, NextU) || reset;
        v = NextV;
        u = NextU;
    }
    return reset;
}

} // namespace rsn
