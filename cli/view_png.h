#pragma once
// The pictures of the phase plane, the f-I curve and the bifurcation diagram, drawn with the
// windows' own drawing after the run that the options describe.

#include "options.h"

#include <string>

namespace rsn::cli {

// Runs options.steps steps from (v0, u0) at the current and saves options.view as a PNG to
// options.png: the phase plane with the run's trail and the final current's nullclines, or the
// f-I curve with the current marked and the run's latest rate, or the bifurcation diagram with
// the current marked. Throws the model's
// floating-point error from the faulting step, before anything is written. Returns an error
// text when the file cannot be written, else an empty text.
std::string WriteViewPng(const Options& options);

} // namespace rsn::cli
