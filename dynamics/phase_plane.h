#pragma once
// The (v, u) phase plane of the continuous model behind the Euler step, all from the model's own
// parameters: the nullclines, the equilibria where they meet and their kind, the saddle-node
// current above which there are none, and the direction of a step at any point.

#include "model/neuron.h"

#include <cstddef>
#include <vector>

namespace rsn::dynamics {

// u on the v-nullcline (dv/dt = 0) at potential v with input current I: k (v - vr)(v - vt) + I.
double VNullcline(const NeuronModel& model, double v, double I);
// u on the u-nullcline (du/dt = 0), U(v) of the model's form: b (v - vr) for the linear form;
// b (v - vb)^3 from vb up and 0 below it for the cubic; b (v - vr) at or below vb and
// bAbove (v - vr) above it for the switching form.
double UNullcline(const NeuronModel& model, double v);
// U'(v); at the switching form's vb, the slope at or below it.
double UNullclineSlope(const NeuronModel& model, double v);

// The current at which v is an equilibrium: U(v) - k (v - vr)(v - vt).
double EquilibriumCurrent(const NeuronModel& model, double v);

// (k (vt - vr) + b)^2 / (4 k): for the linear form the nullclines touch at this current and part
// above it.
double SaddleNodeCurrent(const NeuronModel& model);

// How the resting state is lost as the current rises.
enum class RestLossKind {
    None,       // no rest at the lowest current, or it is never lost
    SaddleNode, // the determinant of the Jacobian crosses 0: the rest meets the saddle
    Hopf,       // Andronov-Hopf: the trace crosses 0 while the determinant stays positive
};

struct RestLoss {
    RestLossKind kind = RestLossKind::None;
    double v = 0;       // mV, where along the rest branch
    double current = 0; // pA
    double restV = 0;   // mV, the rest at the lowest current
};

// Follows the rest (the lowest stable equilibrium at fromCurrent) up its branch to where it is
// lost. For the linear form the saddle-node's current is SaddleNodeCurrent exactly.
RestLoss FindRestLoss(const NeuronModel& model, double fromCurrent);

// The current above which the neuron has no rest, from the lowest current of its preset's slider:
// SaddleNodeCurrent for the regular-spiking neuron.
double RestLossCurrent(const NeuronModel& model);

enum class EquilibriumKind { StableNode, StableFocus, Saddle, UnstableNode, UnstableFocus };

struct Equilibrium {
    double v; // mV
    double u; // pA
    EquilibriumKind kind;
};

// Where the nullclines meet at current I, lowest v first (for the linear form: two below the
// saddle-node current, one where they touch, none above it). Each kind from the Jacobian of the
// continuous model there.
std::vector<Equilibrium> Equilibria(const NeuronModel& model, double I);

// The kind of an equilibrium at (v, *) from the trace and determinant of the Jacobian
// [[k (2v - vr - vt) / C, -1 / C], [a U'(v), -a]].
EquilibriumKind KindAt(const NeuronModel& model, double v);
bool Stable(EquilibriumKind kind);

const char* KindName(EquilibriumKind kind); // "stable node", "saddle", ...

struct Direction {
    double dv; // mV per step
    double du; // pA per step
};

// The change of (v, u) over one step of length tau from (v, u) with current I, before any reset.
Direction StepDirection(const NeuronModel& model, double v, double u, double I);

// One point of the phase plane's trail: the state after a step, and whether the step reached it
// through a reset (a jump from the point before it).
struct TrailPoint {
    float v;
    float u;
    bool afterReset;
};

// The latest states of a run in a bounded ring, oldest first.
class Trail {
public:
    explicit Trail(size_t capacity = 1500);
    void Clear();
    // A fresh start from (v, u): the trail so far is dropped.
    void Start(float v, float u);
    void Add(float v, float u, bool afterReset);
    size_t Size() const { return size_; }
    size_t Capacity() const { return points_.size(); }
    // The i-th point, 0 the oldest kept.
    const TrailPoint& At(size_t i) const { return points_[(first_ + i) % points_.size()]; }

private:
    std::vector<TrailPoint> points_;
    size_t first_ = 0;
    size_t size_ = 0;
};

struct PlaneRange {
    double vLow, vHigh; // mV
    double uLow, uHigh; // pA
};

// A view that shows, for every current from minCurrent to maxCurrent, the trajectory from rest
// (vr, 0) and the region where the nullclines meet: the potential from below rest to beyond the
// cut-off, the recovery value over what the runs reach.
PlaneRange DefaultPlaneRange(const NeuronModel& model, float minCurrent, float maxCurrent);
// The same from 0 to maxCurrent.
PlaneRange DefaultPlaneRange(const NeuronModel& model, float maxCurrent);
// The same over the range of the model's preset's slider (from 0 when it starts above 0).
PlaneRange DefaultPlaneRange(const NeuronModel& model);

} // namespace rsn::dynamics
