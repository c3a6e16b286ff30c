#include "dynamics/fi_sweep.h"
#include "dynamics/phase_plane.h"
#include "dynamics/spike_stats.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
