// The model step against a plain double loop of the same formula. Both loops carry their state
// from step to step, so each measures the latency of one dependent step.
#include "model/fpu.h"
#include "model/neuron.h"

#include <benchmark/benchmark.h>

namespace {

void BM_NeuronStep(benchmark::State& state) {
    rsn::NeuronModel model;
    model.Initialise();
    model.I_ = 70;
    for (auto _ : state) {
        model.Step();
    }
    benchmark::DoNotOptimize(model.LastV);
    if (rsn::FpuFaultPending()) {
        state.SkipWithError("floating-point fault");
    }
}
BENCHMARK(BM_NeuronStep);

// The same formula and order in double, with nothing rounded to float.
struct PlainNeuron {
    double C = 100, vr = -60, vt = -40, k = 0.7, a = 0.03, b = -2, c = -50, d = 100, vpeak = 35,
           tau = 1, I = 70;
};

__attribute__((noinline)) void PlainStep(const PlainNeuron& n, double v, double u, double& nextV,
                                         double& nextU) {
    nextV = ((v - n.vr) * n.k * (v - n.vt) - u + n.I) * n.tau / n.C + v;
    nextU = n.tau * n.a * ((nextV - n.vr) * n.b - u) + u;
    if (nextV >= n.vpeak) {
        nextV = n.c;
        nextU += n.d;
    }
}

void BM_PlainDoubleStep(benchmark::State& state) {
    PlainNeuron neuron;
    benchmark::DoNotOptimize(&neuron);
    double v = -60;
    double u = 0;
    for (auto _ : state) {
        double nextV = 0;
        double nextU = 0;
        PlainStep(neuron, v, u, nextV, nextU);
        u = nextU;
        v = nextV;
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_PlainDoubleStep);

} // namespace
