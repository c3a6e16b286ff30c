// The window's tick as the timer delivers it (step, plot, publish on the run channel, repaint
// request), in the steady state, with no follower and with one. The events the repaint request
// posts are handled every 100 ticks, as the event loop would between ticks.
#include "offscreen_application.h"
#include "trace/run_channel.h"
#include "ui/guard.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

struct CountingFollower : rsn::RunFollower {
    uint64_t resets = 0;
    void Stepped(const rsn::RunSample& sample) override { resets += sample.reset ? 1 : 0; }
};

void WindowTick(benchmark::State& state, bool follow) {
    rsn::bench::EnsureApplication<QApplication>("bench_window_tick");
    TfrmRSNeuron window;
    CountingFollower follower;
    if (follow) {
        window.Channel().Subscribe(&follower);
    }
    window.BButStart->click();
    window.Model().I_ = 70;
    for (int i = 0; i < 400; ++i) {
        window.DeliverTick();
    }
    int sincePosted = 0;
    for (auto _ : state) {
        window.DeliverTick();
        if (++sincePosted == 100) {
            QCoreApplication::sendPostedEvents();
            sincePosted = 0;
        }
    }
    benchmark::DoNotOptimize(follower.resets);
}

void BM_WindowTick(benchmark::State& state) {
    WindowTick(state, false);
}
void BM_WindowTickFollowed(benchmark::State& state) {
    WindowTick(state, true);
}
BENCHMARK(BM_WindowTick);
BENCHMARK(BM_WindowTickFollowed);

} // namespace
