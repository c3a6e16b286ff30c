#!/usr/bin/env python3
"""How closely the Brian 2 export reproduces the regular-spiking neuron over the whole slider.

Runs `rsneuron-sim --every-position --steps STEPS` (every slider position 0..1000 from rest) and
the exported Brian 2 script of the same neuron as a population of 1001 neurons, each at one
position's current, and prints the share of positions whose spike steps are identical.

  /usr/bin/python3 tools/brian-every-position.py build/cli/rsneuron-sim [STEPS]

Needs brian2 (Debian: python3-brian). Not part of the test suite: it takes a few minutes.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np


def program_spikes(simulator, steps):
    """The currents and reset steps of every position, read from the simulator's CSV."""
    csv = subprocess.run([simulator, '--every-position', '--steps', str(steps)], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    currents = {}
    resets = {}
    reset_v = np.float32(-50)  # the regular-spiking neuron's c
    last_u = {}
    for line in csv[1:]:
        position, step, current, v, u = line.split(',')
        position, step = int(position), int(step)
        currents[position] = current
        resets.setdefault(position, [])
        u = np.float32(u)
        # A reset leaves v at c and u up by d = 100 pA from where it was.
        if np.float32(v) == reset_v and u - last_u.get(position, np.float32(0)) > 50:
            resets[position].append(step)
        last_u[position] = u
    return currents, resets


def brian_spikes(simulator, currents, steps, folder):
    """The spike steps of the exported script, run as one neuron per position."""
    script = os.path.join(folder, 'rs.py')
    subprocess.run([simulator, '--current', '0', '--steps', str(steps), '--export-brian2', script],
                   check=True)
    text = open(script, encoding='utf-8').read()
    # The population: one neuron per position, each with its own constant current in place of
    # the run's current over time.
    positions = sorted(currents)
    population = text.replace('N = 1  #', f'N = {len(positions)}  #', 1)
    per_neuron = ('sample = sample.replace("I = current(t)\\n", "")\n'
                  f'neurons.I = [f32(x) for x in {[currents[p] for p in positions]!r}]\n'
                  'neurons.run_regularly(sample,')
    population = population.replace('neurons.run_regularly(sample,', per_neuron, 1)
    assert population.count('N = ') == 1 and per_neuron in population, 'unexpected script layout'
    with open(script, 'w', encoding='utf-8') as file:
        file.write(population)
    out = subprocess.run([sys.executable, script, '--spikes'], check=True, capture_output=True,
                         text=True).stdout
    spikes = {p: [] for p in positions}
    for line in out.splitlines():
        neuron, step = map(int, line.split(','))
        spikes[positions[neuron]].append(step)
    return spikes


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    simulator = sys.argv[1]
    steps = int(sys.argv[2]) if len(sys.argv) == 3 else 3000
    currents, program = program_spikes(simulator, steps)
    with tempfile.TemporaryDirectory() as folder:
        brian = brian_spikes(simulator, currents, steps, folder)
    differing = [p for p in sorted(program) if program[p] != brian[p]]
    same = len(program) - len(differing)
    print(f'positions with identical spike steps over {steps} ms: {same} of {len(program)} '
          f'({100 * same / len(program):.2f} %)')
    for p in differing:
        print(f'  position {p} (I = {currents[p]} pA): program {len(program[p])} spikes, '
              f'Brian {len(brian[p])}; first difference at spike '
              f'{next(i for i, (x, y) in enumerate(zip(program[p] + [0], brian[p] + [0])) if x != y) + 1}')
    return 0 if not differing else 1


if __name__ == '__main__':
    sys.exit(main())
