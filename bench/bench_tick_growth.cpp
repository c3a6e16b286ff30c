// Whether the tick's cost grows with the length of a run. In each mode (scrolling, fixed X axis)
// the tick alone, and the tick with the repaint of the whole chart into an image of the chart's
// size, are timed early in a run (after 1,000 ticks) and late in another (after 1,000,000).
//
// The early and the late run are timed in alternating batches, so that a change in the machine's
// load falls on both alike. Each figure is the median over its batches of the thread's CPU time
// per tick.
//
//   bench_tick_growth [--late-ticks N] [--paint-every-tick]
//
// Prints one line per case, "growth MODE KIND early_ns E late_ns L ratio R", MODE being
// scrolling or fixed and KIND tick or repaint. To reach the late point quickly, the late run's
// chart is painted only over its last 20,000 ticks (long enough for every cache of the painting
// to turn over many times); --paint-every-tick paints every one of its ticks (minutes).
#include "draw/chart_drawing.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "trace/tick.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr uint64_t kEarlyTicks = 1000;
constexpr uint64_t kPaintedTailTicks = 20000;
constexpr int kBatches = 31;

double ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of the trace, as the window drives it at I = 70 pA (a spike every 140 ms or so).
class Run {
public:
    Run(bool fixedX, bool repaint) : fixedX_(fixedX), repaint_(repaint) {
        if (repaint_) {
            image_ = QImage(rsn::kChartDefaultSize, QImage::Format_RGB32);
        }
        model_.Initialise();
        model_.I_ = 70;
        rsn::TraceReset(contents_, counters_);
    }

    // Ticks until `ticks` have been made since the start; paints those from `paintFrom` on.
    void AdvanceTo(uint64_t ticks, uint64_t paintFrom) {
        while (ticks_ < ticks) {
            Tick(ticks_ >= paintFrom);
        }
    }

    // The thread's CPU time per tick over the next `count` ticks, each painted when repainting.
    double TimePerTick(int count) {
        const double start = ThreadCpuNanoseconds();
        for (int i = 0; i < count; ++i) {
            Tick(true);
        }
        return (ThreadCpuNanoseconds() - start) / count;
    }

private:
    void Tick(bool paint) {
        rsn::SimulationTick(model_, counters_, contents_, fixedX_);
        ++ticks_;
        if (repaint_ && paint) {
            QPainter painter(&image_);
            drawing_.Paint(painter, contents_, image_.size(), palette_);
        }
    }

    bool fixedX_;
    bool repaint_;
    rsn::ChartContents contents_;
    rsn::ChartDrawing drawing_;
    QPalette palette_ = QGuiApplication::palette();
    QImage image_;
    rsn::NeuronModel model_;
    rsn::TraceCounters counters_;
    uint64_t ticks_ = 0;
};

void Measure(bool fixedX, bool repaint, uint64_t lateTicks, bool paintEveryTick) {
    Run early(fixedX, repaint);
    early.AdvanceTo(kEarlyTicks, 0);
    Run late(fixedX, repaint);
    const uint64_t paintFrom =
        paintEveryTick || lateTicks < kPaintedTailTicks ? 0 : lateTicks - kPaintedTailTicks;
    late.AdvanceTo(lateTicks, paintFrom);

    // About 0.05 ms of work per batch for the tick alone, 0.4 ms with the repaint.
    const int perBatch = repaint ? 4 : 200;
    std::vector<double> earlyTimes;
    std::vector<double> lateTimes;
    for (int batch = 0; batch < kBatches; ++batch) {
        if (batch % 2 == 0) {
            earlyTimes.push_back(early.TimePerTick(perBatch));
            lateTimes.push_back(late.TimePerTick(perBatch));
        } else {
            lateTimes.push_back(late.TimePerTick(perBatch));
            earlyTimes.push_back(early.TimePerTick(perBatch));
        }
    }
    const double earlyNs = Median(earlyTimes);
    const double lateNs = Median(lateTimes);
    std::printf("growth %s %s early_ns %.1f late_ns %.1f ratio %.3f\n",
                fixedX ? "fixed" : "scrolling", repaint ? "repaint" : "tick", earlyNs, lateNs,
                lateNs / earlyNs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    uint64_t lateTicks = 1000000;
    bool paintEveryTick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--late-ticks") == 0 && i + 1 < argc) {
            lateTicks = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--paint-every-tick") == 0) {
            paintEveryTick = true;
        } else {
            std::fputs("usage: bench_tick_growth [--late-ticks N] [--paint-every-tick]\n", stderr);
            return 2;
        }
    }
    if (lateTicks < kEarlyTicks) {
        std::fputs("bench_tick_growth: --late-ticks must be at least 1000\n", stderr);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    rsn::SetUpFpu();
    for (const bool fixedX : {false, true}) {
        for (const bool repaint : {false, true}) {
            Measure(fixedX, repaint, lateTicks, paintEveryTick);
        }
    }
    return 0;
}
