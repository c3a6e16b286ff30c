#pragma once
// A neuron and a run as a self-contained Python script for Brian 2 that reproduces them: the
// neuron's parameters and form, the run's start, the current over time (its protocol's
// segments included, step by step) and the placed states,
// stepped in the program's order of operations with every stored value rounded to a 32-bit float,
// so that the script's spike steps are the program's.

#include "model/neuron.h"
#include "record/run_record.h"

#include <optional>
#include <string>

namespace rsn {

// The script for the parameters and form of `neuron` (its state and current are not used) and
// the run `run` (at least its start state and current). `python3 script.py` runs it, prints its
// spike steps and plots v and u when matplotlib is there; `--spikes` prints "neuron,step" lines
// only, steps numbered from 1 as in the simulator's CSV.
std::string BrianScript(const NeuronModel& neuron, const RunRecord& run);

// Why a run cannot be exported (its neuron changes during the run), or nothing.
std::optional<std::string> BrianExportRefusal(const RunRecord& run);

} // namespace rsn
