#pragma once
// The pictures of the phase plane and the f-I curve, drawn with the windows' own drawing after
// a run: the options' own or a replayed one.

#include "options.h"
#include "record/run_record.h"

#include <string>

namespace rsn::cli {

// Runs the run's steps (each of its changes applied before its step) and saves options.view as
// a PNG to options.png: the phase plane of the neuron as the run leaves it, with the run's trail
// and the final current's nullclines, or that neuron's f-I curve over its class's slider range
// with the final current marked and the run's latest rate. Throws the model's floating-point
// error from the faulting step, before anything is written. Returns an error text when the file
// cannot be written, else an empty text.
std::string WriteViewPng(const Options& options, const RunRecord& run);

} // namespace rsn::cli
