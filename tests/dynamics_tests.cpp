#include "dynamics/bifurcation.h"
#include "dynamics/fi_sweep.h"
#include "dynamics/phase_plane.h"
#include "dynamics/slider_sweeps.h"
#include "dynamics/spike_stats.h"
#include "model/cell.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using rsn::NeuronModel;
using namespace rsn::dynamics;

NeuronModel RegularSpiking() {
    NeuronModel model;
    model.Initialise();
    return model;
}

// ---- Nullclines and equilibria -------------------------------------------------------------

struct EquilibriumCase {
    double current;
    std::vector<Equilibrium> expected; // lowest v first
};

// Named by the case in test listings (not by the bytes of the struct).
void PrintTo(const EquilibriumCase& c, std::ostream* out) {
    *out << c.current << " pA";
}

class EquilibriumTable : public testing::TestWithParam<EquilibriumCase> {};

TEST_P(EquilibriumTable, CountKindAndPlace) {
    const NeuronModel model = RegularSpiking();
    const EquilibriumCase& row = GetParam();
    const std::vector<Equilibrium> found = Equilibria(model, row.current);
    ASSERT_EQ(found.size(), row.expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].kind, row.expected[i].kind) << KindName(found[i].kind);
        EXPECT_NEAR(found[i].v, row.expected[i].v, 1e-4);
        EXPECT_NEAR(found[i].u, row.expected[i].u, 1e-4);
        // On both nullclines, and the step goes nowhere from there.
        EXPECT_NEAR(VNullcline(model, found[i].v, row.current), found[i].u, 1e-9);
        EXPECT_NEAR(UNullcline(model, found[i].v), found[i].u, 1e-9);
        const Direction still = StepDirection(model, found[i].v, found[i].u, row.current);
        EXPECT_NEAR(still.dv, 0, 1e-9);
        EXPECT_NEAR(still.du, 0, 1e-9);
    }
}

// Roots of k x^2 - (k (vt - vr) + b) x + I = 0 with x = v - vr, worked by hand (k = 0.7
// rounded to float); u = b x.
INSTANTIATE_TEST_SUITE_P(
    RegularSpiking, EquilibriumTable,
    testing::Values(EquilibriumCase{0,
                                    {{-60, 0, EquilibriumKind::StableNode},
                                     {-42.857143, -34.285714, EquilibriumKind::Saddle}}},
                    EquilibriumCase{10,
                                    {{-59.121664, -1.756672, EquilibriumKind::StableNode},
                                     {-43.735479, -32.529042, EquilibriumKind::Saddle}}},
                    // Just below the saddle-node current: two, close together.
                    EquilibriumCase{51.42,
                                    {{-51.539228, -16.921543, EquilibriumKind::StableNode},
                                     {-51.317914, -17.364171, EquilibriumKind::Saddle}}},
                    // Just above it, and well above: merged and gone.
                    EquilibriumCase{51.43, {}}, EquilibriumCase{70, {}}));

TEST(SaddleNode, CurrentFromTheParameters) {
    NeuronModel model = RegularSpiking();
    EXPECT_NEAR(SaddleNodeCurrent(model), 144 / 2.8, 1e-5);
    EXPECT_EQ(Equilibria(model, SaddleNodeCurrent(model)).size(), 1U);
    model.b = 0; // the nullclines' meeting moves with the parameters: (0.7 * 20)^2 / 2.8
    EXPECT_NEAR(SaddleNodeCurrent(model), 70, 1e-4);
}

TEST(EquilibriumKind, FociAndUnstablePointsFromTheJacobian) {
    // Other recovery parameters, so that every kind appears: with b = 5 the u-nullcline rises.
    NeuronModel model = RegularSpiking();
    model.b = 5;
    model.a = 0.1F; // trace -0.24, determinant 0.019: spirals in
    EXPECT_EQ(KindAt(model, -60), EquilibriumKind::StableFocus);
    model.a = 0.01F;
    EXPECT_EQ(KindAt(model, -60), EquilibriumKind::StableNode);
    EXPECT_EQ(KindAt(model, -47.857), EquilibriumKind::UnstableFocus); // trace 0.02
    EXPECT_EQ(KindAt(model, -46.5), EquilibriumKind::UnstableNode);    // trace 0.039
    EXPECT_EQ(KindAt(model, 0), EquilibriumKind::Saddle);
}

// ---- Trail and spike statistics ------------------------------------------------------------

// Without recovery (b = 0) and no run that fires, u stays 0 everywhere: the plane still spans
// some u, so that it can be drawn and zoomed.
TEST(PlaneRange, SpansSomeRecoveryWhenUNeverMoves) {
    rsn::NeuronModel model;
    model.Initialise();
    model.b = 0;
    const rsn::dynamics::PlaneRange range = rsn::dynamics::DefaultPlaneRange(model, 0, 10);
    EXPECT_LT(range.uLow, 0);
    EXPECT_GT(range.uHigh, 0);
    EXPECT_LT(range.vLow, range.vHigh);
}

TEST(Trail, KeepsTheLatestPointsOldestFirst) {
    Trail trail(3);
    trail.Start(1, 10);
    trail.Add(2, 20, false);
    trail.Add(3, 30, true);
    trail.Add(4, 40, false);
    ASSERT_EQ(trail.Size(), 3U);
    EXPECT_EQ(trail.At(0).v, 2);
    EXPECT_TRUE(trail.At(1).afterReset);
    EXPECT_EQ(trail.At(2).u, 40);
    trail.Start(5, 50); // a new start drops the trail so far
    ASSERT_EQ(trail.Size(), 1U);
    EXPECT_EQ(trail.At(0).v, 5);
    trail.Clear();
    EXPECT_EQ(trail.Size(), 0U);
}

TEST(SpikeStats, IntervalsRatesAndFiring) {
    SpikeStats stats;
    stats.Start();
    EXPECT_TRUE(std::isnan(stats.LastIntervalMs()));
    EXPECT_EQ(stats.MeanRateHz(), 0);
    for (int step = 1; step <= 100; ++step) {
        stats.Step(step == 10 || step == 30 || step == 80); // intervals 20 and 50
    }
    EXPECT_EQ(stats.Spikes(), 3U);
    EXPECT_EQ(stats.LastIntervalMs(), 50);
    EXPECT_EQ(stats.LastRateHz(), 20);
    EXPECT_EQ(stats.MeanRateHz(), 30);
    EXPECT_TRUE(stats.Firing());
    for (int step = 0; step < 100; ++step) {
        stats.Step(false); // 120 steps since the last spike, more than twice its interval
    }
    EXPECT_FALSE(stats.Firing());
    stats.Start();
    EXPECT_EQ(stats.Spikes(), 0U);
    EXPECT_FALSE(stats.Firing());
}

// ---- The f-I sweep ---------------------------------------------------------------------------

TEST(FiSweep, FastSweepIsBitIdenticalToThePlainLoop) {
    rsn::SetUpFpu();
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    const std::vector<FiPoint> plain = SweepPlain(scale, kFiSweepSteps);
    ASSERT_EQ(plain.size(), 1001U);
    for (const unsigned threads : {0U, 1U, 3U}) {
        SCOPED_TRACE(threads);
        const std::vector<FiPoint> fast = Sweep(scale, kFiSweepSteps, {threads, nullptr, nullptr});
        ASSERT_EQ(fast.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(fast[i], plain[i]) << "position " << i;
        }
    }
}

// Workers that share no memory each sweep a share and put the results together: every item
// from the share ShareOf() names gives the whole sweep, for the f-I points and the spiking regime
// alike, whatever the number of shares (more shares than groups included).
TEST(FiSweep, SharesPutTogetherAreTheWholeSweep) {
    rsn::SetUpFpu();
    for (const rsn::CellClass cell : {rsn::CellClass::RS, rsn::CellClass::FS}) {
        const rsn::CellPreset& preset = rsn::PresetOf(cell);
        SCOPED_TRACE(std::string(preset.key));
        const NeuronModel neuron = rsn::PresetNeuron(cell);
        const std::vector<FiPoint> whole = Sweep(neuron, preset.current, kFiSweepSteps);
        const std::vector<SpikingSample> regime = SpikingRegime(neuron, preset.current);
        for (const int shares : {2, 3, 200}) {
            SCOPED_TRACE(shares);
            std::vector<std::vector<FiPoint>> points;
            std::vector<std::vector<SpikingSample>> samples;
            for (int share = 0; share < shares; ++share) {
                SweepControl control;
                control.share = share;
                control.shares = shares;
                points.push_back(Sweep(neuron, preset.current, kFiSweepSteps, control));
                samples.push_back(SpikingRegime(neuron, preset.current, control));
            }
            for (size_t i = 0; i < whole.size(); ++i) {
                const auto share = size_t(ShareOf(int(i), shares));
                ASSERT_EQ(points[share][i], whole[i]) << "position " << i;
                ASSERT_EQ(samples[share][i].vLow, regime[i].vLow) << "position " << i;
                ASSERT_EQ(samples[share][i].vHigh, regime[i].vHigh) << "position " << i;
                ASSERT_EQ(samples[share][i].resetU, regime[i].resetU) << "position " << i;
            }
        }
        // A share runs only its own groups: another share's item is left unrun.
        SweepControl second;
        second.share = 1;
        second.shares = 2;
        const std::vector<FiPoint> half = Sweep(neuron, preset.current, kFiSweepSteps, second);
        ASSERT_EQ(ShareOf(999, 2), 0);
        ASSERT_GT(whole[999].resets, 0U);
        EXPECT_EQ(half[999].resets, 0U);
        EXPECT_EQ(half[1000], whole[1000]);
    }
}

TEST(FiSweep, PlainLoopAgreesWithTheModelsCarriedStep) {
    // Position 1000 (70 pA) stepped as the simulator steps: same resets, same last state.
    rsn::SetUpFpu();
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    NeuronModel model = NeuronModel::StartingAt(scale.ValueAt(1000), -60, 0);
    std::vector<uint64_t> resets;
    for (uint64_t step = 1; step <= kFiSweepSteps; ++step) {
        if (model.CheckedStep().reset) {
            resets.push_back(step);
        }
    }
    const FiPoint point = Sweep(scale, kFiSweepSteps).back();
    ASSERT_GE(resets.size(), 3U);
    EXPECT_EQ(point.resets, resets.size());
    EXPECT_EQ(point.firstReset, resets[0]);
    EXPECT_EQ(point.secondReset, resets[1]);
    EXPECT_EQ(point.lastReset, resets.back());
    EXPECT_EQ(point.previousReset, resets[resets.size() - 2]);
    // Adaptation: the first interval is shorter than the last.
    EXPECT_GT(point.InitialRateHz(), point.AdaptedRateHz());
    EXPECT_GT(point.AdaptedRateHz(), 0);
}

TEST(FiSweep, RestsBelowAndFiresAboveTheOnset) {
    rsn::SetUpFpu();
    const std::vector<FiPoint> points = Sweep(rsn::CurrentSliderScale(), kFiSweepSteps);
    EXPECT_EQ(points.front().resets, 0U);
    EXPECT_EQ(points.front().InitialRateHz(), 0);
    const double onset = LowestFiringCurrent(points);
    // The Euler map fires near the continuous model's saddle-node current.
    EXPECT_NEAR(onset, SaddleNodeCurrent(RegularSpiking()), 1.0);
    for (const FiPoint& point : points) {
        EXPECT_EQ(point.resets > 0, point.current >= onset) << point.position;
        EXPECT_FALSE(point.faulted);
    }
}

TEST(FiSweep, CancelledSweepStopsEarly) {
    std::atomic<bool> cancel{true};
    std::atomic<int> done{0};
    const std::vector<FiPoint> points =
        Sweep(rsn::CurrentSliderScale(), kFiSweepSteps, {2, &cancel, &done});
    EXPECT_EQ(done.load(), 0);
    EXPECT_EQ(points.back().resets, 0U); // never run
}

// ---- Every form: equilibria, kinds, where the rest is lost -----------------------------------

// The u-nullcline of each form, written out here from its definition.
double FormU(const NeuronModel& m, double v) {
    switch (m.recovery) {
    case rsn::Recovery::Cubic:
        return v >= m.vb ? double(m.b) * std::pow(v - m.vb, 3) : 0.0;
    case rsn::Recovery::Switching:
        return (v <= m.vb ? double(m.b) : double(m.bAbove)) * (v - m.vr);
    case rsn::Recovery::Linear:
        break;
    }
    return double(m.b) * (v - m.vr);
}

double Mismatch(const NeuronModel& m, double v, double I) {
    return FormU(m, v) - double(m.k) * (v - m.vr) * (v - m.vt) - I;
}

// Every root of the mismatch between -300 and +300 mV: sign changes on a 1 uV grid, each closed
// in by bisection.
std::vector<double> RootsByScan(const NeuronModel& m, double I) {
    std::vector<double> roots;
    constexpr double kStep = 1e-3;
    double from = -300;
    double fromValue = Mismatch(m, from, I);
    for (double to = from + kStep; to <= 300; to += kStep) {
        const double toValue = Mismatch(m, to, I);
        if ((fromValue < 0) != (toValue < 0)) {
            double low = from;
            double high = to;
            for (int i = 0; i < 60; ++i) {
                const double mid = (low + high) / 2;
                ((Mismatch(m, mid, I) < 0) == (fromValue < 0) ? low : high) = mid;
            }
            // A switching nullcline's jump changes the sign too, without a root.
            if (std::abs(Mismatch(m, (low + high) / 2, I)) < 1e-6) {
                roots.push_back((low + high) / 2);
            }
        }
        from = to;
        fromValue = toValue;
    }
    return roots;
}

// The kind from the Jacobian, U' by a difference from below (at a switch, the slope at or below
// it: the rest of the reticular neuron sits on its switch).
EquilibriumKind KindByHand(const NeuronModel& m, double v) {
    const double slope = (FormU(m, v) - FormU(m, v - 1e-7)) / 1e-7;
    const double dvdv = double(m.k) * (2 * v - m.vr - m.vt) / m.C;
    const double trace = dvdv - m.a;
    const double det = -dvdv * m.a + double(m.a) * slope / m.C;
    if (det < 0) {
        return EquilibriumKind::Saddle;
    }
    const bool focus = trace * trace < 4 * det;
    if (trace < 0) {
        return focus ? EquilibriumKind::StableFocus : EquilibriumKind::StableNode;
    }
    return focus ? EquilibriumKind::UnstableFocus : EquilibriumKind::UnstableNode;
}

TEST(EveryForm, EquilibriaAndKindsMatchAnIndependentScan) {
    for (const rsn::CellPreset& preset : rsn::CellPresets()) {
        const NeuronModel model = rsn::PresetNeuron(preset.cell);
        for (int i = 0; i <= 10; ++i) {
            const double I = preset.current.valueFrom +
                             (double(preset.current.valueTo) - preset.current.valueFrom) * i / 10;
            SCOPED_TRACE(std::string(preset.key) + " at " + std::to_string(I) + " pA");
            const std::vector<double> expected = RootsByScan(model, I);
            const std::vector<Equilibrium> found = Equilibria(model, I);
            ASSERT_EQ(found.size(), expected.size());
            for (size_t j = 0; j < found.size(); ++j) {
                EXPECT_NEAR(found[j].v, expected[j], 1e-6);
                EXPECT_NEAR(found[j].u, FormU(model, expected[j]),
                            1e-6 * (1 + std::abs(found[j].u)));
                EXPECT_EQ(found[j].kind, KindByHand(model, expected[j])) << KindName(found[j].kind);
            }
        }
    }
}

TEST(EveryForm, NullclinesOfEachForm) {
    const NeuronModel fs = rsn::PresetNeuron(rsn::CellClass::FS); // cubic from vb = -55
    EXPECT_EQ(UNullcline(fs, -60), 0);
    EXPECT_DOUBLE_EQ(UNullcline(fs, -45), double(0.025F) * 1000);
    EXPECT_DOUBLE_EQ(UNullclineSlope(fs, -45), 3 * double(0.025F) * 100);
    const NeuronModel tc = rsn::PresetNeuron(rsn::CellClass::TC); // b = 15 at or below -65, 0 above
    EXPECT_EQ(UNullcline(tc, -65), 15 * -5.0);
    EXPECT_EQ(UNullcline(tc, -64.9), 0);
    EXPECT_EQ(UNullclineSlope(tc, -65), 15);
    // The regular-spiking form is today's line, and its rest is lost where it always was.
    const NeuronModel rs = RegularSpiking();
    EXPECT_EQ(UNullcline(rs, -50), -2 * 10.0);
    EXPECT_EQ(RestLossCurrent(rs), SaddleNodeCurrent(rs));
}

// Where each preset's rest is lost, worked by hand: with x = v - vr on a linear piece of slope s,
// the curve I(v) = s x - k x (x - (vt - vr)) turns at v = (vr + vt) / 2 + s / (2k), at
// (k (vt - vr) + s)^2 / (4k); the trace is 0 at v = (vr + vt) / 2 + a C / (2k), whatever U is.
// The rest is lost at whichever comes first along it.
struct VerdictCase {
    rsn::CellClass cell;
    NeuronVerdict verdict;
    double lossV;   // mV, by the formulas above
    double current; // pA, rounded as the literature quotes it
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << rsn::PresetOf(c.cell).key;
}

class VerdictTable : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTable, RestLostWhereTheFormulasSay) {
    const VerdictCase& row = GetParam();
    const rsn::CellPreset& preset = rsn::PresetOf(row.cell);
    const NeuronModel model = rsn::PresetNeuron(row.cell);
    const BifurcationDiagram diagram = EquilibriumDiagram(model, preset.current);
    EXPECT_EQ(diagram.verdict, row.verdict) << diagram.reason;
    const RestLossKind kind =
        row.verdict == NeuronVerdict::Integrator ? RestLossKind::SaddleNode : RestLossKind::Hopf;
    EXPECT_EQ(diagram.restLoss.kind, kind);
    EXPECT_NEAR(diagram.restLoss.v, row.lossV, 1e-3);
    // The current from the form's own curve at that potential, and as rounded.
    EXPECT_NEAR(diagram.restLoss.current, Mismatch(model, row.lossV, 0), 1e-3);
    EXPECT_NEAR(diagram.restLoss.current, row.current, 0.005);
    // Named among the diagram's points, and in the reason.
    bool named = false;
    for (const BifurcationPoint& point : diagram.points) {
        named = named || (point.kind == kind && std::abs(point.current - row.current) < 0.01);
    }
    EXPECT_TRUE(named);
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f pA", row.current);
    EXPECT_NE(diagram.reason.find(amount), std::string::npos) << diagram.reason;
    EXPECT_NE(diagram.reason.find(row.verdict == NeuronVerdict::Integrator ? "saddle-node"
                                                                           : "Andronov-Hopf"),
              std::string::npos);
}

// RS: (0.7 * 20 - 2)^2 / 2.8 = 51.43 pA at -50 - 2 / 1.4 mV; IB: Hopf at -60 + 1.5 / 2.4 mV
// before the turn at -57.92; CH: turn at -50 + 1 / 3 = -49.67 mV, 31^2 / 6 pA; LTS: Hopf at
// -49 + 3 / 2 mV; FS: the cubic's curve never turns (its slope 0.075 x^2 - 2x + 15 has no real
// root), Hopf at -47.5 + 4 / 2 mV; TC: above vb the slope is 0, the turn at -55 mV, 1.6 * 100 / 4
// pA; RTN: Hopf at -55 + 0.6 / 0.5 mV, before the turn at -51 mV.
INSTANTIATE_TEST_SUITE_P(
    Presets, VerdictTable,
    testing::Values(VerdictCase{rsn::CellClass::RS, NeuronVerdict::Integrator, -51.428571, 51.43},
                    VerdictCase{rsn::CellClass::IB, NeuronVerdict::Resonator, -59.375, 347.66},
                    VerdictCase{rsn::CellClass::CH, NeuronVerdict::Integrator, -49.666667, 160.17},
                    VerdictCase{rsn::CellClass::LTS, NeuronVerdict::Resonator, -47.5, 114.75},
                    VerdictCase{rsn::CellClass::FS, NeuronVerdict::Resonator, -45.5, 73.68},
                    VerdictCase{rsn::CellClass::TC, NeuronVerdict::Integrator, -55, 40.00},
                    VerdictCase{rsn::CellClass::RTN, NeuronVerdict::Resonator, -53.8, 47.04}));

TEST(Bifurcation, RegularSpikingSaddleNodeFromTheLiteratureFormula) {
    const NeuronModel model = RegularSpiking();
    const double k = model.k;
    const double expected = std::pow(k * (model.vt - model.vr) + model.b, 2) / (4 * k);
    const BifurcationDiagram diagram = EquilibriumDiagram(model, rsn::CurrentSliderScale());
    EXPECT_EQ(diagram.restLoss.current, SaddleNodeCurrent(model));
    EXPECT_NEAR(diagram.restLoss.current, expected, 1e-9);
    EXPECT_NE(diagram.reason.find("Integrator"), std::string::npos);
    // The curve's stable pieces lie below the turn and the saddle's above it (each piece starts
    // on the last sample of the one before it).
    for (const BranchPiece& piece : diagram.pieces) {
        for (size_t i = 1; i < piece.v.size(); ++i) {
            EXPECT_EQ(piece.v[i] > diagram.restLoss.v, piece.kind == EquilibriumKind::Saddle)
                << piece.v[i];
        }
    }
}

// ---- The sweeps of every preset --------------------------------------------------------------

TEST(FiSweep, EveryPresetFastSweepIsBitIdenticalToThePlainLoop) {
    rsn::SetUpFpu();
    for (const rsn::CellPreset& preset : rsn::CellPresets()) {
        SCOPED_TRACE(std::string(preset.key));
        const NeuronModel neuron = rsn::PresetNeuron(preset.cell);
        const std::vector<FiPoint> plain = SweepPlain(neuron, preset.current, 1000);
        const std::vector<FiPoint> fast =
            Sweep(neuron, preset.current, 1000, {2, nullptr, nullptr});
        ASSERT_EQ(fast.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(fast[i], plain[i]) << "position " << i;
        }
        EXPECT_GT(plain.back().resets, 0U); // the top of every range fires
    }
}

// One pass of the runs gives both views what each computes alone, for every preset (FS runs
// several Euler steps per sample, IB and CH reset with a cap), on one thread and on several.
TEST(SliderSweeps, OnePassGivesTheSweepAndTheDiagramOfEachAlone) {
    rsn::SetUpFpu();
    for (const rsn::CellPreset& preset : rsn::CellPresets()) {
        SCOPED_TRACE(std::string(preset.key));
        const NeuronModel neuron = rsn::PresetNeuron(preset.cell);
        const std::vector<FiPoint> fi = Sweep(neuron, preset.current, kFiSweepSteps);
        const BifurcationDiagram diagram = ComputeBifurcation(neuron, preset.current);
        for (const unsigned threads : {1U, 0U}) {
            SCOPED_TRACE(threads);
            const SliderSweeps both =
                ComputeSliderSweeps(neuron, preset.current, {threads, nullptr, nullptr});
            ASSERT_EQ(both.fi, fi);
            EXPECT_EQ(both.bifurcation.reason, diagram.reason);
            ASSERT_EQ(both.bifurcation.points.size(), diagram.points.size());
            ASSERT_EQ(both.bifurcation.spiking.size(), diagram.spiking.size());
            for (size_t i = 0; i < fi.size(); ++i) {
                const SpikingSample& sample = both.bifurcation.spiking[i];
                const SpikingSample& alone = diagram.spiking[i];
                ASSERT_EQ(sample.position, alone.position);
                ASSERT_EQ(sample.vLow, alone.vLow) << "position " << i;
                ASSERT_EQ(sample.vHigh, alone.vHigh) << "position " << i;
                ASSERT_EQ(sample.resetU, alone.resetU) << "position " << i;
                ASSERT_EQ(sample.faulted, alone.faulted) << "position " << i;
            }
        }
    }
}

TEST(Bifurcation, SpikingRegimeIsTheModelsOwnRun) {
    rsn::SetUpFpu();
    for (const rsn::CellClass cell : {rsn::CellClass::RS, rsn::CellClass::IB, rsn::CellClass::FS}) {
        const rsn::CellPreset& preset = rsn::PresetOf(cell);
        SCOPED_TRACE(std::string(preset.key));
        const NeuronModel neuron = rsn::PresetNeuron(cell);
        const std::vector<SpikingSample> samples = SpikingRegime(neuron, preset.current);
        ASSERT_EQ(samples.size(), 1001U);
        for (const int32_t position : {0, 400, 1000}) {
            NeuronModel model =
                NeuronModel::StartingAt(neuron, preset.current.ValueAt(position), neuron.vr, 0);
            float low = INFINITY;
            float high = -INFINITY;
            std::vector<float> resetU;
            for (uint64_t step = 1; step <= kBifurcationSteps; ++step) {
                const bool reset = model.Step().reset;
                if (step > kBifurcationTransient) {
                    low = std::min(low, model.LastV);
                    high = std::max(high, model.LastV);
                    if (reset && resetU.size() < kMaxResetsKept) {
                        resetU.push_back(model.LastU);
                    }
                }
            }
            const SpikingSample& sample = samples[size_t(position)];
            EXPECT_EQ(sample.vLow, low) << position;
            EXPECT_EQ(sample.vHigh, high) << position;
            EXPECT_EQ(sample.resetU, resetU) << position;
        }
        // Rest at the bottom of the range, firing at the top.
        EXPECT_FALSE(samples.front().Fired());
        EXPECT_TRUE(samples.back().Fired());
    }
}

} // namespace
