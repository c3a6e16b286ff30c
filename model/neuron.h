#pragma once
// One cortical or thalamic neuron in Izhikevich's simple model, advanced by forward Euler
// steps; the regular-spiking neuron by default. Parameters and state are 32-bit floats; every
// intermediate of a step is held at extended precision (64-bit significand, 15-bit exponent, as
// the x87 unit's) and rounded to float only where it is stored. The order of operations of every
// term is written down in docs/neuron-step.md.

#include <cstdint>
#include <limits>
#include <span>

namespace rsn {

// The cell classes the model has presets for (see cell.h).
enum class CellClass : uint8_t { RS, IB, CH, LTS, FS, TC, RTN };

// How the recovery variable follows the potential.
enum class Recovery : uint8_t {
    Linear,    // u' = a (b (v - vr) - u)
    Cubic,     // u' = a (U(v) - u), U = b (v - vb)^3 from vb up, 0 below
    Switching, // u' = a (b' (v - vr) - u), b' = b at or below vb, bAbove above it
};

// What one carried step did: the state it started from and whether the neuron was reset.
struct StepOutcome {
    float fromV;
    float fromU;
    bool reset;
};

// What one step of a run of steps left: the state after it and whether the neuron was reset.
struct StepResult {
    float v;
    float u;
    bool reset;
};

struct NeuronModel {
    float v = 0;     // mV, initial membrane potential
    float u = 0;     // pA, initial recovery value
    float C = 0;     // pF, membrane capacitance
    float vr = 0;    // mV, resting potential
    float vt = 0;    // mV, instantaneous threshold potential
    float k = 0;     // pA/mV^2, gain of the quadratic term
    float a = 0;     // 1/ms, rate constant of the recovery variable
    float b = 0;     // pA/mV, sensitivity of the recovery variable to the potential
    float _c = 0;    // mV, potential after a spike
    float d = 0;     // pA, increment of the recovery variable at a spike
    float vpeak = 0; // mV, spike cut-off
    float tau = 0;   // ms, Euler time step
    float I_ = 0;    // pA, input current

    // The forms some cell classes need; the defaults give the regular-spiking step.
    float vpeakU = 0;                                    // mV/pA: cut-off = vpeak + vpeakU u
    float cU = 0;                                        // mV/pA: reset to _c + cU u
    float uMax = std::numeric_limits<float>::infinity(); // pA, cap on u after a reset
    Recovery recovery = Recovery::Linear;                //
    float vb = 0;                                        // mV, the cubic's foot or b's switch
    float bAbove = 0;                                    // nS, b above vb (Switching)
    int32_t substeps = 1;                                // Euler steps of tau per 1 ms sample
    CellClass cell = CellClass::RS;                      // the preset the parameters came from

    float NextV = 0; // mV, potential after the latest step
    float NextU = 0; // pA, recovery value after the latest step
    float LastV = 0; // mV, potential before the next step
    float LastU = 0; // pA, recovery value before the next step

    // The regular-spiking parameter set, I_ = 0 and the resting state (-60, 0), in that order.
    void Initialise();

    // A model after Initialise(), with the given current and the state (v, u) before its first
    // step: the one way a run's start state is made.
    static NeuronModel StartingAt(float current, float v, float u);
    // The same with the parameters (and form) of `parameters`.
    static NeuronModel StartingAt(const NeuronModel& parameters, float current, float v, float u);

    // The parameters and form of `other`; state and current stay.
    void TakeParameters(const NeuronModel& other);

    // The regular-spiking step's form: linear recovery, a fixed cut-off and reset, no cap, one
    // Euler step per sample.
    bool PlainForm() const {
        return recovery == Recovery::Linear && vpeakU == 0 && cU == 0 &&
               uMax == std::numeric_limits<float>::infinity() && substeps == 1;
    }

    // Puts the neuron at (v, u): the next step starts from there.
    void PlaceState(float v, float u) {
        LastV = v;
        LastU = u;
    }

    // One step (one 1 ms sample: `substeps` Euler steps of tau) from (LastV, LastU) with I_,
    // carried on: NextV and NextU get the new state and
    // LastV and LastU follow them. A fault leaves its flag set (see fpu.h), for callers that
    // check a whole batch at once.
    StepOutcome Step() {
        const StepOutcome outcome{LastV, LastU, Advance(LastV, LastU, I_, NextV, NextU)};
        LastU = NextU;
        LastV = NextV;
        return outcome;
    }

    // results.size() carried steps in one call, as many calls of Step() would take them: step i's
    // NextV, NextU and reset go to results[i], and the model ends as after the last of them. The
    // step runs inlined in one loop, without a call or a carry through the fields per step.
    // Faults leave their flags set, as Step()'s do.
    void StepRun(std::span<StepResult> results);

    // Up to `steps` carried steps, as StepRun takes them, that note only which of them reset the
    // neuron: the number of each such step (1 for the first step taken) goes to resetSteps, and
    // the run stops early, after a resetting step, once resetSteps is full. Returns how many steps
    // were taken and how many resets noted; the model ends as after the last step taken. For
    // callers that need the resets alone, at the speed of the plainest loop of the step. Faults
    // leave their flags set, as Step()'s do.
    struct NotedResets {
        uint64_t taken;
        size_t resets;
    };
    NotedResets StepNotingResets(uint64_t steps, std::span<uint64_t> resetSteps);

    // The same step with its own fault check: the flags are cleared first, and a fault throws
    // the model's error after NextV and NextU are written but before anything is carried.
    StepOutcome CheckedStep();
    // The same without throwing: false for a fault, whose flags stay set (RaiseOnFpuFault()
    // throws its error), with nothing carried.
    bool StepUnlessFault(StepOutcome& outcome);

    // One Euler step from (v, u). The current that enters the formula is the field I_, read at
    // the moment of the call; callers pass I_ as I. Performs no checks: a floating-point fault
    // leaves its flag set for the caller to test (see fpu.h).
    void NeuronStep(float v, float u, float I, float& NextV, float& NextU) {
        Advance(v, u, I, NextV, NextU);
    }

    // The same step, telling whether it reached the cut-off (in any of its Euler steps) and was
    // reset.
    bool Advance(float v, float u, float I, float& NextV, float& NextU);
};

} // namespace rsn
