#pragma once
// The bifurcation diagram of a neuron over its slider's currents: the equilibria's potential
// against the current with each piece's kind, the points where an equilibrium turns (saddle-node)
// or a focus changes stability (Andronov-Hopf), the spiking regime the exact step shows at every
// slider position, and whether the neuron is an integrator or a resonator, with the reason.

#include "dynamics/fi_sweep.h"
#include "dynamics/phase_plane.h"
#include "model/neuron.h"
#include "model/slider_scale.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rsn::dynamics {

// A run of the equilibrium curve I(v) = U(v) - k (v - vr)(v - vt) of one kind, lowest v first.
struct BranchPiece {
    EquilibriumKind kind;
    std::vector<double> v;       // mV
    std::vector<double> current; // pA, I(v) at each
};

// A point of the curve where an equilibrium changes: the determinant of the Jacobian crosses 0
// (saddle-node: the curve turns) or the trace crosses 0 while the determinant is positive
// (Andronov-Hopf).
struct BifurcationPoint {
    RestLossKind kind;
    double v;       // mV
    double current; // pA
};

// What the exact step does at one slider position, from rest, after a transient.
struct SpikingSample {
    int32_t position = 0;
    float current = 0;         // pA
    float vLow = 0;            // mV, the band of v visited after the first second
    float vHigh = 0;           //
    std::vector<float> resetU; // pA, u after each reset after the first second
    bool faulted = false;      // a floating-point fault was flagged during the run
    bool Fired() const { return !resetU.empty(); }
};

enum class NeuronVerdict { Integrator, Resonator, Undecided };

struct BifurcationDiagram {
    double currentLow = 0; // pA, the slider's range
    double currentHigh = 0;
    std::vector<BranchPiece> pieces;
    std::vector<BifurcationPoint> points; // every turn and Hopf point on the curve, lowest v first
    RestLoss restLoss;                    // where the rest of the lowest current is lost
    std::vector<SpikingSample> spiking;   // one per slider position; empty when not computed
    NeuronVerdict verdict = NeuronVerdict::Undecided;
    std::string reason; // one or two sentences: the verdict and why
};

// Steps of each run of the spiking regime, and the transient left out of it.
constexpr uint64_t kBifurcationSteps = 3000;
constexpr uint64_t kBifurcationTransient = 1000;
// Resets after the transient whose u is kept per position (a burst's spikes, a few periods).
constexpr size_t kMaxResetsKept = 64;

// The curve, its points and the verdict: no stepping, quick.
BifurcationDiagram EquilibriumDiagram(const NeuronModel& neuron, const SliderScale& scale);

// The spiking regime at every slider position, side by side on every core (bit for bit the runs
// of NeuronModel::Step()); cancellable between groups as the f-I sweep.
std::vector<SpikingSample> SpikingRegime(const NeuronModel& neuron, const SliderScale& scale,
                                         const SweepControl& control = {});

// Both.
BifurcationDiagram ComputeBifurcation(const NeuronModel& neuron, const SliderScale& scale,
                                      const SweepControl& control = {});

const char* VerdictName(NeuronVerdict verdict); // "integrator", "resonator", "undecided"

} // namespace rsn::dynamics
