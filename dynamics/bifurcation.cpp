/*
 * Builds a neuron's bifurcation diagram in two independent parts. EquilibriumDiagram walks the
 * equilibrium curve by potential, cuts it into pieces of one kind, and marks a point where the
 * determinant or the trace of the Jacobian changes sign between neighbouring samples; Judge then
 * words the verdict from the rest loss alone, not from those points. SpikingRegime steps the model
 * at the slider's positions in groups. ComputeBifurcation runs both, and the stepped samples have
 * no influence on the verdict.
 */
#include "bifurcation.h"

#include "sweep_group.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rsn::dynamics {

namespace {

// Samples of the equilibrium curve across its potential window.
constexpr int kCurveSamples = 2400;

// A positive multiple of the determinant of the Jacobian at an equilibrium at v: a / C times the
// slope of the equilibrium current.
double Determinant(const NeuronModel& model, double v) {
    // Only the sign matters to the callers: positive where the equilibrium current rises with v, 0
    // where the curve turns. With a nullcline slope of -2, k = 0.7, vr = -60 and vt = -40 it is 0
    // at v = -51.43.
    return UNullclineSlope(model, v) -
           double(model.k) * (2 * v - double(model.vr) - double(model.vt));
}

double Trace(const NeuronModel& model, double v) {
    return double(model.k) * (2 * v - double(model.vr) - double(model.vt)) / double(model.C) -
           double(model.a);
}

// The potential in [low, high] where `value` changes sign, by bisection.
template <typename Value> double Crossing(Value value, double low, double high) {
    // The ends must differ in sign, with 0 counted as not positive, just as the callers test it;
    // otherwise the search merely runs to one end. It stops early once no double lies between low
    // and high.
    const bool lowSign = value(low) > 0;
    for (int i = 0; i < 100; ++i) {
        const double middle = low + (high - low) / 2;
        if (middle <= low || middle >= high) {
            break;
        }
        ((value(middle) > 0) == lowSign ? low : high) = middle;
    }
    return low + (high - low) / 2;
}

// fmt's fixed digits are exact, as printf's are, on every platform.
std::string Text(const char* format, double first, double second) {
    // The format is checked only at run time. A format with one placeholder ignores `second`,
    // which is why some callers pass 0.
    return fmt::format(fmt::runtime(format), first, second);
}

void Judge(BifurcationDiagram& diagram) {
    const RestLoss& loss = diagram.restLoss;
    std::string where;
    if (loss.kind != RestLossKind::None && loss.current > diagram.currentHigh) {
        where =
            Text(" (beyond the slider's range, which ends at {:.2f} pA)", diagram.currentHigh, 0);
    }
    switch (loss.kind) {
    case RestLossKind::SaddleNode:
        diagram.verdict = NeuronVerdict::Integrator;
        diagram.reason =
            Text("Integrator: the rest is lost at a saddle-node at {:.2f} pA (v = {:.2f} mV)",
                 loss.current, loss.v) +
            where +
            ", where the determinant of the Jacobian crosses 0: the rest meets the saddle and "
            "both vanish, so firing can begin at an arbitrarily low rate.";
        break;
    case RestLossKind::Hopf:
        diagram.verdict = NeuronVerdict::Resonator;
        diagram.reason =
            Text("Resonator: the rest loses its stability at an Andronov-Hopf bifurcation at "
                 "{:.2f} pA (v = {:.2f} mV)",
                 loss.current, loss.v) +
            where +
            ", where the trace of the Jacobian crosses 0 while its determinant stays positive: "
            "the rest turns into a growing oscillation.";
        break;
    case RestLossKind::None:
        diagram.verdict = NeuronVerdict::Undecided;
        // With no loss found, a current of minus infinity marks a neuron that has no stable rest
        // even at the lowest current.
        diagram.reason = std::isinf(loss.current) && loss.current < 0
                             ? Text("Undecided: there is no stable rest at the lowest current, "
                                    "{:.2f} pA.",
                                    diagram.currentLow, 0)
                             : std::string("Undecided: the rest is never lost.");
        break;
    }
}

} // namespace

BifurcationDiagram EquilibriumDiagram(const NeuronModel& neuron, const SliderScale& scale) {
    BifurcationDiagram diagram;
    diagram.currentLow = scale.valueFrom;
    diagram.currentHigh = scale.valueTo;
    diagram.restLoss = FindRestLoss(neuron, scale.valueFrom);

    // The potential window: from below the lowest equilibrium of the lowest current to the
    // cut-off.
    const double span = double(neuron.vpeak) - double(neuron.vr);
    double vLow = neuron.vr;
    for (const Equilibrium& point : Equilibria(neuron, scale.valueFrom)) {
        vLow = std::min(vLow, point.v);
    }
    vLow -= 0.1 * std::abs(span);
    // The second term keeps vt inside the window even when the cut-off lies below it. With vr =
    // -60, vt = -40 and vpeak = 35 the window ends at 35, and starts at -69.5 unless an
    // equilibrium lies below vr.
    const double vHigh = std::max(double(neuron.vpeak), double(neuron.vt) + 0.1 * std::abs(span));

    std::vector<double> samples;
    samples.reserve(kCurveSamples + 2);
    for (int i = 0; i <= kCurveSamples; ++i) {
        samples.push_back(vLow + (vHigh - vLow) * i / kCurveSamples);
    }
    const double vb = neuron.vb;
    const bool switching = neuron.recovery == Recovery::Switching;
    // The recovery changes its law at vb. Sampling vb and the very next double confines the change
    // to one tiny interval; sorting restores the ascending order that the walk relies on.
    if (switching && vb > vLow && vb < vHigh) {
        samples.push_back(vb);
        samples.push_back(std::nextafter(vb, vHigh));
        std::sort(samples.begin(), samples.end());
    }

    for (size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i];
        const EquilibriumKind kind = KindAt(neuron, v);
        const bool acrossSwitch = switching && i > 0 && samples[i - 1] <= vb && v > vb;
        if (diagram.pieces.empty() || diagram.pieces.back().kind != kind || acrossSwitch) {
            BranchPiece piece{kind, {}, {}};
            // Across the switch the current may jump, so the new piece is left unjoined there.
            if (!diagram.pieces.empty() && !acrossSwitch) {
                // Joined to the piece before it, so that the curve has no gap.
                piece.v.push_back(diagram.pieces.back().v.back());
                piece.current.push_back(diagram.pieces.back().current.back());
            }
            diagram.pieces.push_back(std::move(piece));
        }
        diagram.pieces.back().v.push_back(v);
        diagram.pieces.back().current.push_back(EquilibriumCurrent(neuron, v));

        if (i == 0) {
            continue;
        }
        const double from = samples[i - 1];
        const auto determinant = [&](double at) { return Determinant(neuron, at); };
        // Bisection needs a continuous function, so a turn at the switch is placed at vb itself.
        if (acrossSwitch) {
            // The switch turns the curve where the current falls across it or its slope changes
            // sign there.
            const double above = EquilibriumCurrent(neuron, v);
            if (above < EquilibriumCurrent(neuron, from) ||
                (determinant(from) > 0) != (determinant(v) > 0)) {
                diagram.points.push_back(
                    {RestLossKind::SaddleNode, vb, EquilibriumCurrent(neuron, vb)});
            }
        } else if ((determinant(from) > 0) != (determinant(v) > 0)) {
            const double at = Crossing(determinant, from, v);
            diagram.points.push_back(
                {RestLossKind::SaddleNode, at, EquilibriumCurrent(neuron, at)});
        }
        const auto trace = [&](double at) { return Trace(neuron, at); };
        if ((trace(from) > 0) != (trace(v) > 0)) {
            const double at = Crossing(trace, from, v);
            // A zero trace at a saddle is no Hopf point. With the numbers given at Determinant, C
            // = 100 and a = 0.03, the trace is 0 at v = -47.86, but Determinant gives -5 there, so
            // nothing is added.
            if (determinant(at) > 0) {
                diagram.points.push_back({RestLossKind::Hopf, at, EquilibriumCurrent(neuron, at)});
            }
        }
    }
    Judge(diagram);
    return diagram;
}

std::vector<SpikingSample> SpikingRegime(const NeuronModel& neuron, const SliderScale& scale,
                                         const SweepControl& control) {
    std::vector<SpikingSample> samples = UnrunSamples(scale);
    std::vector<FiPoint> none;
    const NeuronModel rest = NeuronModel::StartingAt(neuron, 0, neuron.vr, 0);
    // The groups write into `samples` through the reference, so it must keep its size while they
    // run. It is returned whether or not the control cancelled the sweep.
    RunInGroups(int(samples.size()), control, [&](int first, int count) {
        RunSweepGroup(rest, first, count, kBifurcationSteps, none, samples);
    });
    return samples;
}

BifurcationDiagram ComputeBifurcation(const NeuronModel& neuron, const SliderScale& scale,
                                      const SweepControl& control) {
    BifurcationDiagram diagram = EquilibriumDiagram(neuron, scale);
    diagram.spiking = SpikingRegime(neuron, scale, control);
    return diagram;
}

const char* VerdictName(NeuronVerdict verdict) {
    switch (verdict) {
    case NeuronVerdict::Integrator:
        return "integrator";
    case NeuronVerdict::Resonator:
        return "resonator";
    case NeuronVerdict::Undecided:
        return "undecided";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

} // namespace rsn::dynamics
