#include "model/cell.h"
#include "model/errors.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"
#include "model/step_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace rsn {
namespace {

NeuronModel Resting(float current = 0) {
    return NeuronModel::StartingAt(current, -60, 0);
}

bool Tick(NeuronModel& model) {
    return model.Step().reset;
}

std::vector<int> ResetSteps(float current, int steps) {
    NeuronModel model = Resting(current);
    std::vector<int> resets;
    for (int step = 1; step <= steps; ++step) {
        if (Tick(model)) {
            resets.push_back(step);
        }
    }
    return resets;
}

TEST(NeuronModel, InitialisesTheRegularSpikingSetAtRest) {
    const NeuronModel model = Resting();
    EXPECT_EQ(model.C, 100.0F);
    EXPECT_EQ(model.vr, -60.0F);
    EXPECT_EQ(model.vt, -40.0F);
    EXPECT_EQ(model.k, 0.7F);
    EXPECT_LT(double(model.k), 0.7); // the nearest float lies just below 0.7
    EXPECT_EQ(model.a, 0.03F);
    EXPECT_EQ(model.b, -2.0F);
    EXPECT_EQ(model._c, -50.0F);
    EXPECT_EQ(model.d, 100.0F);
    EXPECT_EQ(model.vpeak, 35.0F);
    EXPECT_EQ(model.tau, 1.0F);
    EXPECT_EQ(model.I_, 0.0F);
    EXPECT_EQ(model.LastV, -60.0F);
    EXPECT_EQ(model.LastU, 0.0F);
}

TEST(NeuronModel, RestingStateIsAFixedPoint) {
    NeuronModel model = Resting();
    for (int step = 0; step < 3000; ++step) {
        Tick(model);
        ASSERT_EQ(model.NextV, -60.0F) << "step " << step + 1;
        ASSERT_EQ(model.NextU, 0.0F) << "step " << step + 1;
    }
}

struct SingleStepCase {
    const char* name;
    float v, u, current;
    float nextV, nextU;
};

// Named by the case in test listings (not by the bytes of the struct).
void PrintTo(const SingleStepCase& c, std::ostream* out) {
    *out << c.name;
}

class NeuronSingleStep : public testing::TestWithParam<SingleStepCase> {};

TEST_P(NeuronSingleStep, DeliversTheExactFloats) {
    const SingleStepCase& c = GetParam();
    NeuronModel model = Resting(c.current);
    model.NeuronStep(c.v, c.u, model.I_, model.NextV, model.NextU);
    EXPECT_EQ(model.NextV, c.nextV);
    EXPECT_EQ(model.NextU, c.nextU);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, NeuronSingleStep,
    testing::Values(
        // The first step at 10 pA: NextV is the float nearest -59.9, NextU = 0.03 * -2 * (NextV +
        // 60).
        SingleStepCase{"I10", -60, 0, 10, -59.9F, float(0.03F * -2.0L * (-59.9F + 60.0L))},
        // 9500 pA computes exactly 35: the test is >=, so the step resets. The recovery value
        // comes from the unreset potential: 0.03 * -2 * 95, rounded, then +100 rounded.
        SingleStepCase{"I9500ResetsAtExactlyVpeak", -60, 0, 9500, -50,
                       float(float(0.03F * -2.0L * 95) + 100.0L)},
        SingleStepCase{"I9499StaysBelowVpeak", -60, 0, 9499, 34.99F,
                       float(0.03F * -2.0L * (34.99F + 60.0L))},
        // From 30 mV the potential reaches about 74.1; the recovery update uses that potential
        // (about -8.05) before the reset adds 100, giving about 91.95, not 94.6.
        SingleStepCase{"SpikeUsesTheAboveCutOffPotential", 30, 0, 0, -50, 91.954002F}),
    [](const testing::TestParamInfo<SingleStepCase>& info) { return info.param.name; });

TEST(NeuronModel, SpikingStepRecoveryFromAboveCutOff) {
    NeuronModel model = Resting();
    model.NeuronStep(30, 0, 0, model.NextV, model.NextU);
    // Recompute the unreset potential to show where 91.95 comes from.
    const float above = float((30.0L + 60.0L) * 0.7F * (30.0L + 40.0L) / 100.0L + 30.0L);
    EXPECT_NEAR(above, 74.1F, 0.01F);
    EXPECT_EQ(model.NextU, float(float(0.03F * (-2.0L * (above + 60.0L))) + 100.0L));
    EXPECT_GT(std::fabs(model.NextU - 94.6F), 2.0F);
}

TEST(NeuronModel, ConstantSeventyPicoampsResetsOnTheKnownSteps) {
    NeuronModel model = Resting(70);
    for (int step = 1; step <= 100; ++step) {
        Tick(model);
    }
    Tick(model); // step 101
    EXPECT_NEAR(model.NextV, 27.1F, 0.01F);
    EXPECT_TRUE(Tick(model)); // step 102
    EXPECT_EQ(model.NextV, -50.0F);
    EXPECT_NEAR(model.NextU, 51.9F, 0.05F);
    EXPECT_EQ(ResetSteps(70, 1000), (std::vector<int>{102, 244, 390, 531, 675, 819, 962}));
}

TEST(NeuronModel, FirstResetDependsOnTheCurrent) {
    struct Case {
        float current;
        int firstReset; // 0: none within 3000 steps
    };
    for (const Case c : {Case{50, 0}, Case{52, 799}, Case{55, 296}, Case{60, 173}}) {
        const std::vector<int> resets = ResetSteps(c.current, 3000);
        if (c.firstReset == 0) {
            EXPECT_TRUE(resets.empty()) << c.current << " pA";
        } else {
            ASSERT_FALSE(resets.empty()) << c.current << " pA";
            EXPECT_EQ(resets.front(), c.firstReset) << c.current << " pA";
        }
    }
}

// A run of steps taken in one call against the same steps one call at a time (checked above
// against values computed apart): every state to the bit, every reset, the model after them and
// the fault flags they leave.
struct StepRunCase {
    const char* name;
    float v, u, current;
    size_t steps;
    bool faults;
};

// Named by the case in test listings (not by the bytes of the struct).
void PrintTo(const StepRunCase& c, std::ostream* out) {
    *out << c.name;
}

class NeuronStepRun : public testing::TestWithParam<StepRunCase> {
protected:
    // The case's start, and the same model after its steps taken one call at a time (their
    // results in `expected`), with the flags they leave checked and cleared.
    NeuronModel Start() const {
        const StepRunCase& c = GetParam();
        return NeuronModel::StartingAt(c.current, c.v, c.u);
    }
    NeuronModel SingleSteps(std::vector<StepResult>& expected) const {
        NeuronModel alone = Start();
        ClearFpuFlags();
        for (size_t step = 0; step < GetParam().steps; ++step) {
            const bool reset = alone.Step().reset;
            expected.push_back({alone.NextV, alone.NextU, reset});
        }
        EXPECT_EQ(FpuFaultPending(), GetParam().faults) << "the single steps";
        ClearFpuFlags();
        return alone;
    }
    static uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
    // The model after a run of steps is the one after the single steps, to the bit.
    static void ExpectSameState(const NeuronModel& ran, const NeuronModel& alone) {
        for (const auto& [fromRun, single] :
             {std::pair{ran.NextV, alone.NextV}, std::pair{ran.NextU, alone.NextU},
              std::pair{ran.LastV, alone.LastV}, std::pair{ran.LastU, alone.LastU}}) {
            EXPECT_EQ(Bits(fromRun), Bits(single));
        }
    }
};

TEST_P(NeuronStepRun, TakesTheStepsOfSingleCalls) {
    const StepRunCase& c = GetParam();
    std::vector<StepResult> expected;
    const NeuronModel alone = SingleSteps(expected);

    NeuronModel inRun = Start();
    std::vector<StepResult> results(c.steps, StepResult{-1, -1, true});
    inRun.StepRun(results);
    EXPECT_EQ(FpuFaultPending(), c.faults) << "the run of steps";
    ClearFpuFlags();

    for (size_t i = 0; i < c.steps; ++i) {
        ASSERT_EQ(Bits(results[i].v), Bits(expected[i].v)) << "step " << i + 1;
        ASSERT_EQ(Bits(results[i].u), Bits(expected[i].u)) << "step " << i + 1;
        ASSERT_EQ(results[i].reset, expected[i].reset) << "step " << i + 1;
    }
    ExpectSameState(inRun, alone);
}

// The same steps noting only their resets, with room for two resets a call (so that calls also
// stop early): exactly the resetting steps, and the state and the flags of the single steps.
TEST_P(NeuronStepRun, StepsNotingResetsAreTheStepsOfSingleCalls) {
    const StepRunCase& c = GetParam();
    std::vector<StepResult> expected;
    const NeuronModel alone = SingleSteps(expected);
    std::vector<size_t> expectedResets;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].reset) {
            expectedResets.push_back(i + 1);
        }
    }

    NeuronModel inRuns = Start();
    std::vector<size_t> resets;
    size_t taken = 0;
    std::array<uint64_t, 2> noted{};
    while (taken < c.steps) {
        const NeuronModel::NotedResets run = inRuns.StepNotingResets(c.steps - taken, noted);
        ASSERT_GT(run.taken, 0U);
        ASSERT_LE(run.resets, noted.size());
        for (size_t i = 0; i < run.resets; ++i) {
            resets.push_back(taken + noted.at(i));
        }
        taken += run.taken;
    }
    EXPECT_EQ(taken, c.steps);
    EXPECT_EQ(FpuFaultPending(), c.faults) << "the runs to each reset";
    ClearFpuFlags();
    EXPECT_EQ(resets, expectedResets);
    ExpectSameState(inRuns, alone);
    EXPECT_EQ(inRuns.StepNotingResets(0, noted).taken, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NeuronStepRun,
    testing::Values(StepRunCase{"NoSteps", -55, 3, 70, 0, false},
                    StepRunCase{"Resting", -60, 0, 0, 300, false},
                    // Seven resets within the run.
                    StepRunCase{"SeventyPicoamps", -60, 0, 70, 1000, false},
                    StepRunCase{"ResetOnTheFirstStep", 30, 0, 0, 3, false},
                    // NaN goes on through every later step, raising invalid.
                    StepRunCase{"NaNRecovery", -60, std::numeric_limits<float>::quiet_NaN(), 0, 5,
                                true},
                    StepRunCase{"OverflowAtTheStore", 1e21F, 0, 0, 4, true}),
    [](const testing::TestParamInfo<StepRunCase>& info) { return info.param.name; });

TEST(NeuronModel, StepRunResetsOnTheKnownSteps) {
    NeuronModel model = Resting(70);
    std::vector<StepResult> results(1000);
    model.StepRun(results);
    std::vector<int> resets;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].reset) {
            resets.push_back(int(i) + 1);
        }
    }
    EXPECT_EQ(resets, (std::vector<int>{102, 244, 390, 531, 675, 819, 962}));
}

// With u = I = 2^66 the terms cancel. Extended precision keeps the quadratic term (-70) to the
// nearest 8 (ulp 8 near 2^66), giving -72 / 100 - 50 = -50.72; double precision (ulp 16384)
// loses it entirely and would deliver exactly -50.
TEST(NeuronModel, IntermediatesAreHeldAtExtendedPrecision) {
    const float huge = std::ldexp(1.0F, 66);
    NeuronModel model = Resting(huge);
    model.NeuronStep(-50, huge, model.I_, model.NextV, model.NextU);
    EXPECT_EQ(model.NextV, -50.72F);

    const double doublePath =
        ((double(-50.0F) - model.vr) * model.k * (-50.0 - model.vt) - double(huge) + double(huge)) *
            model.tau / model.C +
        -50.0;
    EXPECT_EQ(float(doublePath), -50.0F);
}

TEST(NeuronModel, ResetCopiesTheResetPotentialExactly) {
    NeuronModel model = Resting();
    model._c = -50.123456F;
    model.NeuronStep(30, 0, 0, model.NextV, model.NextU);
    EXPECT_EQ(model.NextV, -50.123456F);
}

// Fault detection is checked in the optimised build: the operands come from memory at run time
// and the flags are read after the stores.
struct FaultCase {
    const char* name;
    float v, u, current, capacitance;
    const char* message;
};

// Named by the case in test listings (not by the bytes of the struct).
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class NeuronFault : public testing::TestWithParam<FaultCase> {};

TEST_P(NeuronFault, RaisesItsClassWithItsText) {
    const FaultCase& c = GetParam();
    NeuronModel model = Resting(c.current);
    model.C = c.capacitance;
    ClearFpuFlags();
    model.NeuronStep(c.v, c.u, model.I_, model.NextV, model.NextU);
    try {
        RaiseOnFpuFault();
        FAIL() << "no fault raised";
    } catch (const EMathError& error) {
        EXPECT_EQ(error.Message(), c.message);
        EXPECT_FALSE(FpuFaultPending()) << "the flags must be clean after the raise";
    }
}

const float kMax = std::numeric_limits<float>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Classes, NeuronFault,
    testing::Values(
        // Too large for the float it is stored into: extended holds it, the store overflows.
        FaultCase{"OverflowAtTheStore", 1e21F, 0, 0, 100, "Floating point overflow"},
        FaultCase{"ZeroDivide", -50, 0, 0, 0, "Floating point division by zero"},
        FaultCase{"InvalidOp", -60, kNaN, 0, 100, "Invalid floating point operation"},
        FaultCase{"ZeroOverZero", -60, kMax, kMax, 0, "Invalid floating point operation"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(NeuronFault, ClassHierarchy) {
    try {
        throw EOverflow();
    } catch (const EMathError& error) {
        EXPECT_STREQ(error.ClassName(), "EOverflow");
        EXPECT_NE(dynamic_cast<const EExternal*>(&error), nullptr);
        EXPECT_NE(dynamic_cast<const Exception*>(&error), nullptr);
    }
    EXPECT_EQ(EZeroDivide().Message(), "Floating point division by zero");
    EXPECT_EQ(EInvalidOp().Message(), "Invalid floating point operation");
    EXPECT_EQ(EOutOfResources().Message(), "Not enough timers available");
}

TEST(NeuronFault, UnderflowAndInexactStaySilent) {
    NeuronModel model = Resting();
    ClearFpuFlags();
    // From rest with a subnormal recovery value, 0.97 * u is stored as a subnormal float:
    // underflow and inexact are raised, and neither counts as a fault.
    model.NeuronStep(-60, 1e-40F, 0, model.NextV, model.NextU);
    EXPECT_EQ(std::fpclassify(model.NextU), FP_SUBNORMAL);
#if RSNEURON_TEST_HARDWARE_FLAGS // the step runs on the x87 unit: its own flags say so
    EXPECT_NE(std::fetestexcept(FE_UNDERFLOW), 0);
    EXPECT_NE(std::fetestexcept(FE_INEXACT), 0);
#endif
    EXPECT_FALSE(FpuFaultPending());
    EXPECT_NO_THROW(RaiseOnFpuFault());
}

TEST(ReportText, AppendsAFullStopAfterCharactersAboveIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    for (const Case c : {Case{"", ""}, Case{"Done.", "Done."}, Case{"Stop!", "Stop!"},
                         Case{"(see log)", "(see log)"},
                         Case{"Floating point overflow", "Floating point overflow."},
                         Case{"code 7", "code 7."}, Case{"a/b", "a/b."}, Case{"a-", "a-"}}) {
        EXPECT_EQ(ReportText(c.message), c.shown) << '"' << c.message << '"';
    }
}

TEST(CurrentSlider, PositionsGiveTheKnownCurrents) {
    const SliderScale scale = CurrentSliderScale();
    EXPECT_EQ(scale.valueFrom, 9.99999997475e-07F);
    EXPECT_EQ(scale.Span(), 70.0F);
    EXPECT_EQ(scale.Step(), 0.07F);
    EXPECT_EQ(scale.ValueAt(0), scale.valueFrom);
    EXPECT_NEAR(scale.ValueAt(142), 9.94, 0.005);
    EXPECT_NEAR(scale.ValueAt(143), 10.01, 0.005);
    EXPECT_NEAR(scale.ValueAt(144), 10.08, 0.005);
    EXPECT_EQ(scale.ValueAt(1000), 70.0F);
    // Exact: valueFrom + p * float(0.07) at extended precision, rounded once.
    EXPECT_EQ(scale.ValueAt(144), float(1e-6F + 144.0L * 0.07F));
}

TEST(CurrentSlider, ValuesMapToPositionsWithClampAndTiesToEven) {
    const SliderScale scale = CurrentSliderScale();
    EXPECT_EQ(scale.PositionFor(10), 143);
    EXPECT_EQ(scale.PositionFor(-5), 0);
    EXPECT_EQ(scale.PositionFor(1000), 1000);
    EXPECT_EQ(scale.PositionFor(kNaN), 0);
    // Ties to even: a scale of 2 positions per unit puts 0.25 and 0.75 on half positions.
    const SliderScale halves{0, 10, 0, 20};
    EXPECT_EQ(halves.PositionFor(0.25F), 0);
    EXPECT_EQ(halves.PositionFor(0.75F), 2);
    EXPECT_EQ(halves.PositionFor(1.25F), 2);
}

// The value box's and the scale labels' text.
TEST(FormatFixed, RoundsTiesAwayFromZeroWithAtLeastOneIntegerDigit) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    for (const Case& c : {
             Case{10.0F, 1, "10.0"},
             Case{1e-6F, 1, "0.0"},         // tiny
             Case{0.125F, 2, "0.13"},       // tie up
             Case{-0.125F, 2, "-0.13"},     // tie away below zero
             Case{9.999F, 2, "10.00"},      // carry into the integer
             Case{2.5F, 0, "3"},            // no decimals
             Case{14.000001F, 0, "14"},     // a scale label
             Case{40.25F, 1, "40.3"},       // the slider's value at position 575
             Case{-0.04F, 1, "0.0"},        // rounds to zero, without a sign
             Case{0.5F, 12, "0.500000000"}, // at most 9 decimals
             Case{3e9F, 1, "3000000000.0"}, // beyond the exact range
             Case{-std::numeric_limits<float>::infinity(), 1, "-inf"},
         }) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    }
}

TEST(CurrentSlider, ScaleLabelsRunFromTheFirstValueToTheLast) {
    const SliderScale scale = CurrentSliderScale();
    std::vector<std::string> labels;
    for (int i = 0; i <= 5; ++i) {
        labels.push_back(FormatFixed(scale.LabelValue(i, 5), 0));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "14", "28", "42", "56", "70"}));
    EXPECT_EQ(scale.LabelValue(5, 5), 70.0F);
    EXPECT_EQ(scale.LabelValue(0, 5), scale.valueFrom);
}

} // namespace
// Neurons stepped side by side, in every preset's form (the plain one, a cut-off and reset that
// move with u, a cap on u, cubic and switching recovery, four Euler steps per sample): each lane
// ends every step on the very bits of NeuronModel::Step() for that neuron alone.
TEST(StepLanes, EveryPresetBitIdenticalToTheModelsStep) {
    SetUpFpu();
    for (const CellPreset& preset : CellPresets()) {
        SCOPED_TRACE(std::string(preset.key));
        const NeuronModel parameters = PresetNeuron(preset.cell);
        StepLanes lanes{};
        NeuronModel alone[kStepLanes];
        for (int lane = 0; lane < kStepLanes; ++lane) {
            // Across the slider's range, from rest and from a displaced start.
            const int32_t position =
                preset.current.digitalFrom +
                lane * (preset.current.digitalTo - preset.current.digitalFrom) / (kStepLanes - 1);
            lanes.current[lane] = preset.current.ValueAt(position);
            lanes.v[lane] = lane % 2 == 0 ? parameters.vr : parameters.vt;
            lanes.u[lane] = lane % 3 == 0 ? 0.0F : 25.0F * float(lane);
            alone[lane] = NeuronModel::StartingAt(parameters, lanes.current[lane], lanes.v[lane],
                                                  lanes.u[lane]);
        }
        int resets = 0;
        for (int step = 1; step <= 2000; ++step) {
            StepSideBySide(parameters, lanes);
            for (int lane = 0; lane < kStepLanes; ++lane) {
                const bool reset = alone[lane].Step().reset;
                resets += reset ? 1 : 0;
                ASSERT_EQ(lanes.reset[lane], reset) << "lane " << lane << " step " << step;
                ASSERT_EQ(std::bit_cast<uint32_t>(lanes.v[lane]),
                          std::bit_cast<uint32_t>(alone[lane].LastV))
                    << "lane " << lane << " step " << step;
                ASSERT_EQ(std::bit_cast<uint32_t>(lanes.u[lane]),
                          std::bit_cast<uint32_t>(alone[lane].LastU))
                    << "lane " << lane << " step " << step;
            }
        }
        EXPECT_GT(resets, 0); // the forms' cut-off and reset were taken
    }
}

} // namespace rsn
