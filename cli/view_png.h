#pragma once
// The pictures of the phase plane, the f-I curve and the bifurcation diagram, drawn with the
// windows' own drawing after a run: the options' own or a replayed one.

#include "options.h"
#include "record/run_record.h"

#include <string>

namespace rsn::cli {

// Runs the run's steps (each of its changes applied before its step) and saves options.view as
// a PNG to options.png, for the neuron as the run leaves it: its phase plane with the run's trail
// and the final current's nullclines, its f-I curve over its class's slider range with the final
// current marked and the run's latest rate, or its bifurcation diagram over that range with the
// final current marked. Throws the model's floating-point error from the faulting step, before
// anything is written. Returns an error text when the file cannot be written, else an empty
// text.
std::string WriteViewPng(const Options& options, const RunRecord& run);

} // namespace rsn::cli
