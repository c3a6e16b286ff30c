// One frame of the running window, offscreen: the tick as the timer delivers it and the repaint
// and flush it asks for, against one frame of the bare window whose widget in the chart's place
// paints a white area and an 80-point line (the baseline of the window's CPU share in
// tools/bench.py). A quick and steady figure for the window's own part of that share; the
// share itself, with a real display, is what tools/bench.py measures. The chart's wide spans are
// measured at ten steps of the run between two frames.
#include "line_area.h"
#include "offscreen_application.h"
#include "ui/chart_span.h"
#include "ui/main_window.h"
#include "widgets/data_chart.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

// Counts the paint events a widget gets, so that a frame that painted nothing shows.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int64_t paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// One frame: the events the tick caused (the update request) are handled, which paints and
// flushes.
void Frame() {
    QCoreApplication::processEvents();
}

void BM_WindowFrame(benchmark::State& state) {
    rsn::bench::EnsureApplication<QApplication>("bench_window_frame");
    TfrmRSNeuron window;
    window.show();
    window.BButStart->click();
    window.Model().I_ = static_cast<float>(state.range(0));
    for (int i = 0; i < 400; ++i) { // the chart full and its X axis scrolling
        window.DeliverTick();
        Frame();
    }
    PaintCount count(window.chartNeuron);
    for (auto _ : state) {
        window.DeliverTick();
        Frame();
    }
    state.counters["paints_per_frame"] =
        static_cast<double>(count.paints) / static_cast<double>(state.iterations());
}
// At the starting current, resting (as tools/bench.py runs it), and firing.
BENCHMARK(BM_WindowFrame)->ArgName("pA")->Arg(10)->Arg(70);

// The same frame at a wide span of the chart, with the run at `samples` times the original pace
// (that many steps in each tick, one frame a tick): the chart full, firing at 70 pA.
void BM_WindowFrameSpan(benchmark::State& state) {
    rsn::bench::EnsureApplication<QApplication>("bench_window_frame");
    TfrmRSNeuron window;
    window.show();
    window.chartSpan->Choose(static_cast<int>(state.range(0)));
    window.Session().SetPaceTenths(static_cast<int>(10 * state.range(1)));
    window.BButStart->click();
    window.Model().I_ = 70;
    for (int64_t i = 0; i < state.range(0) + 400; i += state.range(1)) { // full and scrolling
        window.DeliverTick();
        Frame();
    }
    PaintCount count(window.chartNeuron);
    for (auto _ : state) {
        window.DeliverTick();
        Frame();
    }
    state.counters["paints_per_frame"] =
        static_cast<double>(count.paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowFrameSpan)->ArgNames({"ms", "samples"})->Args({1000, 10})->Args({5000, 10});

void BM_BareFrame(benchmark::State& state) {
    rsn::bench::EnsureApplication<QApplication>("bench_window_frame");
    QWidget window;
    window.resize(772, 324);
    auto* area = new rsn::bench::LineArea(&window);
    area->setGeometry(-8, 12, 545, 278);
    window.show();
    for (int i = 0; i < 400; ++i) {
        area->Advance();
        Frame();
    }
    PaintCount count(area);
    for (auto _ : state) {
        area->Advance();
        Frame();
    }
    state.counters["paints_per_frame"] =
        static_cast<double>(count.paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareFrame);

} // namespace
