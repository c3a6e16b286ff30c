// The model's step against the same step as a bare loop: long double operations in the model's
// order, rounded to float where the model stores, inline in the loop with nothing around them.
// That loop is the floor of a bit-exact step on the x87 unit; what the model adds on top of it
// (the call, its fields, the fault flags left for the caller) is the ratio. Both loops carry
// their state from step to step, so each measures the latency of one dependent step.
#include "model/fpu.h"
#include "model/neuron.h"

#include <benchmark/benchmark.h>

#include <cfloat>

namespace {

constexpr float kCurrent = 70; // pA: the neuron fires, so both loops take the reset branch too

void BM_NeuronStep(benchmark::State& state) {
    rsn::NeuronModel model;
    model.Initialise();
    model.I_ = kCurrent;
    for (auto _ : state) {
        model.Step();
    }
    benchmark::DoNotOptimize(model.LastV);
    if (rsn::FpuFaultPending()) {
        state.SkipWithError("floating-point fault");
    }
}
BENCHMARK(BM_NeuronStep);

#if LDBL_MANT_DIG == 64
// The regular-spiking parameters as the model holds them: floats, widened at every use.
struct BareParameters {
    float C = 100, vr = -60, vt = -40, k = 0.7F, a = 0.03F, b = -2, c = -50, d = 100, vpeak = 35,
          tau = 1, I = kCurrent;
};

// One step of the bare loop, inline wherever it is used.
[[gnu::always_inline]] inline void BareStep(const BareParameters& p, float& v, float& u) {
    using X = long double;
    X potential = X(v) - X(p.vr);
    potential = potential * X(p.k);
    potential = potential * (X(v) - X(p.vt));
    potential = potential - X(u);
    potential = potential + X(p.I);
    potential = potential * X(p.tau);
    potential = potential / X(p.C);
    potential = potential + X(v);
    const float nextV = static_cast<float>(potential);

    const X rate = X(p.tau) * X(p.a);
    X drive = X(nextV) - X(p.vr);
    drive = drive * X(p.b);
    drive = drive - X(u);
    const float nextU = static_cast<float>(rate * drive + X(u));

    if (nextV >= p.vpeak) {
        v = p.c;
        u = static_cast<float>(X(nextU) + X(p.d));
    } else {
        v = nextV;
        u = nextU;
    }
}

void BM_BareX87Step(benchmark::State& state) {
    BareParameters p;
    // Run-time values, as the model's fields are: the compiler may not fold them into the step.
    benchmark::DoNotOptimize(&p);
    float v = p.vr;
    float u = 0;
    for (auto _ : state) {
        BareStep(p, v, u);
    }
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(u);

    // Untimed: as many steps again beside the model's, each of which must give the same bits, or
    // the bare loop is not the model's computation.
    rsn::NeuronModel model = rsn::NeuronModel::StartingAt(kCurrent, -60, 0);
    v = p.vr;
    u = 0;
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        BareStep(p, v, u);
        model.Step();
        if (model.LastV != v || model.LastU != u) {
            state.SkipWithError("the bare loop's step differs from the model's");
            break;
        }
    }
}
BENCHMARK(BM_BareX87Step);
#endif

} // namespace
