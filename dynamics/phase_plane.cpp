#include "phase_plane.h"

#include "model/cell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace rsn::dynamics {

namespace {

// One piece of the equilibrium current U(v) - k (v - vr)(v - vt) on which U is one polynomial:
// a line of the given slope through vr, or the cubic b (v - vb)^3.
struct Piece {
    double low;  // mV
    double high; // mV
    bool cubic;
    double slope; // pA/mV, for a line
};

double PieceCurrent(const NeuronModel& model, const Piece& piece, double v) {
    const double quadratic = double(model.k) * (v - double(model.vr)) * (v - double(model.vt));
    if (piece.cubic) {
        const double above = v - double(model.vb);
        return double(model.b) * above * above * above - quadratic;
    }
    return piece.slope * (v - double(model.vr)) - quadratic;
}

// Where the piece's current turns (its derivative is 0), within the piece.
std::vector<double> PieceTurns(const NeuronModel& model, const Piece& piece) {
    const double k = model.k;
    const double mid = (double(model.vr) + double(model.vt)) / 2;
    std::vector<double> turns;
    if (!piece.cubic) {
        // slope - k (2v - vr - vt) = 0.
        if (k != 0) {
            turns.push_back(mid + piece.slope / (2 * k));
        }
    } else {
        // With x = v - vb: 3 b x^2 - 2 k x - 2 k (vb - mid) = 0.
        const double A = 3 * double(model.b);
        const double B = -2 * k;
        const double C = -2 * k * (double(model.vb) - mid);
        if (A == 0) {
            if (B != 0) {
                turns.push_back(double(model.vb) - C / B);
            }
        } else {
            const double discriminant = B * B - 4 * A * C;
            if (discriminant >= 0) {
                const double root = std::sqrt(discriminant);
                turns.push_back(double(model.vb) + (-B - root) / (2 * A));
                turns.push_back(double(model.vb) + (-B + root) / (2 * A));
            }
        }
    }
    std::erase_if(turns, [&](double v) { return !(v > piece.low && v < piece.high); });
    std::sort(turns.begin(), turns.end());
    return turns;
}

// The pieces of the model's form, lowest first, over a span wide enough for every equilibrium
// worth showing.
std::vector<Piece> Pieces(const NeuronModel& model) {
    constexpr double kReach = 1e4; // mV either side of vr
    const double low = double(model.vr) - kReach;
    const double high = double(model.vr) + kReach;
    const double vb = model.vb;
    switch (model.recovery) {
    case Recovery::Linear:
        break;
    case Recovery::Cubic:
        return {{low, vb, false, 0}, {vb, high, true, 0}};
    case Recovery::Switching:
        return {{low, vb, false, double(model.b)}, {vb, high, false, double(model.bAbove)}};
    }
    return {{low, high, false, double(model.b)}};
}

// The roots of PieceCurrent - I on [from, to], where it is monotonic, by bisection.
std::optional<double> MonotonicRoot(const NeuronModel& model, const Piece& piece, double from,
                                    double to, double I) {
    double fromValue = PieceCurrent(model, piece, from) - I;
    const double toValue = PieceCurrent(model, piece, to) - I;
    if (fromValue == 0) {
        return from;
    }
    if (toValue == 0) {
        return to;
    }
    if ((fromValue < 0) == (toValue < 0)) {
        return std::nullopt;
    }
    for (int i = 0; i < 200 && from < to; ++i) {
        const double mid = from + (to - from) / 2;
        if (mid <= from || mid >= to) {
            break;
        }
        const double midValue = PieceCurrent(model, piece, mid) - I;
        if ((midValue < 0) == (fromValue < 0)) {
            from = mid;
            fromValue = midValue;
        } else {
            to = mid;
        }
    }
    return from + (to - from) / 2;
}

// A sign of the determinant of the Jacobian at an equilibrium at v (it is a / C times this).
double CurrentSlope(const NeuronModel& model, double v) {
    return UNullclineSlope(model, v) -
           double(model.k) * (2 * v - double(model.vr) - double(model.vt));
}

} // namespace

double VNullcline(const NeuronModel& model, double v, double I) {
    return double(model.k) * (v - double(model.vr)) * (v - double(model.vt)) + I;
}

double UNullcline(const NeuronModel& model, double v) {
    switch (model.recovery) {
    case Recovery::Linear:
        break;
    case Recovery::Cubic: {
        const double above = v - double(model.vb);
        return v >= double(model.vb) ? double(model.b) * above * above * above : 0.0;
    }
    case Recovery::Switching:
        return (v <= double(model.vb) ? double(model.b) : double(model.bAbove)) *
               (v - double(model.vr));
    }
    return double(model.b) * (v - double(model.vr));
}

double UNullclineSlope(const NeuronModel& model, double v) {
    switch (model.recovery) {
    case Recovery::Linear:
        break;
    case Recovery::Cubic: {
        const double above = v - double(model.vb);
        return v >= double(model.vb) ? 3 * double(model.b) * above * above : 0.0;
    }
    case Recovery::Switching:
        return v <= double(model.vb) ? double(model.b) : double(model.bAbove);
    }
    return model.b;
}

double EquilibriumCurrent(const NeuronModel& model, double v) {
    return UNullcline(model, v) - double(model.k) * (v - double(model.vr)) * (v - double(model.vt));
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
    const double dudv = a * UNullclineSlope(model, v);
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

bool Stable(EquilibriumKind kind) {
    return kind == EquilibriumKind::StableNode || kind == EquilibriumKind::StableFocus;
}

std::vector<Equilibrium> Equilibria(const NeuronModel& model, double I) {
    if (model.recovery != Recovery::Linear) {
        // Each piece split where its current turns; one root at most between turns.
        std::vector<Equilibrium> found;
        for (const Piece& piece : Pieces(model)) {
            std::vector<double> bounds{piece.low};
            const std::vector<double> turns = PieceTurns(model, piece);
            bounds.insert(bounds.end(), turns.begin(), turns.end());
            bounds.push_back(piece.high);
            for (size_t i = 0; i + 1 < bounds.size(); ++i) {
                const auto v = MonotonicRoot(model, piece, bounds[i], bounds[i + 1], I);
                // vb itself belongs to the piece below it (switching) or above it (cubic).
                const bool foreign = v && piece.high == double(model.vb) && *v == piece.high &&
                                     model.recovery == Recovery::Cubic;
                const bool foreignLow = v && piece.low == double(model.vb) && *v == piece.low &&
                                        model.recovery == Recovery::Switching;
                if (!v || foreign || foreignLow ||
                    (!found.empty() && std::abs(found.back().v - *v) < 1e-9)) {
                    continue;
                }
                found.push_back({*v, UNullcline(model, *v), KindAt(model, *v)});
            }
        }
        return found;
    }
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

RestLoss FindRestLoss(const NeuronModel& model, double fromCurrent) {
    RestLoss loss;
    const std::vector<Equilibrium> found = Equilibria(model, fromCurrent);
    const auto rest = std::find_if(found.begin(), found.end(),
                                   [](const Equilibrium& point) { return Stable(point.kind); });
    const double k = model.k;
    if (rest == found.end()) {
        loss.current = -std::numeric_limits<double>::infinity();
        return loss;
    }
    loss.restV = rest->v;
    loss.current = std::numeric_limits<double>::infinity();
    if (!(k > 0) || !(model.a > 0)) {
        return loss;
    }
    // The trace, k (2v - vr - vt) / C - a, is 0 at one potential whatever the form.
    const double mid = (double(model.vr) + double(model.vt)) / 2;
    const double hopfV = mid + double(model.a) * double(model.C) / (2 * k);
    if (model.recovery == Recovery::Linear) {
        const double foldV = mid + double(model.b) / (2 * k);
        if (hopfV < foldV) {
            loss = {RestLossKind::Hopf, hopfV, EquilibriumCurrent(model, hopfV), rest->v};
        } else {
            loss = {RestLossKind::SaddleNode, foldV, SaddleNodeCurrent(model), rest->v};
        }
        return loss;
    }
    // Up the branch from the rest: the determinant (a / C times the slope of the equilibrium
    // current) falls to 0 before the trace reaches 0, or it does not.
    constexpr double kStep = 0.01; // mV
    const double vb = model.vb;
    double v = rest->v;
    while (v < hopfV) {
        const double next = std::min(v + kStep, hopfV);
        if (model.recovery == Recovery::Switching && v <= vb && next > vb) {
            // The switch: a fall of the current across vb, or a slope above it that is not
            // positive, loses the rest at vb itself.
            const double above = double(model.bAbove) * (vb - double(model.vr)) -
                                 k * (vb - double(model.vr)) * (vb - double(model.vt));
            if (above < EquilibriumCurrent(model, vb) ||
                double(model.bAbove) - k * (2 * vb - double(model.vr) - double(model.vt)) <= 0) {
                return {RestLossKind::SaddleNode, vb, EquilibriumCurrent(model, vb), rest->v};
            }
        }
        if (CurrentSlope(model, next) <= 0) {
            double low = v;
            double high = next;
            if (model.recovery == Recovery::Switching && low <= vb && high > vb) {
                low = std::nextafter(vb, high);
            }
            for (int i = 0; i < 100; ++i) {
                const double middle = low + (high - low) / 2;
                (CurrentSlope(model, middle) > 0 ? low : high) = middle;
            }
            return {RestLossKind::SaddleNode, high, EquilibriumCurrent(model, high), rest->v};
        }
        v = next;
    }
    return {RestLossKind::Hopf, hopfV, EquilibriumCurrent(model, hopfV), rest->v};
}

double RestLossCurrent(const NeuronModel& model) {
    return FindRestLoss(model, PresetOf(model.cell).current.valueFrom).current;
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

PlaneRange DefaultPlaneRange(const NeuronModel& model, float minCurrent, float maxCurrent) {
    // Runs from rest at a spread of currents; the nullclines meet between rest and the saddle.
    double uLow = 0;
    double uHigh = 0;
    const double vSpan = std::max(double(model.vpeak) - double(model.vr), 20.0);
    double vLow = double(model.vr) - 0.2 * vSpan;
    constexpr int kCurrents = 15;
    for (int i = 0; i < kCurrents; ++i) {
        NeuronModel run = model;
        run.I_ = float(double(minCurrent) +
                       (double(maxCurrent) - double(minCurrent)) * i / (kCurrents - 1));
        run.PlaceState(model.vr, 0);
        for (int step = 0; step < 3000; ++step) {
            run.Step();
            if (!std::isfinite(run.LastU) || !std::isfinite(run.LastV)) {
                break; // an edited neuron that runs away: the states before it are the view's
            }
            uLow = std::min(uLow, double(run.LastU));
            uHigh = std::max(uHigh, double(run.LastU));
            vLow = std::min(vLow, double(run.LastV) - 0.05 * vSpan);
        }
    }
    for (const Equilibrium& point : Equilibria(model, minCurrent)) {
        uLow = std::min(uLow, point.u);
        uHigh = std::max(uHigh, point.u);
        vLow = std::min(vLow, point.v - 0.05 * vSpan);
    }
    if (!(uHigh > uLow)) {
        // u never left one value (b = 0 and no run fires): the reset's jump sets the scale.
        const double half = std::max(1.0, std::abs(double(model.d)));
        uLow -= half;
        uHigh += half;
    }
    const double margin = 0.08 * (uHigh - uLow);
    return {vLow, double(model.vpeak) + 0.1 * vSpan, uLow - margin, uHigh + margin};
}

PlaneRange DefaultPlaneRange(const NeuronModel& model, float maxCurrent) {
    return DefaultPlaneRange(model, 0, maxCurrent);
}

PlaneRange DefaultPlaneRange(const NeuronModel& model) {
    const SliderScale& scale = PresetOf(model.cell).current;
    return DefaultPlaneRange(model, std::min(scale.valueFrom, 0.0F), scale.valueTo);
}

} // namespace rsn::dynamics
