#pragma once
// The simulation tick and the trace reset that begins every run.

#include "model/neuron.h"
#include "trace/chart_contents.h"

namespace rsn {

struct TraceCounters {
    double DataCnt = 0; // ticks plotted into the current window (81 / 96 once full)
    double XArg = 0;    // ticks of the current run
};

// Empty chart, X range 0..100 with the Y range kept, both counters 0. The model is left alone.
void TraceReset(ChartContents& chartNeuron, TraceCounters& counters);

// One tick: step the model and carry its state (throwing the model's floating-point error right
// after the step, with nothing carried or plotted), plot the red current and blue potential
// segments, trim and move the window, advance the counters, and ShowGraf() last. fixedX is the
// check box's state, read by the caller at this tick. Returns what the step did.
StepOutcome SimulationTick(NeuronModel& model, TraceCounters& counters, ChartContents& chartNeuron,
                           bool fixedX);

} // namespace rsn
