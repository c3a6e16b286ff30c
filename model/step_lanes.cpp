#include "step_lanes.h"

#include "step_arithmetic.h"

#include <type_traits>

namespace rsn {

namespace {

// Every lane's new potential, the step's operations in its order at x87 extended precision,
// stored as a float.
inline void LanePotentials(const NeuronModel& parameters, const StepLanes& lanes,
                           float (&nextV)[kStepLanes]) {
    using X = long double;
    const X vr = parameters.vr;
    const X vt = parameters.vt;
    for (int lane = 0; lane < kStepLanes; ++lane) {
        const X v = lanes.v[lane];
        X potential = v - vr;
        potential = potential * X(parameters.k);
        potential = potential * (v - vt);
        potential = potential - X(lanes.u[lane]);
        potential = potential + X(lanes.current[lane]);
        potential = potential * X(parameters.tau);
        potential = potential / X(parameters.C);
        potential = potential + v;
        nextV[lane] = static_cast<float>(potential);
    }
}

// One Euler step of every lane in the model's general form (FormStepIn), each intermediate at x87
// extended precision and rounded to float where the step stores it; `reset` gathers the resets.
void FormStepSideBySide(const NeuronModel& parameters, StepLanes& lanes) {
    using X = long double;
    const X vr = parameters.vr;
    const X rate = X(parameters.tau) * X(parameters.a);
    float nextV[kStepLanes];
    LanePotentials(parameters, lanes, nextV);
    for (int lane = 0; lane < kStepLanes; ++lane) {
        const X u = lanes.u[lane];
        X drive;
        if (parameters.recovery == Recovery::Cubic) {
            X nullcline = X(0.0F);
            if (nextV[lane] >= parameters.vb) {
                const X above = X(nextV[lane]) - X(parameters.vb);
                X cube = above * above;
                cube = cube * above;
                nullcline = X(parameters.b) * cube;
            }
            drive = nullcline - u;
        } else {
            const float slope =
                parameters.recovery == Recovery::Switching && !(parameters.vb >= nextV[lane])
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
        const X u = lanes.u[lane];
        const float cutoff = static_cast<float>(X(parameters.vpeak) + X(parameters.vpeakU) * u);
        if (lanes.v[lane] >= cutoff) {
            lanes.v[lane] = static_cast<float>(X(parameters._c) + X(parameters.cU) * u);
            lanes.u[lane] = static_cast<float>(u + X(parameters.d));
            if (lanes.u[lane] >= parameters.uMax) {
                lanes.u[lane] = parameters.uMax;
            }
            lanes.reset[lane] = true;
        }
    }
}

} // namespace

// Kept out of line, as the step is, so that no caller folds constant operands.
__attribute__((noinline)) void StepSideBySide(const NeuronModel& parameters, StepLanes& lanes) {
    if (std::is_same_v<StepArithmetic::Value, long double> && !parameters.PlainForm()) {
        // The sample's Euler steps, all lanes side by side; reset when any of them was.
        for (bool& reset : lanes.reset) {
            reset = false;
        }
        for (int32_t step = 0; step < parameters.substeps; ++step) {
            FormStepSideBySide(parameters, lanes);
        }
    } else if (!std::is_same_v<StepArithmetic::Value, long double>) {
        // Each lane alone, through the model's own step.
        NeuronModel model = parameters;
        for (int lane = 0; lane < kStepLanes; ++lane) {
            model.I_ = lanes.current[lane];
            model.PlaceState(lanes.v[lane], lanes.u[lane]);
            lanes.reset[lane] = model.Step().reset;
            lanes.v[lane] = model.LastV;
            lanes.u[lane] = model.LastU;
        }
    } else {
        // Per lane exactly the operations of the step in its order, each intermediate at x87
        // extended precision and rounded to float where the step stores it.
        using X = long double;
        const X vr = parameters.vr;
        const X rate = X(parameters.tau) * X(parameters.a);
        float nextV[kStepLanes];
        LanePotentials(parameters, lanes, nextV);
        for (int lane = 0; lane < kStepLanes; ++lane) {
            X drive = X(nextV[lane]) - vr;
            drive = drive * X(parameters.b);
            drive = drive - X(lanes.u[lane]);
            lanes.u[lane] = static_cast<float>(rate * drive + X(lanes.u[lane]));
            lanes.v[lane] = nextV[lane];
        }
        for (int lane = 0; lane < kStepLanes; ++lane) {
            lanes.reset[lane] = lanes.v[lane] >= parameters.vpeak;
            if (lanes.reset[lane]) {
                lanes.v[lane] = parameters._c;
                lanes.u[lane] = static_cast<float>(X(lanes.u[lane]) + X(parameters.d));
            }
        }
    }
}

} // namespace rsn
