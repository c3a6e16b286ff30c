#pragma once
// The simulation tick and the trace reset that begins every run, and the chart's span: the
// standard window of 81 ticks (96 under a fixed axis), or a wide span of up to 5 s.

#include "model/neuron.h"
#include "model/protocol.h"
#include "trace/chart_contents.h"
#include "trace/run_channel.h"

#include <functional>

namespace rsn {

struct TraceCounters {
    double DataCnt = 0; // ticks plotted into the current window (81 / 96 once full)
    double XArg = 0;    // ticks of the current run
};

// The ticks the standard window shows once full: 81 when scrolling, 96 under a fixed axis.
int StandardWindowTicks(bool fixedX);

// How much of the run the chart shows, in ms: kStandardSpan for the standard window, else a wide
// span of that many 1 ms samples, from 1 to kMostSpanMs.
inline constexpr int kStandardSpan = 0;
inline constexpr int kMostSpanMs = static_cast<int>(ChartContents::kMostSamples);

// The chart's fixed Y axis, -60..70 mV, which the current shares (10 pA at the height of 10 mV).
inline constexpr ScaleRange kDefaultAxisY{-60, 70};

// Whether a run of this neuron under this protocol is drawn on the fixed axis: the
// regular-spiking neuron with its preset's parameters and no protocol, whose trace the axis
// holds. Any other neuron's trace is drawn on fitted axes (see TracePlotter::SetFittedAxes).
bool DrawnOnDefaultAxis(const NeuronModel& model, const Protocol& protocol);

// A Y range that holds the values from `least` to `greatest` inside it, clear of the frame: the
// values widened by 3% of their span on each side (to `leastSpan` about their middle, when they
// span less), then out to multiples of a round step (1, 2 or 5 times a power of ten, the least
// that is at least an eighth of the widened span). {0, 0} when the values are not finite or
// least > greatest.
ScaleRange FittedRange(double least, double greatest, double leastSpan);

// The least spans of fitted ranges: 10 mV for the potential, 10 pA for the current.
inline constexpr double kLeastFittedSpanMv = 10;
inline constexpr double kLeastFittedSpanPa = 10;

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
// The same without the ShowGraf().
void PlotSample(const RunSample& sample, TraceCounters& counters, ChartContents& chartNeuron,
                bool fixedX);

// The chart as a follower of the runs: each start resets the trace, each sample is plotted.
// fixedX tells the check box's state at each tick.
//
// At the standard span the chart is the tick's, item for item. A wide span of S ms shows the
// run's latest S samples, one unit of X each: from 0 to S while the run is shorter, then moving
// on with the run (its X labels the run's time in ms); under a fixed axis from 0 to S always, the
// samples sliding left. Every sample of the run's last 5 s is kept in the chart's samples, at
// either span, so that a new span shows at once as much of the run as fits in it, as if the run
// had been plotted at that span all along.
class TracePlotter : public RunFollower {
public:
    TracePlotter(ChartContents& chart, std::function<bool()> fixedX)
        : chart_(chart), fixedX_(std::move(fixedX)), idleX_(chart.Scale1X()) {}

    const TraceCounters& Counters() const { return counters_; }

    // kStandardSpan or 1..kMostSpanMs (throws std::invalid_argument otherwise). A new span
    // redraws the chart at once, running or not, and ShowGraf() follows.
    void SetSpan(int spanMs);
    int Span() const { return spanMs_; }

    // Fitted axes: off (as it starts), the potential and the current share the fixed Y axis,
    // kDefaultAxisY. On, the chart's current has an axis of its own (layer 2, in pA), and each
    // axis is fitted (FittedRange) to its trace's values shown in the chart (the current's with
    // 0 pA among them), after every sample
    // and every change of span: the items at the standard span, the shown samples at a wide one.
    // An empty chart keeps its ranges. A change redraws the chart's axes at once, and ShowGraf()
    // follows.
    void SetFittedAxes(bool fitted);
    bool FittedAxes() const { return fitted_; }

    void RunStarted(float I, float v, float u) override;
    void Stepped(const RunSample& sample) override;

private:
    // The chart redrawn from the kept samples at the span and axis of now.
    void Redraw();
    void ShowWideSpan(bool fixedX);
    // The Y ranges fitted to what the chart shows, while the axes are fitted.
    void FitAxes();

    ChartContents& chart_;
    std::function<bool()> fixedX_;
    TraceCounters counters_;
    int spanMs_ = kStandardSpan;
    bool started_ = false; // a run has started: the chart shows runs, not its first X range
    bool fitted_ = false;
    ScaleRange idleX_; // the X range before the first run
};

} // namespace rsn
