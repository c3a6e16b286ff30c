#include "tick.h"

#include "model/cell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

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

bool DrawnOnDefaultAxis(const NeuronModel& model, const Protocol& protocol) {
    return model.cell == CellClass::RS && !Edited(model) && protocol.Empty();
}

ScaleRange FittedRange(double least, double greatest, double leastSpan) {
    if (!std::isfinite(least) || !std::isfinite(greatest) || least > greatest) {
        return {0, 0};
    }
    if (greatest - least < leastSpan) {
        const double middle = (least + greatest) / 2;
        least = middle - leastSpan / 2;
        greatest = middle + leastSpan / 2;
    }
    const double margin = (greatest - least) * 0.03;
    least -= margin;
    greatest += margin;
    const double eighth = (greatest - least) / 8;
    double step = std::pow(10.0, std::floor(std::log10(eighth)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (step * factor >= eighth) {
            step *= factor;
            break;
        }
    }
    return {std::floor(least / step) * step, std::ceil(greatest / step) * step};
}

int StandardWindowTicks(bool fixedX) {
    return static_cast<int>(fixedX ? kFixedFull : kScrollingFull) + 1;
}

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
    PlotSample(sample, counters, chartNeuron, fixedX);

    // 7. Bring the display up to date.
    chartNeuron.ShowGraf();
}

void PlotSample(const RunSample& sample, TraceCounters& counters, ChartContents& chartNeuron,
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
}

} // namespace rsn

namespace rsn {

void TracePlotter::SetSpan(int spanMs) {
    if (spanMs != kStandardSpan && (spanMs < 1 || spanMs > kMostSpanMs)) {
        throw std::invalid_argument("chart span out of range");
    }
    if (spanMs == spanMs_) {
        return;
    }
    spanMs_ = spanMs;
    Redraw();
    FitAxes();
    chart_.ShowGraf();
}

void TracePlotter::SetFittedAxes(bool fitted) {
    if (fitted == fitted_) {
        return;
    }
    fitted_ = fitted;
    chart_.SetCurrentAxis(fitted);
    if (fitted) {
        FitAxes();
    } else {
        chart_.SetRange(1, chart_.Scale1X().RangeLow, kDefaultAxisY.RangeLow,
                        chart_.Scale1X().RangeHigh, kDefaultAxisY.RangeHigh);
    }
    chart_.ShowGraf();
}

void TracePlotter::FitAxes() {
    if (!fitted_) {
        return;
    }
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double leastV = kNone;
    double greatestV = -kNone;
    double leastI = kNone;
    double greatestI = -kNone;
    auto potential = [&](double v) {
        leastV = std::min(leastV, v);
        greatestV = std::max(greatestV, v);
    };
    auto current = [&](double I) {
        leastI = std::min(leastI, I);
        greatestI = std::max(greatestI, I);
    };
    if (chart_.ShownSamples() > 0) {
        const size_t shown = std::min(chart_.ShownSamples(), chart_.SampleCount());
        chart_.ForEachSample(chart_.SampleCount() - shown, [&](const TraceSample& sample) {
            current(sample.I);
            potential(sample.fromV);
            potential(sample.v);
        });
    } else {
        chart_.ForEachItem([&](const ChartItem& item) {
            if (item.color == kRed) {
                current(item.y);
            } else {
                potential(item.y);
            }
        });
    }
    if (leastV > greatestV || leastI > greatestI) {
        return; // nothing shown: the ranges stay
    }
    const ScaleRange y = FittedRange(leastV, greatestV, kLeastFittedSpanMv);
    // The current's axis always holds 0 pA, so that a level current stands at its height.
    const ScaleRange yI =
        FittedRange(std::min(leastI, 0.0), std::max(greatestI, 0.0), kLeastFittedSpanPa);
    if (y.RangeLow == y.RangeHigh || yI.RangeLow == yI.RangeHigh) {
        return;
    }
    const ScaleRange x = chart_.Scale1X();
    if (y.RangeLow != chart_.Scale1Y().RangeLow || y.RangeHigh != chart_.Scale1Y().RangeHigh) {
        chart_.SetRange(1, x.RangeLow, y.RangeLow, x.RangeHigh, y.RangeHigh);
    }
    const ScaleRange& shownI = chart_.ScaleY(2);
    if (yI.RangeLow != shownI.RangeLow || yI.RangeHigh != shownI.RangeHigh) {
        chart_.SetRange(2, chart_.ScaleX(2).RangeLow, yI.RangeLow, chart_.ScaleX(2).RangeHigh,
                        yI.RangeHigh);
    }
}

void TracePlotter::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    started_ = true;
    TraceReset(chart_, counters_);
    chart_.ClearSamples();
    if (spanMs_ != kStandardSpan) {
        ShowWideSpan(fixedX_());
    }
}

void TracePlotter::Stepped(const RunSample& sample) {
    chart_.AppendSample(TraceSample{sample.I, sample.fromV, sample.v});
    if (spanMs_ == kStandardSpan) {
        if (!fitted_) {
            PlotTick(sample, counters_, chart_, fixedX_());
            return;
        }
        PlotSample(sample, counters_, chart_, fixedX_());
        FitAxes();
        chart_.ShowGraf();
        return;
    }
    counters_.XArg = Plus(counters_.XArg, 1);
    ShowWideSpan(fixedX_());
    FitAxes();
    chart_.ShowGraf();
}

void TracePlotter::ShowWideSpan(bool fixedX) {
    const size_t shown = std::min(chart_.SampleCount(), static_cast<size_t>(spanMs_));
    counters_.DataCnt = static_cast<double>(shown);
    const double span = spanMs_;
    const double low = fixedX ? 0 : std::max(0.0, counters_.XArg - span);
    chart_.ShowSamples(shown, fixedX ? counters_.DataCnt : counters_.XArg);
    chart_.SetRange(1, low, chart_.Scale1Y().RangeLow, low + span, chart_.Scale1Y().RangeHigh);
}

// At the standard span the window's last ticks are plotted again, as the tick plotted them: the
// items, ranges and counters come out as those of the run plotted at this span all along.
void TracePlotter::Redraw() {
    const bool fixedX = fixedX_();
    chart_.ClearGraf();
    chart_.ShowSamples(0, 0);
    if (spanMs_ != kStandardSpan) {
        ShowWideSpan(fixedX);
        return;
    }
    const double yLow = chart_.Scale1Y().RangeLow;
    const double yHigh = chart_.Scale1Y().RangeHigh;
    if (!started_) {
        chart_.SetRange(1, idleX_.RangeLow, yLow, idleX_.RangeHigh, yHigh);
        counters_ = TraceCounters{};
        return;
    }
    const size_t count = chart_.SampleCount();
    const size_t replayed = std::min(count, static_cast<size_t>(StandardWindowTicks(fixedX)));
    const double steps = counters_.XArg;
    counters_.DataCnt = 0;
    counters_.XArg = Plus(steps, -static_cast<long double>(replayed));
    const double low = fixedX ? 0 : counters_.XArg;
    chart_.SetRange(1, low, yLow, low + 100.0L, yHigh);
    // The ticks' plotting without their ShowGraf(): SetSpan asks for one repaint at the end.
    for (size_t i = count - replayed; i < count; ++i) {
        const TraceSample& kept = chart_.Sample(i);
        PlotSample(RunSample{0, kept.I, kept.fromV, 0, kept.v, 0, false}, counters_, chart_,
                   fixedX);
    }
}

} // namespace rsn
