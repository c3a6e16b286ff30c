// The chart contents, the simulation tick and the trace reset, without any widget.
#include "model/errors.h"
#include "model/fpu.h"
#include "trace/chart_contents.h"
#include "trace/tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using rsn::ChartContents;
using rsn::ChartItem;
using rsn::ItemKind;

// ---------------------------------------------------------------------------------------------
// Chart contents

TEST(ChartContents, StartsEmptyWithTheDefaultRanges) {
    ChartContents chart;
    EXPECT_EQ(chart.ItemCount(), 0u);
    EXPECT_EQ(chart.Scale1X().RangeLow, 0.0);
    EXPECT_EQ(chart.Scale1X().RangeHigh, 30.0);
    EXPECT_EQ(chart.Scale1Y().RangeLow, -60.0);
    EXPECT_EQ(chart.Scale1Y().RangeHigh, 70.0);
    EXPECT_EQ(chart.DataColor, rsn::kBlue);
    EXPECT_THROW(chart.Item(0), std::out_of_range);
}

TEST(ChartContents, ItemsKeepTheirColourOrderAndKind) {
    ChartContents chart;
    chart.DataColor = rsn::kRed;
    chart.MoveTo(1, 2);
    chart.DrawTo(3, 4);
    chart.DataColor = 0x123456;
    chart.DrawTo(5, 6);
    ASSERT_EQ(chart.ItemCount(), 3u);
    EXPECT_EQ(chart.Item(0).kind, ItemKind::MoveTo);
    EXPECT_EQ(chart.Item(1).kind, ItemKind::DrawTo);
    EXPECT_EQ(chart.Item(1).color, rsn::kRed);
    EXPECT_EQ(chart.Item(2).color, 0x123456u);
    EXPECT_EQ(chart.Item(2).x, 5.0);
    EXPECT_EQ(chart.Item(2).y, 6.0);

    chart.RemoveFirstItem();
    ASSERT_EQ(chart.ItemCount(), 2u);
    EXPECT_EQ(chart.Item(0).x, 3.0);
    chart.RemoveFirstItem();
    chart.RemoveFirstItem();
    chart.RemoveFirstItem(); // on an empty list: nothing
    EXPECT_EQ(chart.ItemCount(), 0u);
    chart.MoveTo(7, 8);
    EXPECT_EQ(chart.Item(0).x, 7.0);
}

TEST(ChartContents, ClearGrafKeepsTheRanges) {
    ChartContents chart;
    chart.SetRange(1, -5, -1, 5, 1);
    chart.MoveTo(0, 0);
    chart.DrawTo(1, 1);
    chart.ClearGraf();
    EXPECT_EQ(chart.ItemCount(), 0u);
    EXPECT_EQ(chart.Scale1X().RangeLow, -5.0);
    EXPECT_EQ(chart.Scale1Y().RangeHigh, 1.0);
}

TEST(ChartContents, SetRangeTakesExtendedValuesAndOnlyItsLayer) {
    ChartContents chart;
    const long double third = 1.0L / 3;
    chart.SetRange(1, third, -third, 100 + third, 70);
    EXPECT_EQ(chart.Scale1X().RangeLow, static_cast<double>(third));
    EXPECT_EQ(chart.Scale1Y().RangeLow, static_cast<double>(-third));
    EXPECT_EQ(chart.Scale1X().RangeHigh, static_cast<double>(100 + third));

    chart.SetRange(2, 1, 2, 3, 4);
    EXPECT_EQ(chart.ScaleY(2).RangeHigh, 4.0);
    EXPECT_EQ(chart.Scale1Y().RangeHigh, 70.0);
    chart.SetRange(0, 9, 9, 9, 9); // no such layer
    chart.SetRange(17, 9, 9, 9, 9);
    EXPECT_EQ(chart.Scale1X().RangeLow, static_cast<double>(third));
    EXPECT_EQ(chart.ScaleX(16).RangeLow, 0.0);
}

// A ring that has wrapped, so that the live items straddle the end of the storage.
class WrappedRing : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 900; ++i) {
            chart.MoveTo(i, -i);
        }
        for (int i = 0; i < 800; ++i) {
            chart.RemoveFirstItem();
        }
        for (int i = 900; i < 1500; ++i) {
            chart.DrawTo(i, -i);
        }
    }

    void ExpectInOrder(double dx, double dy) {
        ASSERT_EQ(chart.ItemCount(), 700u);
        for (size_t i = 0; i < chart.ItemCount(); ++i) {
            const double n = 800.0 + static_cast<double>(i);
            ASSERT_EQ(chart.Item(i).x, n + dx) << i;
            ASSERT_EQ(chart.Item(i).y, -n + dy) << i;
        }
    }

    ChartContents chart;
};

TEST_F(WrappedRing, KeepsTheOrderWithoutGrowing) {
    EXPECT_EQ(chart.Capacity(), ChartContents::kAllocSize);
    ExpectInOrder(0, 0);
}

TEST_F(WrappedRing, ScaleAllItemsMovesEveryItem) {
    chart.ScaleAllItems(1, -1, 1, 0.5);
    ExpectInOrder(-1, 0.5);
    chart.ScaleAllItems(2, 0, 1, 0);
    EXPECT_EQ(chart.Item(0).x, 2 * 799.0);
}

TEST_F(WrappedRing, GrowsInBlocksWhenFullKeepingTheOrder) {
    for (int i = 1500; i < 1800; ++i) {
        chart.DrawTo(i, -i);
    }
    EXPECT_EQ(chart.ItemCount(), 1000u);
    EXPECT_EQ(chart.Capacity(), ChartContents::kAllocSize);
    chart.DrawTo(1800, -1800);
    EXPECT_EQ(chart.Capacity(), 2 * ChartContents::kAllocSize);
    ASSERT_EQ(chart.ItemCount(), 1001u);
    for (size_t i = 0; i < chart.ItemCount(); ++i) {
        ASSERT_EQ(chart.Item(i).x, 800.0 + static_cast<double>(i)) << i;
    }
    EXPECT_EQ(chart.Item(99).kind, ItemKind::MoveTo);
    EXPECT_EQ(chart.Item(100).kind, ItemKind::DrawTo);
}

// ---------------------------------------------------------------------------------------------
// The tick

// Records every repaint request with what the trace held at that moment.
class RecordingChart : public ChartContents {
public:
    RecordingChart() {
        SetRepaintRequest([this] {
            ++shows;
            if (onShowGraf) {
                onShowGraf();
            }
        });
    }
    std::function<void()> onShowGraf;
    int shows = 0;
};

class Trace : public testing::Test {
protected:
    void SetUp() override {
        rsn::SetUpFpu();
        model.Initialise();
    }

    // Start: the trace reset, then `ticks` ticks in the given mode.
    void Run(int ticks, bool fixedX) {
        rsn::TraceReset(chart, counters);
        Ticks(ticks, fixedX);
    }
    void Ticks(int ticks, bool fixedX) {
        for (int i = 0; i < ticks; ++i) {
            rsn::SimulationTick(model, counters, chart, fixedX);
        }
    }
    // Item `k` of the newest tick (0 red move, 1 red line, 2 blue move, 3 blue line).
    const ChartItem& Newest(size_t k) const { return chart.Item(chart.ItemCount() - 4 + k); }

    rsn::NeuronModel model;
    rsn::TraceCounters counters;
    RecordingChart chart;
};

struct WorkedCase {
    bool fixedX;
    int tick;
    double dataCnt;
    double xArg;
    size_t items;
    double xLow;
    double xHigh;
    double newestFrom; // x of the newest tick's segments
    double newestTo;
    double oldestFrom; // x of the oldest item, always a pen move
};

void PrintTo(const WorkedCase& c, std::ostream* out) {
    *out << (c.fixedX ? "fixed" : "scrolling") << " tick " << c.tick;
}

class WorkedTrace : public Trace, public testing::WithParamInterface<WorkedCase> {};

TEST_P(WorkedTrace, MatchesTheWorkedExample) {
    const WorkedCase& c = GetParam();
    model.I_ = 70;
    Run(c.tick - 1, c.fixedX);
    const float before = model.LastV;
    Ticks(1, c.fixedX);

    EXPECT_EQ(counters.DataCnt, c.dataCnt);
    EXPECT_EQ(counters.XArg, c.xArg);
    ASSERT_EQ(chart.ItemCount(), c.items);
    EXPECT_EQ(chart.Scale1X().RangeLow, c.xLow);
    EXPECT_EQ(chart.Scale1X().RangeHigh, c.xHigh);
    EXPECT_EQ(chart.Scale1Y().RangeLow, -60.0);
    EXPECT_EQ(chart.Scale1Y().RangeHigh, 70.0);

    const ItemKind kinds[] = {ItemKind::MoveTo, ItemKind::DrawTo, ItemKind::MoveTo,
                              ItemKind::DrawTo};
    const uint32_t colors[] = {rsn::kRed, rsn::kRed, rsn::kBlue, rsn::kBlue};
    const double xs[] = {c.newestFrom, c.newestTo, c.newestFrom, c.newestTo};
    const double ys[] = {70, 70, before, model.LastV};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Newest(k).kind, kinds[k]) << k;
        EXPECT_EQ(Newest(k).color, colors[k]) << k;
        EXPECT_EQ(Newest(k).x, xs[k]) << k;
        EXPECT_EQ(Newest(k).y, ys[k]) << k;
    }
    EXPECT_EQ(chart.Item(0).kind, ItemKind::MoveTo);
    EXPECT_EQ(chart.Item(0).x, c.oldestFrom);
    EXPECT_EQ(chart.Item(1).x, c.oldestFrom + 1);
}

INSTANTIATE_TEST_SUITE_P(Trace, WorkedTrace,
                         testing::Values(
                             // Scrolling: the axis moves on from tick 82.
                             WorkedCase{false, 1, 1, 1, 4, 0, 100, -1, 0, -1},
                             WorkedCase{false, 2, 2, 2, 8, 0, 100, 0, 1, -1},
                             WorkedCase{false, 81, 81, 81, 324, 0, 100, 79, 80, -1},
                             WorkedCase{false, 82, 81, 82, 324, 1, 101, 80, 81, 0},
                             WorkedCase{false, 300, 81, 300, 324, 219, 319, 298, 299, 218},
                             // Fixed: the items move left from tick 97.
                             WorkedCase{true, 1, 1, 1, 4, 0, 100, -1, 0, -1},
                             WorkedCase{true, 96, 96, 96, 384, 0, 100, 94, 95, -1},
                             WorkedCase{true, 97, 96, 97, 384, 0, 100, 94, 95, -1},
                             WorkedCase{true, 300, 96, 300, 384, 0, 100, 94, 95, -1}));

class EitherMode : public Trace, public testing::WithParamInterface<bool> {};

// Each blue segment starts where the one before it ended, also after the fixed axis's shift.
TEST_P(EitherMode, BlueTraceHasNoGaps) {
    const bool fixedX = GetParam();
    model.I_ = 70;
    Run(1, fixedX);
    for (int tick = 2; tick <= 400; ++tick) {
        Ticks(1, fixedX);
        const size_t n = chart.ItemCount();
        const ChartItem& previousEnd = chart.Item(n - 5);
        const ChartItem& start = Newest(2);
        ASSERT_EQ(previousEnd.color, rsn::kBlue);
        ASSERT_EQ(start.x, previousEnd.x) << "tick " << tick;
        ASSERT_EQ(start.y, previousEnd.y) << "tick " << tick;
    }
}

// Between ticks the list holds whole ticks and never more than the window; the Y axis never
// moves; ShowGraf comes once per tick, after the counters and the state have been carried.
TEST_P(EitherMode, WindowStaysBoundedAndShowGrafComesLast) {
    const bool fixedX = GetParam();
    const size_t limit = fixedX ? 384 : 324;
    model.I_ = 55;
    size_t most = 0;
    double lastXArg = 0;
    chart.onShowGraf = [&] {
        most = std::max(most, chart.ItemCount());
        EXPECT_EQ(chart.ItemCount() % 4, 0u);
        EXPECT_EQ(chart.Item(0).kind, ItemKind::MoveTo);
        EXPECT_EQ(counters.XArg, lastXArg + 1);
        EXPECT_EQ(model.LastV, model.NextV);
        EXPECT_EQ(model.LastU, model.NextU);
        EXPECT_EQ(chart.Scale1Y().RangeLow, -60.0);
        EXPECT_EQ(chart.Scale1Y().RangeHigh, 70.0);
        lastXArg = counters.XArg;
    };
    Run(3000, fixedX);
    EXPECT_EQ(chart.shows, 3000);
    EXPECT_EQ(most, limit);
    EXPECT_EQ(chart.ItemCount(), limit);
}

INSTANTIATE_TEST_SUITE_P(Trace, EitherMode, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Fixed" : "Scrolling";
                         });

// A new current shows as a jump: each red segment is horizontal at its tick's current, and
// nothing joins two of them.
TEST_F(Trace, CurrentChangeIsAJumpInRed) {
    model.I_ = 10;
    Run(5, false);
    model.I_ = 40;
    Ticks(1, false);
    const size_t n = chart.ItemCount();
    EXPECT_EQ(chart.Item(n - 8).y, 10.0);
    EXPECT_EQ(chart.Item(n - 7).y, 10.0);
    EXPECT_EQ(chart.Item(n - 7).x, 4.0);
    EXPECT_EQ(Newest(0).kind, ItemKind::MoveTo); // the pen lifts: no vertical line
    EXPECT_EQ(Newest(0).x, 4.0);
    EXPECT_EQ(Newest(0).y, 40.0);
    EXPECT_EQ(Newest(1).y, 40.0);
    for (size_t i = 0; i < n; ++i) {
        const ChartItem& item = chart.Item(i);
        if (item.color == rsn::kRed && item.kind == ItemKind::DrawTo) {
            EXPECT_EQ(item.y, chart.Item(i - 1).y) << i;
            EXPECT_EQ(item.x, chart.Item(i - 1).x + 1) << i;
        }
    }
}

// The spiking step plots the reset value, so the plotted potential never reaches the peak.
TEST_F(Trace, SpikeIsPlottedAsTheResetValue) {
    model.I_ = 70;
    Run(101, false);
    EXPECT_NEAR(Newest(3).y, 27.1, 0.05);
    const double top = Newest(3).y;
    Ticks(1, false);
    EXPECT_EQ(Newest(2).y, top);
    EXPECT_EQ(Newest(3).y, -50.0);
    EXPECT_EQ(Newest(3).x, 101.0);
    int resets = 1;
    for (int tick = 103; tick <= 1000; ++tick) {
        Ticks(1, false);
        ASSERT_LT(Newest(3).y, 35.0) << "tick " << tick;
        resets += Newest(3).y == -50.0 ? 1 : 0;
    }
    EXPECT_EQ(resets, 7); // at steps 102, 244, 390, 531, 675, 819 and 962
}

// Start after Stop: the chart and the counters start over, the neuron goes on.
TEST_F(Trace, ResetClearsTheTraceButNotTheModel) {
    model.I_ = 70;
    Run(150, true);
    chart.SetRange(1, 50, -80, 150, 40); // as a Y range the reset must keep
    const float lastV = model.LastV;
    const float lastU = model.LastU;

    rsn::TraceReset(chart, counters);
    EXPECT_EQ(chart.ItemCount(), 0u);
    EXPECT_EQ(counters.DataCnt, 0.0);
    EXPECT_EQ(counters.XArg, 0.0);
    EXPECT_EQ(chart.Scale1X().RangeLow, 0.0);
    EXPECT_EQ(chart.Scale1X().RangeHigh, 100.0);
    EXPECT_EQ(chart.Scale1Y().RangeLow, -80.0);
    EXPECT_EQ(chart.Scale1Y().RangeHigh, 40.0);
    EXPECT_EQ(model.LastV, lastV);
    EXPECT_EQ(model.LastU, lastU);
    EXPECT_EQ(model.I_, 70.0F);

    Ticks(1, false); // the other mode, from the fresh reset
    EXPECT_EQ(Newest(2).x, -1.0);
    EXPECT_EQ(Newest(2).y, lastV);
    EXPECT_EQ(counters.DataCnt, 1.0);
}

struct FaultCase {
    const char* name;
    float lastV;
    float lastU;
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultingTick : public Trace, public testing::WithParamInterface<FaultCase> {};

// The step's fault leaves the tick at once: nothing plotted, counted, carried or repainted.
TEST_P(FaultingTick, PlotsNothing) {
    const FaultCase& c = GetParam();
    for (const bool fixedX : {false, true}) {
        model.Initialise();
        model.I_ = 70;
        chart.shows = 0;
        Run(100, fixedX);
        model.LastV = c.lastV;
        model.LastU = c.lastU;
        const ChartItem newest = Newest(3);
        try {
            rsn::SimulationTick(model, counters, chart, fixedX);
            ADD_FAILURE() << "no fault";
        } catch (const rsn::EMathError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_FALSE(rsn::FpuFaultPending());
        EXPECT_EQ(counters.XArg, 100.0);
        EXPECT_EQ(counters.DataCnt, fixedX ? 96.0 : 81.0);
        EXPECT_EQ(chart.ItemCount(), fixedX ? 384u : 324u);
        EXPECT_EQ(Newest(3).x, newest.x);
        EXPECT_EQ(Newest(3).y, newest.y);
        EXPECT_EQ(chart.Scale1X().RangeLow, fixedX ? 0.0 : 19.0);
        EXPECT_EQ(model.LastV, c.lastV);
        EXPECT_EQ(chart.shows, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trace, FaultingTick,
    testing::Values(FaultCase{"Overflow", 1e21F, 0, "Floating point overflow"},
                    FaultCase{"Invalid", std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::infinity(),
                              "Invalid floating point operation"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The chart's span, through the plotter that follows the runs

// A run at 70 pA followed by a plotter, each sample as the run channel carries it. Its current
// changes halfway so that the red trace has two levels.
class PlottedRun {
public:
    PlottedRun(bool fixedX, int spanMs) : fixedX_(fixedX) {
        rsn::SetUpFpu();
        plotter.SetSpan(spanMs);
        model.Initialise();
        model.I_ = 70;
        plotter.RunStarted(model.I_, model.LastV, model.LastU);
        chart.shows = 0;
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            model.I_ = step_ % 2000 < 1000 ? 70.0F : 40.0F;
            const rsn::StepOutcome outcome = model.Step();
            plotter.Stepped({++step_, model.I_, outcome.fromV, outcome.fromU, model.LastV,
                             model.LastU, outcome.reset});
            samples.push_back({model.I_, outcome.fromV, model.LastV});
        }
    }

    RecordingChart chart;
    rsn::TracePlotter plotter{chart, [this] { return fixedX_; }};
    rsn::NeuronModel model;
    std::vector<rsn::TraceSample> samples; // every sample of the run, as stepped here

private:
    bool fixedX_;
    uint64_t step_ = 0;
};

void ExpectSameItems(const ChartContents& a, const ChartContents& b) {
    ASSERT_EQ(a.ItemCount(), b.ItemCount());
    for (size_t i = 0; i < a.ItemCount(); ++i) {
        ASSERT_EQ(a.Item(i).kind, b.Item(i).kind) << i;
        ASSERT_EQ(a.Item(i).x, b.Item(i).x) << i;
        ASSERT_EQ(a.Item(i).y, b.Item(i).y) << i;
        ASSERT_EQ(a.Item(i).color, b.Item(i).color) << i;
    }
}

struct SpanCase {
    bool fixedX;
    int spanMs;
    int steps;
    double xLow; // the X range after the steps, worked out by hand
    double xHigh;
    double newestX;
    size_t shown;
};

void PrintTo(const SpanCase& c, std::ostream* out) {
    *out << (c.fixedX ? "fixed" : "scrolling") << ", " << c.spanMs << " ms after " << c.steps;
}

class WideSpan : public testing::TestWithParam<SpanCase> {};

// A wide span shows the run's latest samples, one X unit each, the newest at the right end of
// the range once the span is full: under a scrolling axis the range moves on with the run, under
// a fixed one it stays from 0 to the span. No items are drawn, and the samples kept stay bounded.
TEST_P(WideSpan, ShowsTheLatestSamplesWithinItsRange) {
    const SpanCase& c = GetParam();
    PlottedRun run(c.fixedX, c.spanMs);
    run.Steps(c.steps);
    EXPECT_EQ(run.chart.ItemCount(), 0u);
    EXPECT_EQ(run.chart.Scale1X().RangeLow, c.xLow);
    EXPECT_EQ(run.chart.Scale1X().RangeHigh, c.xHigh);
    EXPECT_EQ(run.chart.Scale1Y().RangeLow, -60.0);
    EXPECT_EQ(run.chart.Scale1Y().RangeHigh, 70.0);
    EXPECT_EQ(run.chart.NewestSampleX(), c.newestX);
    ASSERT_EQ(run.chart.ShownSamples(), c.shown);
    EXPECT_EQ(run.plotter.Counters().XArg, c.steps);
    EXPECT_EQ(run.plotter.Counters().DataCnt, static_cast<double>(c.shown));
    EXPECT_EQ(run.chart.shows, c.steps);
    const size_t kept = run.chart.SampleCount();
    EXPECT_EQ(kept, std::min<size_t>(static_cast<size_t>(c.steps), 5000));
    for (size_t back = 1; back <= c.shown; ++back) {
        const rsn::TraceSample& shown = run.chart.Sample(kept - back);
        const rsn::TraceSample& stepped = run.samples[run.samples.size() - back];
        ASSERT_EQ(shown.I, stepped.I) << back;
        ASSERT_EQ(shown.fromV, stepped.fromV) << back;
        ASSERT_EQ(shown.v, stepped.v) << back;
    }
}

INSTANTIATE_TEST_SUITE_P(Trace, WideSpan,
                         testing::Values(SpanCase{false, 250, 100, 0, 250, 100, 100},
                                         SpanCase{false, 250, 250, 0, 250, 250, 250},
                                         SpanCase{false, 250, 251, 1, 251, 251, 250},
                                         SpanCase{false, 1000, 3000, 2000, 3000, 3000, 1000},
                                         SpanCase{false, 5000, 7000, 2000, 7000, 7000, 5000},
                                         SpanCase{true, 250, 100, 0, 250, 100, 100},
                                         SpanCase{true, 1000, 3000, 0, 1000, 1000, 1000},
                                         SpanCase{true, 5000, 7000, 0, 5000, 5000, 5000}));

struct SwitchCase {
    bool fixedX;
    int steps;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << (c.fixedX ? "fixed" : "scrolling") << " after " << c.steps;
}

class SpanSwitch : public testing::TestWithParam<SwitchCase> {};

// Back at the standard span, in the middle of a run, the chart is item for item, range and
// counters what it would be had the run stayed at the standard span all along, and so it goes
// on; a wide span chosen in the middle shows what a run at that span all along shows.
TEST_P(SpanSwitch, ANewSpanShowsTheRunAsIfItHadBeenThereAllAlong) {
    const SwitchCase& c = GetParam();
    PlottedRun standard(c.fixedX, rsn::kStandardSpan);
    PlottedRun wide(c.fixedX, 1000);
    PlottedRun switched(c.fixedX, rsn::kStandardSpan);
    for (PlottedRun* run : {&standard, &wide, &switched}) {
        run->Steps(c.steps);
    }

    switched.plotter.SetSpan(1000);
    EXPECT_EQ(switched.chart.ItemCount(), 0u);
    EXPECT_EQ(switched.chart.ShownSamples(), wide.chart.ShownSamples());
    EXPECT_EQ(switched.chart.NewestSampleX(), wide.chart.NewestSampleX());
    EXPECT_EQ(switched.chart.Scale1X().RangeLow, wide.chart.Scale1X().RangeLow);
    EXPECT_EQ(switched.chart.Scale1X().RangeHigh, wide.chart.Scale1X().RangeHigh);

    const int shows = switched.chart.shows;
    switched.plotter.SetSpan(rsn::kStandardSpan);
    EXPECT_EQ(switched.chart.shows, shows + 1); // one repaint for the new span
    for (int more : {0, 1, 150}) {
        standard.Steps(more);
        switched.Steps(more);
        SCOPED_TRACE(more);
        ExpectSameItems(switched.chart, standard.chart);
        EXPECT_EQ(switched.chart.ShownSamples(), 0u);
        EXPECT_EQ(switched.chart.Scale1X().RangeLow, standard.chart.Scale1X().RangeLow);
        EXPECT_EQ(switched.chart.Scale1X().RangeHigh, standard.chart.Scale1X().RangeHigh);
        EXPECT_EQ(switched.plotter.Counters().DataCnt, standard.plotter.Counters().DataCnt);
        EXPECT_EQ(switched.plotter.Counters().XArg, standard.plotter.Counters().XArg);
    }
}

INSTANTIATE_TEST_SUITE_P(Trace, SpanSwitch,
                         testing::Values(SwitchCase{false, 50}, SwitchCase{false, 81},
                                         SwitchCase{false, 300}, SwitchCase{false, 7000},
                                         SwitchCase{true, 50}, SwitchCase{true, 96},
                                         SwitchCase{true, 7000}));

// Before the first run a span changes the X range alone, and the standard span brings back the
// chart's first range; a span the chart cannot show is refused and changes nothing.
TEST(SpanBeforeAnyRun, ChangesTheRangeAloneAndRefusesWhatCannotBeShown) {
    RecordingChart chart;
    rsn::TracePlotter plotter(chart, [] { return false; });
    plotter.SetSpan(5000);
    EXPECT_EQ(chart.Scale1X().RangeLow, 0.0);
    EXPECT_EQ(chart.Scale1X().RangeHigh, 5000.0);
    EXPECT_EQ(chart.ShownSamples(), 0u);
    EXPECT_EQ(chart.shows, 1);
    plotter.SetSpan(5000); // the same span: nothing to redraw
    EXPECT_EQ(chart.shows, 1);
    plotter.SetSpan(rsn::kStandardSpan);
    EXPECT_EQ(chart.Scale1X().RangeLow, 0.0);
    EXPECT_EQ(chart.Scale1X().RangeHigh, 30.0);
    for (int refused : {-1, 5001}) {
        EXPECT_THROW(plotter.SetSpan(refused), std::invalid_argument);
    }
    EXPECT_EQ(plotter.Span(), rsn::kStandardSpan);
    EXPECT_EQ(chart.Scale1X().RangeHigh, 30.0);
}

} // namespace
