/*
 * Builds a Python script as text: fixed blocks joined with lines generated from the neuron and the
 * run. The fixed blocks read names that the generated lines define, so the order in which
 * BrianScript appends them matters: helpers, parameters, run lists, set-up, step code, then the
 * sample. Every float passes through PythonFloat, which keeps its bits across Python's double.
 * BrianExportRefusal is to be asked first, since a change of neuron has no place in the script.
 */
#include "brian_script.h"

#include "model/cell.h"
#include "model/compat.h"
#include "record/float_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

namespace rsn {

namespace {

// A float as Python text that f32() in the script turns back into the same float. Python reads
// a literal as a double first: where the float's shortest text would reach another float through
// that double, the double's own text (the float exactly) is written instead.
std::string PythonFloat(float value) {
    // Python has no literal for NaN or the infinities, so NumPy's names stand in; the sign of an
    // infinity is kept.
    if (std::isnan(value)) {
        return "np.nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "np.inf" : "-np.inf";
    }
    std::string text = FloatText(value);
    // Repeats what the script will do: text to double, then double to float. A failed reading
    // counts as 0, whose bits differ from every value but +0, so the double's text is taken.
    const double read = ReadDouble(text).value_or(0);
    // Bits are compared, not values, because -0 equals 0 as a value.
    if (BitCast<uint32_t>(static_cast<float>(read)) != BitCast<uint32_t>(value)) {
        text = DoubleText(value);
    }
    // A literal with neither point nor exponent is an int in Python, and int -0 is 0.
    if (text.find_first_of(".e") == std::string::npos) {
        // So 5 becomes 5.0 and -0 becomes -0.0, while 0.5 stays as it is.
        text += ".0";
    }
    return text;
}

std::string StepText(uint64_t step) {
    std::string text;
    AppendInteger(text, step);
    return text;
}

std::string_view RecoveryName(Recovery recovery) {
    switch (recovery) {
    case Recovery::Cubic:
        return "cubic";
    case Recovery::Switching:
        return "switching";
    // Linear leaves the switch instead of returning in it, so a value outside the enumerators also
    // gets a name.
    case Recovery::Linear:
        break;
    }
    return "linear";
}

// The parameters, each under a line that tells what it does: name = f32(value)  # unit.
std::string ParameterLines(const NeuronModel& neuron) {
    // Parameters the form ignores are written too, so every name is defined whichever step code
    // follows. A help text or unit must stay on one line, or its second line would be read as
    // Python code.
    std::string text;
    for (const ParameterInfo& parameter : AllParameters()) {
        text += "# " + std::string(parameter.help);
        text += Uses(neuron, parameter) ? "\n" : " (not used by this form)\n";
        // The table holds a pointer to the neuron's member, so a parameter added there reaches the
        // script with no change here.
        text +=
            std::string(parameter.name) + " = f32(" + PythonFloat(neuron.*parameter.field) + ")";
        if (!parameter.unit.empty()) {
            text += "  # " + std::string(parameter.unit);
        }
        text += "\n";
    }
    return text;
}

// Under a protocol the current of every step, as the run core gives it (Protocol::CurrentAt on
// the holding current), as list lines "(step, pA)," where it differs from the step before.
std::string ProtocolCurrentChanges(const RunRecord& run) {
    std::string lines;
    NeuronModel model = StartModel(run); // only its current is read
    RunPlayback playback(run);
    for (uint64_t step = 1; step <= run.steps; ++step) {
        // Taken before the playback acts, so it is the current of the step before.
        const float before = model.I_;
        playback.Before(step, model);
        // Step 1 is written even when its current equals the start's, because the script's array
        // has no values before its first entry. A holding current of 100 with 50 on top during
        // steps 11 to 20 gives (1, 100.0), (11, 150.0) and (21, 100.0).
        if (step == 1 || BitCast<uint32_t>(model.I_) != BitCast<uint32_t>(before)) {
            lines += "    (" + StepText(step) + ", " + PythonFloat(model.I_) + "),\n";
        }
    }
    return lines;
}

// The run's current changes and placed states as Python lists of tuples.
std::string RunLists(const RunRecord& run) {
    std::string currents = "current_changes = [\n";
    std::string states = "placed_states = [\n";
    bool anyState = false;
    // The first two events are the start's state and current, which the script gets through
    // StartV, StartU and StartCurrent.
    for (size_t i = 2; i < run.events.size(); ++i) {
        const RunEvent& event = run.events[i];
        if (event.kind == RunEvent::Kind::Neuron) {
            continue; // refused before: see BrianExportRefusal
        }
        if (event.kind == RunEvent::Kind::Current) {
            currents += "    (" + StepText(event.step) + ", " + PythonFloat(event.a) + "),\n";
        } else {
            // Whatever is neither a neuron nor a current event is written as a placed state, with
            // a as v and b as u.
            states += "    (" + StepText(event.step) + ", " + PythonFloat(event.a) + ", " +
                      PythonFloat(event.b) + "),\n";
            anyState = true;
        }
    }
    std::string text;
    // With a protocol the lines gathered in currents are dropped: ProtocolCurrentChanges plays the
    // events itself, and its values already hold the changes of the holding current.
    if (run.HasProtocol()) {
        text = "# (step, pA): the current from that step on, the start's first: the holding\n"
               "# current with the protocol's segments on top, as the program works it out.\n";
        text += "current_changes = [\n" + ProtocolCurrentChanges(run) + "]\n";
    } else {
        text = "# (step, pA): the current from that step on, the start's first.\n";
        // The substr cuts off the opening line of currents, already written here, so that the
        // start's entry can go in front of the events' entries.
        text += "current_changes = [\n    (1, " + PythonFloat(run.StartCurrent()) + "),\n" +
                currents.substr(currents.find('\n') + 1) + "]\n";
    }
    text += "# (step, mV, pA): the state (v, u) placed just before that step.\n";
    // Without placed states the name is still defined, as an empty list, because the set-up code
    // tests it.
    text += anyState ? states + "]\n" : "placed_states = []\n";
    return text;
}

// One Euler step of tau in the program's order, as Brian code. One operation a statement where
// the order of a sum or product matters: Brian rewrites each statement through SymPy, which may
// reorder a longer sum or product, and floating-point arithmetic is not associative.
std::string EulerStepCode(const NeuronModel& neuron) {
    // A plain neuron gets the linear recovery, the fixed cut-off and reset and no cap, whatever
    // its other fields hold.
    const bool plain = neuron.PlainForm();
    // Only v_new is rounded to a 32-bit float; the steps of p before it stay in double precision.
    std::string code = R"(
p = (v - vr) * k  # v' = (k (v - vr)(v - vt) - u + I) / C, left to right as the program
p = p * (v - vt)
p = p - u
p = p + I
p = p * tau
p = p / C
v_new = to_float32(p + v)
)";
    if (plain || neuron.recovery == Recovery::Linear) {
        code += R"(
drive = (v_new - vr) * b  # u' = a (b (v - vr) - u), from the new (stored) potential
drive = drive - u
)";
    } else if (neuron.recovery == Recovery::Switching) {
        // The comparison is strict, so v_new equal to vb still takes b.
        code += R"(
slope = choose(vb < v_new, b_above, b)  # u' = a (b (v - vr) - u), b_above above vb
drive = (v_new - vr) * slope
drive = drive - u
)";
    } else {
        // With vb = -55 and v_new = -51, above is 4, its square 16 and its cube 64, so the
        // nullcline is 64 b; with v_new = -57 it is 0. The cube is built by two products to fix
        // their order.
        code += R"(
above = v_new - vb  # u' = a (U(v) - u), U = b (v - vb)^3 from vb up and 0 below
cube = above * above
cube = cube * above
nullcline = choose(v_new >= vb, b * cube, 0.0)
drive = nullcline - u
)";
    }
    // The common end of the three forms: each has left its difference from u in drive, which is
    // scaled by rate and added to the old u.
    code += R"(drive = rate * drive
u_new = to_float32(drive + u)
)";
    if (plain || neuron.vpeakU == 0) {
        code += R"(
spike = v_new >= vpeak  # the cut-off, then the reset: v to c, u up by d
)";
    } else {
        // With vpeak 40, vpeak_u -0.125 and u_new 80 the cut-off is 30, so a v_new of 32 is a
        // spike here though it lies below vpeak.
        code += R"(
cutoff = to_float32(vpeak + vpeak_u * u_new)  # the cut-off moves with the new u
spike = v_new >= cutoff
)";
    }
    // Must come before d is added to u_new: c_u multiplies the u from before its jump.
    code += (plain || neuron.cU == 0) ? "v = choose(spike, c, v_new)\n"
                                      : "v = choose(spike, to_float32(c + c_u * u_new), v_new)  "
                                        "# the reset moves with the new u\n";
    code += "u_new = choose(spike, to_float32(u_new + d), u_new)\n";
    // An infinite cap cannot change u, so its test is left out. A finite one acts only in a step
    // that spikes: with u_max 100, a u_new of 120 becomes 100 after a reset and stays 120 without
    // one.
    if (!plain && neuron.uMax != std::numeric_limits<float>::infinity()) {
        code += "u = choose(spike and u_new >= u_max, u_max, u_new)  # capped after a reset\n";
    } else {
        code += "u = u_new\n";
    }
    // Gathered with "or", so a reset in an early Euler step is not lost when a later one has none;
    // the sample clears it first.
    code += "spiked = spiked or spike\n";
    return code;
}

constexpr std::string_view kImports = R"(
import sys

# The script runs on NumPy (below). Brian also loads its Cython target, and Cython a compiler
# toolchain, when it finds Cython: kept out of sight, Brian starts in about half the time.
# Delete this line to use the Cython target.
sys.modules.setdefault('Cython', None)

import numpy as np
from brian2 import (Function, NeuronGroup, SpikeMonitor, StateMonitor, TimedArray,
                    defaultclock, ms, prefs, run)

# NumPy runs anywhere Brian does, with no compiler. Loop-invariant optimisation would compute
# parts of a statement ahead (1/C for p / C) and round them differently, so it stays off.
prefs.codegen.target = 'numpy'
prefs.codegen.loop_invariant_optimisations = False
# The two functions below take and give plain numbers: Brian need not check their units, which
# on NumPy costs more than the rest of a step.
prefs.codegen.runtime.numpy.discard_units = True

N = 1  # population size: every neuron gets the same start, current and placed states

if sys.argv[1:] not in ([], ['--spikes']):
    sys.exit(f'usage: {sys.argv[0]} [--spikes]')
spikes_only = sys.argv[1:] == ['--spikes']


def f32(x):
    """The nearest 32-bit float, as a Python float: how the program holds every number."""
    return float(np.float32(x))


# Functions for the update code: rounding to a 32-bit float (the program stores every new v and
# u as one), and a choice between two values by a condition.
to_float32 = Function(lambda x: np.asarray(x, dtype=np.float32).astype(np.float64),
                      arg_units=[1], return_unit=1, arg_types=['float'], return_type='float')
choose = Function(lambda condition, yes, no: np.where(condition, yes, no),
                  arg_units=[1, 1, 1], return_unit=1,
                  arg_types=['boolean', 'float', 'float'], return_type='float')
)";

// Each entry fills the array from its step to the end and later ones overwrite it, so entries must
// be in step order. With (1, 100), (11, 150) and (21, 100) the array has 21 values, and the last
// one holds for the rest of the run. Step s sits at index s - 1. The placed arrays are one longer
// than the last placement: their final 0 is what gets held, otherwise the last state would be
// placed again at every later step.
constexpr std::string_view kRunSetUp = R"(
# The current over time, one value a 1 ms step (a TimedArray keeps its last value past its end).
current_values = np.empty(current_changes[-1][0])
for step, pA in current_changes:
    current_values[step - 1:] = f32(pA)
current = TimedArray(current_values, dt=1 * ms)

# The placed states as three TimedArrays: whether a state is placed before the step, and its v, u.
placed_length = placed_states[-1][0] + 1 if placed_states else 1
placed = TimedArray(np.zeros(placed_length), dt=1 * ms)
placed_v = TimedArray(np.zeros(placed_length), dt=1 * ms)
placed_u = TimedArray(np.zeros(placed_length), dt=1 * ms)
for step, v_mV, u_pA in placed_states:
    placed.values[step - 1] = 1
    placed_v.values[step - 1] = f32(v_mV)
    placed_u.values[step - 1] = f32(u_pA)

# The neurons. v (mV), u (pA) and I (pA) are plain numbers in the program's units rather than
# Brian quantities: the program rounds each stored value to a 32-bit float in these units.
# No differential equations: the update below steps the neurons itself. `spiked` tells the
# threshold that the sample reset the neuron.
defaultclock.dt = 1 * ms
neurons = NeuronGroup(N, '''v : 1
                            u : 1
                            I : 1
                            spiked : boolean''',
                      threshold='spiked', reset='', method=None)
neurons.v = f32(start_v)
neurons.u = f32(start_u)
)";

// Multiplying the euler_step string repeats its text, so 4 substeps put four copies of the
// statements into one update. The update runs at 'start', ahead of Brian's threshold, so a spike
// is recorded in the step that made it; the state monitor waits for 'end' and sees the finished v
// and u. A spike at t = 0 ms is printed as step 1. The max() keeps a run of no steps from dividing
// by zero.
constexpr std::string_view kSample = R"(
# One 1 ms sample: the step's current and the state placed before it, then `substeps` Euler
# steps of tau; the sample spiked when any of them reset the neuron. Brian's own integrators
# would compute u from the old v and reset after the step; the program takes u from the new v and
# moves the cut-off and reset with the new u, and only this order gives its spikes.
sample = '''
I = current(t)
v = choose(placed(t) > 0.5, placed_v(t), v)
u = choose(placed(t) > 0.5, placed_u(t), u)
spiked = False
''' + euler_step * substeps
neurons.run_regularly(sample, dt=1 * ms, when='start')

spike_monitor = SpikeMonitor(neurons)
state_monitor = StateMonitor(neurons, ['v', 'u'], record=True, when='end')
run(steps * ms)

# Spike steps are numbered as the program's CSV numbers its lines: the sample at t = 0 is step 1.
spike_steps = np.rint(np.asarray(spike_monitor.t / ms)).astype(np.int64) + 1
if spikes_only:
    for neuron, step in zip(spike_monitor.i, spike_steps):
        print(f'{neuron},{step}')
    sys.exit(0)

for neuron in range(N):
    mine = spike_steps[spike_monitor.i == neuron]
    print(f'neuron {neuron}: {len(mine)} spikes in {steps} ms '
          f'({len(mine) * 1000 / max(steps, 1):g} Hz) at steps {" ".join(map(str, mine))}')

try:
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit(0)
figure, (v_axes, u_axes) = plt.subplots(2, 1, sharex=True, figsize=(8, 5))
for neuron in range(min(N, 5)):
    v_axes.plot(state_monitor.t / ms + 1, state_monitor.v[neuron], lw=0.8)
    u_axes.plot(state_monitor.t / ms + 1, state_monitor.u[neuron], lw=0.8)
v_axes.set_ylabel('v (mV)')
u_axes.set_ylabel('u (pA)')
u_axes.set_xlabel('step (ms)')
v_axes.set_title(title)
figure.tight_layout()
plt.show()
)";

} // namespace

std::string BrianScript(const NeuronModel& neuron, const RunRecord& run) {
    const std::string title = NeuronTitle(neuron);
    // The plain form takes one Euler step a sample, whatever its substeps field holds.
    const int32_t substeps = neuron.PlainForm() ? 1 : neuron.substeps;
    std::string script = "#!/usr/bin/env python3\n\"\"\"" + title +
                         ", exported from rsneuron as a Brian 2 script." + R"(

Runs the neuron and its run (start state, the current over time, placed states) on Brian 2 in
the program's own order of operations, rounding every stored v and u to a 32-bit float as the
program does, so that its spike steps are the program's. (The program holds the intermediates of
a step at extended precision, this script at double precision: the two part only where a value
falls within a hair of a float's rounding boundary.)

  python3 SCRIPT            prints the spike steps and plots v and u (when matplotlib is there)
  python3 SCRIPT --spikes   prints one line "neuron,step" per spike and nothing else

The update code is written for this neuron's form (its recovery, cut-off, reset and cap):
export again after changing the form.
"""
)";
    script += kImports;
    // The title is pasted between single quotes as it is, so NeuronTitle must give text without
    // quotes or backslashes.
    script += "\ntitle = '" + title + "'\n\n";
    script += "# The neuron's parameters, each the 32-bit float the program holds.\n";
    script += ParameterLines(neuron);
    script += "recovery = '" + std::string(RecoveryName(neuron.recovery)) +
              "'  # how u follows v: 'linear', 'cubic' or 'switching'\n";
    script += "substeps = " + std::to_string(substeps) + "  # Euler steps of tau per 1 ms sample\n";
    // Must follow the parameter lines, which define tau and a.
    script +=
        "# The share of u's way to its nullcline per Euler step. The product of two floats is\n"
        "# exact in double precision, as in the program's extended precision.\n"
        "rate = tau * a\n";
    script += "\n# The run: its length in 1 ms steps, its start state and current over time.\n";
    script += "steps = " + StepText(run.steps) + "\n";
    script += "start_v = " + PythonFloat(run.StartV()) + "  # mV\n";
    script += "start_u = " + PythonFloat(run.StartU()) + "  # pA\n";
    // The lists and the start state must stand before kRunSetUp, which reads them as soon as
    // Python reaches it.
    script += RunLists(run);
    script += kRunSetUp;
    script += "\n# One Euler step of tau in the program's order: the new v from the old v and u; u "
              "from the\n# new v; the cut-off and the reset from the new u. One operation a "
              "statement where order\n# matters: Brian rewrites statements through SymPy, which "
              "may reorder a longer sum or\n# product, and rounding makes the order count.\n";
    // Defined before kSample, which joins euler_step into the update code and repeats it substeps
    // times.
    script += "euler_step = '''" + EulerStepCode(neuron) + "'''\n";
    script += kSample;
    return script;
}

std::optional<std::string> BrianExportRefusal(const RunRecord& run) {
    // The first change found gives the message. Without this check RunLists would pass over the
    // event and the script would run the one neuron to the end.
    for (const RunEvent& event : run.events) {
        if (event.kind == RunEvent::Kind::Neuron) {
            return "the run changes its neuron at step " + std::to_string(event.step) +
                   ": a script takes one neuron throughout";
        }
    }
    return std::nullopt;
}

} // namespace rsn
