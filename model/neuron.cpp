#include "neuron.h"

#include "fpu.h"
#include "neuron_step.h"
#include "step_arithmetic.h"

#include <limits>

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
    vpeakU = 0;
    cU = 0;
    uMax = std::numeric_limits<float>::infinity();
    recovery = Recovery::Linear;
    vb = 0;
    bAbove = 0;
    substeps = 1;
    cell = CellClass::RS;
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

NeuronModel NeuronModel::StartingAt(const NeuronModel& parameters, float current, float v,
                                    float u) {
    NeuronModel model;
    model.TakeParameters(parameters);
    model.I_ = current;
    model.PlaceState(v, u);
    return model;
}

void NeuronModel::TakeParameters(const NeuronModel& other) {
    C = other.C;
    vr = other.vr;
    vt = other.vt;
    k = other.k;
    a = other.a;
    b = other.b;
    _c = other._c;
    d = other.d;
    vpeak = other.vpeak;
    tau = other.tau;
    vpeakU = other.vpeakU;
    cU = other.cU;
    uMax = other.uMax;
    recovery = other.recovery;
    vb = other.vb;
    bAbove = other.bAbove;
    substeps = other.substeps;
    cell = other.cell;
}

StepOutcome NeuronModel::CheckedStep() {
    StepOutcome outcome{};
    if (!StepUnlessFault(outcome)) {
        RaiseOnFpuFault();
    }
    return outcome;
}

bool NeuronModel::StepUnlessFault(StepOutcome& outcome) {
    ClearFpuFlags();
    outcome = {LastV, LastU, Advance(LastV, LastU, I_, NextV, NextU)};
    if (FpuFaultPending()) {
        return false;
    }
    LastU = NextU;
    LastV = NextV;
    return true;
}

namespace {

// The steps of StepRun with the sample step `advance`, inlined into the loop.
template <bool (*advance)(const NeuronModel&, float, float, float&, float&)>
void StepRunWith(NeuronModel& model, std::span<StepResult> results) {
    // A copy of the parameters that no store of a result can touch, so that they stay in
    // registers across the loop.
    const NeuronModel parameters = model;
    float v = model.LastV;
    float u = model.LastU;
    for (StepResult& result : results) {
        float nextV = 0;
        float nextU = 0;
        result.reset = advance(parameters, v, u, nextV, nextU);
        result.v = nextV;
        result.u = nextU;
        v = nextV;
        u = nextU;
    }
    model.NextV = v;
    model.NextU = u;
    model.LastV = v;
    model.LastU = u;
}

// The steps of StepNotingResets with the sample step `advance`, inlined into the loop.
template <bool (*advance)(const NeuronModel&, float, float, float&, float&)>
NeuronModel::NotedResets StepNotingResetsWith(NeuronModel& model, uint64_t steps,
                                              std::span<uint64_t> resetSteps) {
    const NeuronModel parameters = model;
    float v = model.LastV;
    float u = model.LastU;
    uint64_t taken = 0;
    size_t resets = 0;
    while (taken < steps) {
        float nextV = 0;
        float nextU = 0;
        const bool reset = advance(parameters, v, u, nextV, nextU);
        v = nextV;
        u = nextU;
        ++taken;
        if (reset) {
            resetSteps[resets++] = taken;
            if (resets == resetSteps.size()) {
                break;
            }
        }
    }
    model.NextV = v;
    model.NextU = u;
    model.LastV = v;
    model.LastU = u;
    return {taken, resets};
}

} // namespace

// Kept out of line, as Advance is, for the same reason.
__attribute__((noinline)) NeuronModel::NotedResets
NeuronModel::StepNotingResets(uint64_t steps, std::span<uint64_t> resetSteps) {
    if (steps == 0 || resetSteps.empty()) {
        return {0, 0};
    }
    if (PlainForm()) {
        return StepNotingResetsWith<PlainStepIn<StepArithmetic>>(*this, steps, resetSteps);
    }
    return StepNotingResetsWith<AdvanceIn<StepArithmetic>>(*this, steps, resetSteps);
}

// Kept out of line, as Advance is, for the same reason.
__attribute__((noinline)) void NeuronModel::StepRun(std::span<StepResult> results) {
    if (results.empty()) {
        return;
    }
    if (PlainForm()) {
        StepRunWith<PlainStepIn<StepArithmetic>>(*this, results);
    } else {
        StepRunWith<AdvanceIn<StepArithmetic>>(*this, results);
    }
}

// Kept out of line so that no caller can fold constant operands at compile time, which would
// lose the flags a fault raises at run time.
__attribute__((noinline)) bool NeuronModel::Advance(float v, float u, [[maybe_unused]] float I,
                                                    float& NextV, float& NextU) {
    return AdvanceIn<StepArithmetic>(*this, v, u, NextV, NextU);
}

} // namespace rsn
