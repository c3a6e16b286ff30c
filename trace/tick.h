#pragma once
// The simulation tick and the trace reset that begins every run.

#include "model/neuron.h"
#include "trace/chart_contents.h"
#include "trace/run_channel.h"

#include <functional>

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

// The plotting part of a tick, for a step already taken: the segments of the sample, the window
// trimmed and moved, the counters advanced, ShowGraf() last.
void PlotTick(const RunSample& sample, TraceCounters& counters, ChartContents& chartNeuron,
              bool fixedX);

// The chart as a follower of the runs: each start resets the trace, each sample is plotted.
// fixedX tells the check box's state at each tick.
class TracePlotter : public RunFollower {
public:
    TracePlotter(ChartContents& chart, std::function<bool()> fixedX)
        : chart_(chart), fixedX_(std::move(fixedX)) {}

    const TraceCounters& Counters() const { return counters_; }

    void RunStarted(float /*I*/, float /*v*/, float /*u*/) override {
        TraceReset(chart_, counters_);
    }
    void Stepped(const RunSample& sample) override {
        PlotTick(sample, counters_, chart_, fixedX_());
    }

private:
    ChartContents& chart_;
    std::function<bool()> fixedX_;
    TraceCounters counters_;
};

} // namespace rsn
