#include "phase_plane.h"

#include <algorithm>
#include <cmath>

namespace rsn::dynamics {

double VNullcline(const NeuronModel& model, double v, double I) {
    return double(model.k) * (v - double(model.vr)) * (v - double(model.vt)) + I;
}

double UNullcline(const NeuronModel& model, double v) {
    return double(model.b) * (v - double(model.vr));
}

double SaddleNodeCurrent(const NeuronModel& model) {
    const double k = model.k;
    const double slope = k * (double(model.vt) - double(model.vr)) + double(model.b);
    return slope * slope / (4 * k);
}

EquilibriumKind KindAt(const NeuronModel& model, double v) {
    // Jacobian of dv/dt = (k (v - vr)(v - vt) - u + I) / C, du/dt = a (b (v - vr) - u).
    const double C = model.C;
    const double a = model.a;
    const double dvdv = double(model.k) * (2 * v - double(model.vr) - double(model.vt)) / C;
    const double dvdu = -1 / C;
    const double dudv = a * double(model.b);
    const double dudu = -a;
    const double trace = dvdv + dudu;
    const double det = dvdv * dudu - dvdu * dudv;
    if (det < 0) {
        return EquilibriumKind::Saddle;
    }
    const bool focus = trace * trace < 4 * det;
    if (trace < 0) {
        return focus ? EquilibriumKind::StableFocus : EquilibriumKind::StableNode;
    }
    return focus ? EquilibriumKind::UnstableFocus : EquilibriumKind::UnstableNode;
}

std::vector<Equilibrium> Equilibria(const NeuronModel& model, double I) {
    // With x = v - vr: k x^2 - (k (vt - vr) + b) x + I = 0.
    const double k = model.k;
    const double slope = k * (double(model.vt) - double(model.vr)) + double(model.b);
    const double discriminant = slope * slope - 4 * k * I;
    std::vector<Equilibrium> found;
    if (discriminant < 0 || k == 0) {
        return found;
    }
    const double root = std::sqrt(discriminant);
    const double roots[] = {(slope - root) / (2 * k), (slope + root) / (2 * k)};
    for (size_t i = 0; i < (discriminant == 0 ? 1U : 2U); ++i) {
        const double v = roots[i] + double(model.vr);
        found.push_back({v, UNullcline(model, v), KindAt(model, v)});
    }
    return found;
}

const char* KindName(EquilibriumKind kind) {
    switch (kind) {
    case EquilibriumKind::StableNode:
        return "stable node";
    case EquilibriumKind::StableFocus:
        return "stable focus";
    case EquilibriumKind::Saddle:
        return "saddle";
    case EquilibriumKind::UnstableNode:
        return "unstable node";
    case EquilibriumKind::UnstableFocus:
        return "unstable focus";
    }
    return "";
}

Direction StepDirection(const NeuronModel& model, double v, double u, double I) {
    const double tau = model.tau;
    return {tau * (VNullcline(model, v, I) - u) / double(model.C),
            tau * double(model.a) * (UNullcline(model, v) - u)};
}

Trail::Trail(size_t capacity) : points_(std::max<size_t>(capacity, 1)) {}

void Trail::Clear() {
    first_ = 0;
    size_ = 0;
}

void Trail::Start(float v, float u) {
    Clear();
    Add(v, u, false);
}

void Trail::Add(float v, float u, bool afterReset) {
    const size_t capacity = points_.size();
    if (size_ == capacity) {
        points_[first_] = {v, u, afterReset};
        first_ = (first_ + 1) % capacity;
    } else {
        points_[(first_ + size_) % capacity] = {v, u, afterReset};
        ++size_;
    }
}

PlaneRange DefaultPlaneRange(const NeuronModel& model, float maxCurrent) {
    // Runs from rest at a spread of currents; the nullclines meet between rest and the saddle.
    double uLow = 0;
    double uHigh = 0;
    constexpr int kCurrents = 15;
    for (int i = 0; i < kCurrents; ++i) {
        NeuronModel run = model;
        run.I_ = float(double(maxCurrent) * i / (kCurrents - 1));
        run.PlaceState(model.vr, 0);
        for (int step = 0; step < 3000; ++step) {
            run.Step();
            uLow = std::min(uLow, double(run.LastU));
            uHigh = std::max(uHigh, double(run.LastU));
        }
    }
    for (const Equilibrium& point : Equilibria(model, 0)) {
        uLow = std::min(uLow, point.u);
        uHigh = std::max(uHigh, point.u);
    }
    const double margin = 0.08 * (uHigh - uLow);
    const double vSpan = double(model.vpeak) - double(model.vr);
    return {double(model.vr) - 0.2 * vSpan, double(model.vpeak) + 0.1 * vSpan, uLow - margin,
            uHigh + margin};
}

} // namespace rsn::dynamics
