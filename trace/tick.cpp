#include "tick.h"

namespace rsn {

namespace {

// The window is full once DataCnt exceeds these: 81 ticks when scrolling, 96 under a fixed axis.
constexpr double kScrollingFull = 80.0;
constexpr double kFixedFull = 95.0;

// Counter arithmetic: extended precision, stored as double. Every value is a whole number.
double Plus(double value, long double step) {
    return static_cast<double>(value + step);
}

void RemoveOldestTick(ChartContents& chartNeuron) {
    for (int i = 0; i < 4; ++i) {
        chartNeuron.RemoveFirstItem();
    }
}

} // namespace

void TraceReset(ChartContents& chartNeuron, TraceCounters& counters) {
    chartNeuron.ClearGraf();
    chartNeuron.SetRange(1, 0, chartNeuron.Scale1Y().RangeLow, 100,
                         chartNeuron.Scale1Y().RangeHigh);
    counters.DataCnt = 0;
    counters.XArg = 0;
}

StepOutcome SimulationTick(NeuronModel& model, TraceCounters& counters, ChartContents& chartNeuron,
                           bool fixedX) {
    // Step the model and carry its state; a fault leaves the tick here, with nothing carried,
    // plotted or counted.
    const StepOutcome outcome = model.CheckedStep();
    PlotTick({0, model.I_, outcome.fromV, outcome.fromU, model.NextV, model.NextU, outcome.reset},
             counters, chartNeuron, fixedX);
    return outcome;
}

void PlotTick(const RunSample& sample, TraceCounters& counters, ChartContents& chartNeuron,
              bool fixedX) {
    // 1. The mode, as the check box stands at this tick.
    const bool fixed = fixedX;

    // 2. Where this tick's segments end.
    const double x = fixed ? counters.DataCnt : counters.XArg;
    const double xStart = Plus(x, -1);

    // 3. The input current: one horizontal segment per tick.
    chartNeuron.DataColor = kRed;
    chartNeuron.MoveTo(xStart, sample.I);
    chartNeuron.DrawTo(x, sample.I);

    // 4. The potential, from before the step to after it, so consecutive ticks join up.
    chartNeuron.DataColor = kBlue;
    chartNeuron.MoveTo(xStart, sample.fromV);
    chartNeuron.DrawTo(x, sample.v);

    // 5. Once the window is full, drop its oldest tick and move it on by one unit: the items
    // under a fixed axis, or the axis over the items.
    if (fixed) {
        if (counters.DataCnt > kFixedFull) {
            RemoveOldestTick(chartNeuron);
            chartNeuron.ScaleAllItems(1, -1, 1, 0);
        } else {
            counters.DataCnt = Plus(counters.DataCnt, 1);
        }
    } else {
        if (counters.DataCnt > kScrollingFull) {
            RemoveOldestTick(chartNeuron);
            const long double one = 1;
            chartNeuron.SetRange(
                1, chartNeuron.Scale1X().RangeLow + one, chartNeuron.Scale1Y().RangeLow,
                chartNeuron.Scale1X().RangeHigh + one, chartNeuron.Scale1Y().RangeHigh);
        } else {
            counters.DataCnt = Plus(counters.DataCnt, 1);
        }
    }

    // 6. One more step in this run, in either mode.
    counters.XArg = Plus(counters.XArg, 1);

    // 7. Bring the display up to date.
    chartNeuron.ShowGraf();
}

} // namespace rsn
