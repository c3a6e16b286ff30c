#pragma once
// The picture of a run: the live chart as it stands after the run's last tick, saved as PNG.
// Kept apart from the rest of the simulator, which needs no Qt.

#include "options.h"
#include "record/run_record.h"

#include <string>

namespace rsn::cli {

// Runs the trace reset and then one simulation tick per step of the run, as the window does from
// Start (each of the run's changes applied before its step), and saves the chart at its default
// size (545 x 278), as the window shows it, to options.png: on the fixed -60..70 mV axis for the
// regular-spiking neuron with its preset's parameters and no protocol, else with the current on an
// axis of its own and both axes fitted to the traces shown (rsn::TracePlotter::SetFittedAxes).
// Works without a display: unless QT_QPA_PLATFORM says otherwise, Qt draws offscreen. Throws the
// model's floating-point error from the faulting tick, before anything is written. Returns an error
// text when the file cannot be written, else an empty text.
std::string WriteChartPng(const Options& options, const RunRecord& run);

} // namespace rsn::cli
