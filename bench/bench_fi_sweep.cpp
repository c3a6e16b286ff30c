// The f-I sweep over all 1001 slider positions, 3000 steps each from rest: the fast sweep
// (neurons side by side, every core) against the plain loop that steps one neuron after the other.
// Wall time, since the fast sweep runs on several threads.
#include "dynamics/fi_sweep.h"
#include "model/fpu.h"
#include "model/slider_scale.h"

#include <benchmark/benchmark.h>

namespace {

using namespace rsn::dynamics;

void BM_FiSweepPlain(benchmark::State& state) {
    rsn::SetUpFpu();
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SweepPlain(scale, kFiSweepSteps));
    }
}
BENCHMARK(BM_FiSweepPlain)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FiSweepFast(benchmark::State& state) {
    rsn::SetUpFpu();
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    SweepControl control;
    control.threads = unsigned(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sweep(scale, kFiSweepSteps, control));
    }
}
// 0: one thread per core; 1: interleaving alone.
BENCHMARK(BM_FiSweepFast)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
