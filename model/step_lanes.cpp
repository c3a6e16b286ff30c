#include "step_lanes.h"

#include "step_arithmetic.h"

namespace rsn {

namespace {

using X = StepArithmetic::Value;

// Every lane's new potential, the step's operations in its order at extended precision, stored
// as a float.
inline void LanePotentials(const NeuronModel& parameters, const StepLanes& lanes,
                           float (&nextV)[kStepLanes]) {
    const X vr(parameters.vr);
    const X vt(parameters.vt);
    const X k(parameters.k);
    const X tau(parameters.tau);
    const X capacitance(parameters.C);
    for (int lane = 0; lane < kStepLanes; ++lane) {
        const X v(lanes.v[lane]);
        X potential = v - vr;
        potential = potential * k;
        potential = potential * (v - vt);
        potential = potential - X(lanes.u[lane]);
        potential = potential + X(lanes.current[lane]);
        potential = potential * tau;
        potential = potential / capacitance;
        potential = potential + v;
        nextV[lane] = static_cast<float>(potential);
    }
}

// One Euler step of every lane in the model's general form (FormStepIn), each intermediate at
// extended precision and rounded to float where the step stores it; `reset` gathers the resets.
void FormStepSideBySide(const NeuronModel& parameters, StepLanes& lanes) {
    const X vr(parameters.vr);
    const X rate = X(parameters.tau) * X(parameters.a);
    float nextV[kStepLanes];
    LanePotentials(parameters, lanes, nextV);
    for (int lane = 0; lane < kStepLanes; ++lane) {
        const X u(lanes.u[lane]);
        X drive;
        if (parameters.recovery == Recovery::Cubic) {
            X nullcline = X(0.0F);
            if (StepArithmetic::AtLeast(nextV[lane], parameters.vb)) {
                const X above = X(nextV[lane]) - X(parameters.vb);
                X cube = above * above;
                cube = cube * above;
                nullcline = X(parameters.b) * cube;
            }
            drive = nullcline - u;
        } else {
            const float slope = parameters.recovery == Recovery::Switching &&
                                        !StepArithmetic::AtLeast(parameters.vb, nextV[lane])
                                    ? parameters.bAbove
                                    : parameters.b;
            drive = X(nextV[lane]) - vr;
            drive = drive * X(slope);
            drive = drive - u;
        }
        lanes.u[lane] = static_cast<float>(rate * drive + u);
        lanes.v[lane] = nextV[lane];
    }
    for (int lane = 0; lane < kStepLanes; ++lane) {
        const X u(lanes.u[lane]);
        const float cutoff = static_cast<float>(X(parameters.vpeak) + X(parameters.vpeakU) * u);
        if (StepArithmetic::AtLeast(lanes.v[lane], cutoff)) {
            lanes.v[lane] = static_cast<float>(X(parameters._c) + X(parameters.cU) * u);
            lanes.u[lane] = static_cast<float>(u + X(parameters.d));
            if (StepArithmetic::AtLeast(lanes.u[lane], parameters.uMax)) {
                lanes.u[lane] = parameters.uMax;
            }
            lanes.reset[lane] = true;
        }
    }
}

} // namespace

// Kept out of line, as the step is, so that no caller folds constant operands.
__attribute__((noinline)) void StepSideBySide(const NeuronModel& parameters, StepLanes& lanes) {
    if (!parameters.PlainForm()) {
        // The sample's Euler steps, all lanes side by side; reset when any of them was.
        for (bool& reset : lanes.reset) {
            reset = false;
        }
        for (int32_t step = 0; step < parameters.substeps; ++step) {
            FormStepSideBySide(parameters, lanes);
        }
        return;
    }
    // Per lane exactly the operations of the plain step in its order, each intermediate at
    // extended precision and rounded to float where the step stores it.
    const X vr(parameters.vr);
    const X b(parameters.b);
    const X rate = X(parameters.tau) * X(parameters.a);
    float nextV[kStepLanes];
    LanePotentials(parameters, lanes, nextV);
    for (int lane = 0; lane < kStepLanes; ++lane) {
        X drive = X(nextV[lane]) - vr;
        drive = drive * b;
        drive = drive - X(lanes.u[lane]);
        lanes.u[lane] = static_cast<float>(rate * drive + X(lanes.u[lane]));
        lanes.v[lane] = nextV[lane];
    }
    for (int lane = 0; lane < kStepLanes; ++lane) {
        lanes.reset[lane] = StepArithmetic::AtLeast(lanes.v[lane], parameters.vpeak);
        if (lanes.reset[lane]) {
            lanes.v[lane] = parameters._c;
            lanes.u[lane] = static_cast<float>(X(lanes.u[lane]) + X(parameters.d));
        }
    }
}

} // namespace rsn
