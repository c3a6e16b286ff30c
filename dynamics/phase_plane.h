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
// u on the u-nullcline (du/dt = 0): b (v - vr).
double UNullcline(const NeuronModel& model, double v);

// (k (vt - vr) + b)^2 / (4 k): the nullclines touch at this current and part above it.
double SaddleNodeCurrent(const NeuronModel& model);

enum class EquilibriumKind { StableNode, StableFocus, Saddle, UnstableNode, UnstableFocus };

struct Equilibrium {
    double v; // mV
    double u; // pA
    EquilibriumKind kind;
};

// Where the nullclines meet at current I, lowest v first: two below the saddle-node current, one
// where they touch, none above it. Each kind from the Jacobian of the continuous model there.
std::vector<Equilibrium> Equilibria(const NeuronModel& model, double I);

// The kind of an equilibrium at (v, *) from the trace and determinant of the Jacobian.
EquilibriumKind KindAt(const NeuronModel& model, double v);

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

// A view that shows, for every current from 0 to maxCurrent, the trajectory from rest and the
// region where the nullclines meet: the potential from below rest to beyond the cut-off, the
// recovery value over what the run at the highest current reaches.
PlaneRange DefaultPlaneRange(const NeuronModel& model, float maxCurrent);

} // namespace rsn::dynamics
