#!/usr/bin/env python3
"""The regular-spiking neuron of rsneuron as a population and a network on Brian 2.

Made from `rsneuron-sim --current 55 --steps 1000 --export-brian2 rs.py` by the edits that
docs/brian2.md walks through: 100 neurons, each with its own noise on the current, then the same
neurons joined by random excitatory synapses. Draws both as spike rasters.

  python3 brian2-network.py [--png FILE]
"""

import sys

# The script runs on NumPy (below). Brian also loads its Cython target, and Cython a compiler
# toolchain, when it finds Cython: kept out of sight, Brian starts in about half the time.
# Delete this line to use the Cython target.
sys.modules.setdefault('Cython', None)

import numpy as np
from brian2 import (Function, Network, NeuronGroup, SpikeMonitor, StateMonitor, Synapses,
                    TimedArray, defaultclock, ms, prefs, seed)

# NumPy runs anywhere Brian does, with no compiler. Loop-invariant optimisation would compute
# parts of a statement ahead (1/C for p / C) and round them differently, so it stays off.
prefs.codegen.target = 'numpy'
prefs.codegen.loop_invariant_optimisations = False
# The two functions below take and give plain numbers: Brian need not check their units, which
# on NumPy costs more than the rest of a step.
prefs.codegen.runtime.numpy.discard_units = True

N = 100  # population size: every neuron gets the same start, current and placed states

if len(sys.argv) not in (1, 3) or sys.argv[1:2] not in ([], ['--png']):
    sys.exit(f'usage: {sys.argv[0]} [--png FILE]')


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

title = 'Regular Spiking (RS) Neuron (64 Bit)'

# The neuron's parameters, each the 32-bit float the program holds.
# Membrane capacitance: how slowly the potential follows its drive
C = f32(100.0)  # pF
# Gain of the quadratic term: how sharply the spike takes off
k = f32(0.7)  # nS/mV
# Resting potential
vr = f32(-60.0)  # mV
# Instantaneous threshold potential
vt = f32(-40.0)  # mV
# Spike cut-off: the potential at which the neuron is reset
vpeak = f32(35.0)  # mV
# Rate of the recovery variable u: how fast it follows its nullcline
a = f32(0.03)  # 1/ms
# Sensitivity of u to the potential (below vb where b switches; the cubic's factor in nS/mV² for the cubic form)
b = f32(-2.0)  # nS
# Reset potential after a spike
c = f32(-50.0)  # mV
# Jump of u at each spike: the adaptation a spike leaves
d = f32(100.0)  # pA
# Euler time step: 1, 0.5, 0.25, 0.2 or 0.1 ms (steps per 1 ms sample)
tau = f32(1.0)  # ms
# Change of the cut-off per pA of u (cut-off = vpeak + vpeak_u u) (not used by this form)
vpeak_u = f32(0.0)  # mV/pA
# Change of the reset potential per pA of u (reset to c + c_u u) (not used by this form)
c_u = f32(0.0)  # mV/pA
# Cap on u after its jump at a spike (not used by this form)
u_max = f32(np.inf)  # pA
# Where the cubic nullcline of u starts, or at or below which b applies (not used by this form)
vb = f32(0.0)  # mV
# Sensitivity of u to the potential above vb (not used by this form)
b_above = f32(0.0)  # nS
recovery = 'linear'  # how u follows v: 'linear', 'cubic' or 'switching'
substeps = 1  # Euler steps of tau per 1 ms sample
# The share of u's way to its nullcline per Euler step. The product of two floats is
# exact in double precision, as in the program's extended precision.
rate = tau * a

# The run: its length in 1 ms steps, its start state and current over time.
steps = 1000
start_v = -60.0  # mV
start_u = 0.0  # pA
# (step, pA): the current from that step on, the start's first.
current_changes = [
    (1, 55.0),
]
# (step, mV, pA): the state (v, u) placed just before that step.
placed_states = []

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

# The noise: each neuron's current gets its own normal deviate of sigma pA every 1 ms sample.
sigma = 20.0
# The synapses: each neuron excites each other one with probability p; a spike adds w pA to the
# target's synaptic current, which decays by syn_decay per 1 ms sample (a 5 ms time constant).
p = 0.1
w = 40.0
syn_decay = float(np.exp(-1 / 5))

# One Euler step of tau in the program's order: the new v from the old v and u; u from the
# new v; the cut-off and the reset from the new u. One operation a statement where order
# matters: Brian rewrites statements through SymPy, which may reorder a longer sum or
# product, and rounding makes the order count.
euler_step = '''
p = (v - vr) * k  # v' = (k (v - vr)(v - vt) - u + I) / C, left to right as the program
p = p * (v - vt)
p = p - u
p = p + I
p = p * tau
p = p / C
v_new = to_float32(p + v)

drive = (v_new - vr) * b  # u' = a (b (v - vr) - u), from the new (stored) potential
drive = drive - u
drive = rate * drive
u_new = to_float32(drive + u)

spike = v_new >= vpeak  # the cut-off, then the reset: v to c, u up by d
v = choose(spike, c, v_new)
u_new = choose(spike, to_float32(u_new + d), u_new)
u = u_new
spiked = spiked or spike
'''

# One 1 ms sample as the export has it, with the noise and the synaptic current added to the
# step's current (rounded to a float, as the program holds its current).
sample = '''
I = to_float32(current(t) + sigma * randn() + I_syn)
I_syn = I_syn * syn_decay
v = choose(placed(t) > 0.5, placed_v(t), v)
u = choose(placed(t) > 0.5, placed_u(t), u)
spiked = False
''' + euler_step * substeps


def simulate(connected):
    """Runs the population for `steps` ms, its neurons joined by synapses when `connected`."""
    seed(2024)
    defaultclock.dt = 1 * ms
    neurons = NeuronGroup(N, '''v : 1
                                u : 1
                                I : 1
                                I_syn : 1
                                spiked : boolean''',
                          threshold='spiked', reset='', method=None)
    neurons.v = f32(start_v)
    neurons.u = f32(start_u)
    neurons.run_regularly(sample, dt=1 * ms, when='start')
    network = Network(neurons)
    if connected:
        synapses = Synapses(neurons, neurons, on_pre='I_syn += w')
        synapses.connect(condition='i != j', p=p)
        network.add(synapses)
    spikes = SpikeMonitor(neurons)
    network.add(spikes)
    network.run(steps * ms)
    return spikes


population = simulate(connected=False)
network = simulate(connected=True)
for name, spikes in (('100 neurons with noise', population), ('with synapses', network)):
    print(f'{name}: {spikes.num_spikes} spikes, {spikes.num_spikes / N * 1000 / steps:.2f} Hz '
          'per neuron')

try:
    import matplotlib
    if sys.argv[1:2] == ['--png']:
        matplotlib.use('Agg')
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit(0)
figure, axes = plt.subplots(2, 1, sharex=True, figsize=(8, 5.5))
for panel, (name, spikes) in zip(axes, (
        (f'{N} neurons, each with its own noise (sigma = {sigma:g} pA)', population),
        (f'the same joined by synapses (p = {p:g}, w = {w:g} pA, 5 ms)', network))):
    panel.plot(spikes.t / ms + 1, spikes.i, '|', markersize=3, color='k')
    panel.set_ylabel('neuron')
    panel.set_title(name, fontsize=10)
axes[1].set_xlabel('step (ms)')
axes[1].set_xlim(0, steps)
figure.suptitle(f'{title} at {current_changes[0][1]:g} pA on Brian 2')
figure.tight_layout()
if sys.argv[1:2] == ['--png']:
    figure.savefig(sys.argv[2], dpi=80)
else:
    plt.show()
