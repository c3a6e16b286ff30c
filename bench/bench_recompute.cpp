// What the views recompute after a change of the neuron, for every preset over its slider's range:
// the f-I sweep (1001 positions x 3000 samples from rest) and the bifurcation diagram (the
// equilibrium curve and the spiking regime, 1001 x 3000 samples), each alone and both from one pass
// of the runs. Wall time, on every core.
#include "dynamics/bifurcation.h"
#include "dynamics/fi_sweep.h"
#include "dynamics/slider_sweeps.h"
#include "model/cell.h"
#include "model/fpu.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace rsn::dynamics;

void BM_RecomputeFiSweep(benchmark::State& state) {
    rsn::SetUpFpu();
    const rsn::CellPreset& preset = rsn::CellPresets()[size_t(state.range(0))];
    const rsn::NeuronModel neuron = rsn::PresetNeuron(preset.cell);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sweep(neuron, preset.current, kFiSweepSteps));
    }
    state.SetLabel(std::string(preset.key));
}

void BM_RecomputeBifurcation(benchmark::State& state) {
    rsn::SetUpFpu();
    const rsn::CellPreset& preset = rsn::CellPresets()[size_t(state.range(0))];
    const rsn::NeuronModel neuron = rsn::PresetNeuron(preset.cell);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeBifurcation(neuron, preset.current));
    }
    state.SetLabel(std::string(preset.key));
}

// Both views from one pass of the runs, as the window computes them when both are open.
void BM_RecomputeBothViews(benchmark::State& state) {
    rsn::SetUpFpu();
    const rsn::CellPreset& preset = rsn::CellPresets()[size_t(state.range(0))];
    const rsn::NeuronModel neuron = rsn::PresetNeuron(preset.cell);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeSliderSweeps(neuron, preset.current));
    }
    state.SetLabel(std::string(preset.key));
}

// The argument is the preset's index in CellPresets(): rs, ib, ch, lts, fs, tc, rtn.
BENCHMARK(BM_RecomputeFiSweep)->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeBifurcation)->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeBothViews)->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
