// One simulation tick in the steady state (the chart's window full), without and with the
// repaint of the whole chart, each also as a share of the 10 ms tick period. The goal is at
// most 2 % with the repaint.
#include "draw/chart_drawing.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "offscreen_application.h"
#include "trace/tick.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr int kWarmUpTicks = 400; // well past the 97 ticks after which either mode is full

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// "pct_of_10ms_tick": the CPU time of one iteration as a percentage of the 10 ms tick period.
void ReportShareOfTick(benchmark::State& state, double cpuSeconds) {
    const double perTick = cpuSeconds / static_cast<double>(state.iterations());
    state.counters["pct_of_10ms_tick"] = 100 * perTick / 0.010;
}

struct Run {
    rsn::NeuronModel model;
    rsn::TraceCounters counters;

    void Start(rsn::ChartContents& chart, bool fixedX) {
        rsn::SetUpFpu();
        model.Initialise();
        model.I_ = 70; // a spike every 140 ms or so
        rsn::TraceReset(chart, counters);
        for (int i = 0; i < kWarmUpTicks; ++i) {
            rsn::SimulationTick(model, counters, chart, fixedX);
        }
    }
};

// The tick alone: the step and the work on the chart's contents.
void BM_Tick(benchmark::State& state) {
    const bool fixedX = state.range(0) != 0;
    rsn::ChartContents chart;
    Run run;
    run.Start(chart, fixedX);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        rsn::SimulationTick(run.model, run.counters, chart, fixedX);
    }
    ReportShareOfTick(state, ThreadCpuSeconds() - start);
    benchmark::DoNotOptimize(chart.Item(0));
}
BENCHMARK(BM_Tick)->ArgName("fixedX")->Arg(0)->Arg(1);

// The tick and the paint it asks for, into an image of the chart's size, as the screen would get.
void BM_TickWithRepaint(benchmark::State& state) {
    rsn::bench::EnsureApplication<QGuiApplication>("bench_tick");
    const bool fixedX = state.range(0) != 0;
    rsn::ChartContents chart;
    rsn::ChartDrawing drawing;
    Run run;
    run.Start(chart, fixedX);
    QImage image(rsn::kChartDefaultSize, QImage::Format_RGB32);
    const QPalette palette = QGuiApplication::palette();
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        rsn::SimulationTick(run.model, run.counters, chart, fixedX);
        QPainter painter(&image);
        drawing.Paint(painter, chart, image.size(), palette);
    }
    ReportShareOfTick(state, ThreadCpuSeconds() - start);
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_TickWithRepaint)->ArgName("fixedX")->Arg(0)->Arg(1);

// A wide span's columns alone: the strokes of the newest `ms` samples of a firing run, worked
// out anew (as for every frame of a running chart at that span).
void BM_SpanColumns(benchmark::State& state) {
    rsn::SetUpFpu();
    rsn::ChartContents chart;
    rsn::TracePlotter plotter(chart, [] { return false; });
    plotter.SetSpan(static_cast<int>(state.range(0)));
    rsn::NeuronModel model;
    model.Initialise();
    model.I_ = 70;
    plotter.RunStarted(model.I_, model.LastV, model.LastU);
    for (uint64_t step = 1; step <= 6000; ++step) {
        const rsn::StepOutcome outcome = model.Step();
        plotter.Stepped({step, model.I_, outcome.fromV, outcome.fromU, model.LastV, model.LastU,
                         outcome.reset});
    }
    rsn::ChartDrawing drawing;
    for (auto _ : state) {
        chart.ShowSamples(chart.ShownSamples(), chart.NewestSampleX()); // a new revision
        benchmark::DoNotOptimize(drawing.Strokes(chart, rsn::kChartDefaultSize).data());
    }
}
BENCHMARK(BM_SpanColumns)->ArgName("ms")->Arg(1000)->Arg(5000);

} // namespace
