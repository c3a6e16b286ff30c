// The cell classes: each preset's firing at its published test currents, against an independent
// double-precision loop of the same equations written here; the presets' values; the refusals.

#include "model/cell.h"
#include "model/fpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace rsn {
namespace {

// The current of each 1 ms sample, numbered from 1.
using Stimulus = std::function<double(int)>;

Stimulus Constant(double current) {
    return [current](int) { return current; };
}

// `current` during samples 101..220 (120 ms), 0 before and after.
Stimulus PrePulse(double current) {
    // Open below and closed above: sample 100 still gets 0, 101 and 220 get the current, and 221
    // is the first after release. The rebound patterns test against the same 220.
    return [current](int sample) { return sample > 100 && sample <= 220 ? current : 0.0; };
}

// The book's equations in plain double arithmetic, from the published values (not from the
// program's presets): dt substeps per 1 ms, the potential first, the recovery from the new
// potential, then the cut-off and the reset from the new recovery value.
struct Published {
    // Aggregate members without defaults; PublishedValues sets all eight for every cell it lists.
    // Its designated initialisers must follow the order of declaration here.
    double C, k, vr, vt, a, b, c, d;
    double vpeak = 0;
    double dt = 1;
    // An empty function tests false, and DoubleSpikes then uses the plain value. Where one is set,
    // the matching vpeak, c or b is not read at all.
    std::function<double(double u)> cutoff = nullptr;    // default: vpeak
    std::function<double(double u)> resetTo = nullptr;   // default: c
    std::function<double(double v)> nullcline = nullptr; // default: b (v - vr)
    double uCap = std::numeric_limits<double>::infinity();
};

// Forward Euler from rest (v = vr, u = 0), returning the 1-based samples in which a reset
// happened. The numbering matches ProgramSpikes, so the two lists compare directly.
std::vector<int> DoubleSpikes(const Published& p, const Stimulus& current, int samples) {
    double v = p.vr;
    double u = 0;
    std::vector<int> spikes;
    // Rounded rather than truncated, because the quotient of an inexact dt may fall just under a
    // whole number. A dt of 0.25 gives 4 substeps.
    const int substeps = int(std::lround(1 / p.dt));
    for (int sample = 1; sample <= samples; ++sample) {
        bool spiked = false;
        for (int i = 0; i < substeps; ++i) {
            // For RS at rest with 70 pA the product term is 0, so next = -60 + 70 / 100 = -59.3.
            // The target is then -2 * 0.7 = -1.4 and u becomes 0.03 * -1.4 = -0.042. Taking the
            // target from v instead would leave u at 0 and shift the spikes.
            const double next =
                v + p.dt * (p.k * (v - p.vr) * (v - p.vt) - u + current(sample)) / p.C;
            const double target = p.nullcline ? p.nullcline(next) : p.b * (next - p.vr);
            u = u + p.dt * p.a * (target - u);
            v = next;
            // Cut-off and reset both read u before d is added. For LTS with u = 100 the cut-off is
            // 30, v resets to -49, and only then does u become 120.
            if (v >= (p.cutoff ? p.cutoff(u) : p.vpeak)) {
                v = p.resetTo ? p.resetTo(u) : p.c;
                // With the default infinite cap the minimum changes nothing; for LTS it stops u at
                // 670.
                u = std::min(u + p.d, p.uCap);
                spiked = true;
            }
        }
        // Recorded once per sample even if several substeps reset, since the program too reports
        // one reset flag for each step.
        if (spiked) {
            spikes.push_back(sample);
        }
    }
    return spikes;
}

Published PublishedValues(CellClass cell) {
    switch (cell) {
    case CellClass::RS:
        return {.C = 100,
                .k = 0.7,
                .vr = -60,
                .vt = -40,
                .a = 0.03,
                .b = -2,
                .c = -50,
                .d = 100,
                .vpeak = 35};
    case CellClass::IB:
        return {.C = 150,
                .k = 1.2,
                .vr = -75,
                .vt = -45,
                .a = 0.01,
                .b = 5,
                .c = -56,
                .d = 130,
                .vpeak = 50};
    case CellClass::CH:
        return {.C = 50,
                .k = 1.5,
                .vr = -60,
                .vt = -40,
                .a = 0.03,
                .b = 1,
                .c = -40,
                .d = 150,
                .vpeak = 25};
    case CellClass::LTS:
        // Cut-off and reset point both move with u, so vpeak keeps its unused default and c is
        // only the constant part of resetTo.
        return {.C = 100,
                .k = 1,
                .vr = -56,
                .vt = -42,
                .a = 0.03,
                .b = 8,
                .c = -53,
                .d = 20,
                .cutoff = [](double u) { return 40 - 0.1 * u; },
                .resetTo = [](double u) { return -53 + 0.04 * u; },
                .uCap = 670};
    case CellClass::FS:
        // The only cell here with a dt below 1: four substeps to each sample. The current is
        // looked up by sample, so it stays the same through all four.
        return {.C = 20,
                .k = 1,
                .vr = -55,
                .vt = -40,
                .a = 0.2,
                .b = 0,
                .c = -45,
                .d = 0,
                .vpeak = 25,
                .dt = 0.25,
                .nullcline = [](double v) {
                    // Cubic above -55 and flat below, meeting at 0. At v = -45 it gives 0.025 *
                    // 1000 = 25.
                    return v < -55 ? 0.0 : 0.025 * (v + 55) * (v + 55) * (v + 55);
                }};
    case CellClass::TC:
        // The nullcline is 0 above -65 and steep at or below it: at v = -70 it is 15 * -10 = -150.
        // A hyperpolarising pulse thus drives u negative, and as u is subtracted in the
        // potential's equation, it acts as a depolarising current on release. That makes the
        // rebound burst.
        return {.C = 200,
                .k = 1.6,
                .vr = -60,
                .vt = -50,
                .a = 0.01,
                .b = 0,
                .c = -60,
                .d = 10,
                .cutoff = [](double u) { return 35 + 0.1 * u; },
                .resetTo = [](double u) { return -60 - 0.1 * u; },
                .nullcline = [](double v) { return (v > -65 ? 0 : 15) * (v + 60); }};
    case CellClass::RTN:
        // Both slopes meet at 0 at v = -65, so the nullcline has a kink but no jump: -50 at -70
        // and +10 at -60. As with TC, the steep lower branch builds up the negative u behind the
        // rebound.
        return {.C = 40,
                .k = 0.25,
                .vr = -65,
                .vt = -45,
                .a = 0.015,
                .b = 0,
                .c = -55,
                .d = 50,
                .vpeak = 0,
                .nullcline = [](double v) { return (v > -65 ? 2 : 10) * (v + 65); }};
    }
    return {};
}

// Runs a fresh preset for each call, so no state passes from one pattern to the next. The fault
// flags are cleared before the loop and read after it, so a floating-point fault at any step fails
// the calling test.
std::vector<int> ProgramSpikes(CellClass cell, const Stimulus& current, int samples) {
    NeuronModel model = PresetNeuron(cell);
    std::vector<int> spikes;
    ClearFpuFlags();
    for (int sample = 1; sample <= samples; ++sample) {
        // Set before each step because the stimulus may change between samples, as the pre-pulse
        // does.
        model.I_ = float(current(sample));
        if (model.Step().reset) {
            spikes.push_back(sample);
        }
    }
    EXPECT_FALSE(FpuFaultPending());
    return spikes;
}

// One interval fewer than spikes, and none for zero or one spike. Spikes at 10, 32 and 59 give 22
// and 27.
std::vector<int> Intervals(const std::vector<int>& spikes) {
    std::vector<int> intervals;
    for (size_t i = 1; i < spikes.size(); ++i) {
        intervals.push_back(spikes[i] - spikes[i - 1]);
    }
    return intervals;
}

// Tonic: from the `settled`-th interval on, every interval within `spread` of the last one.
bool Tonic(const std::vector<int>& intervals, size_t settled, double spread) {
    // At least three intervals must remain after the settling ones. This also keeps back() and the
    // start iterator below valid, so callers may pass an empty list.
    if (intervals.size() < settled + 3) {
        return false;
    }
    const double last = intervals.back();
    // The spread is relative: with a last interval of 20 and a spread of 0.1, 18 to 22 pass.
    return std::all_of(intervals.begin() + ptrdiff_t(settled), intervals.end(),
                       [&](int interval) { return std::abs(interval - last) <= spread * last; });
}

struct Pattern {
    std::string name;
    CellClass cell;
    Stimulus current;
    int samples;
    // Applied to the program's spikes and to the reference's alike, so it must not depend on exact
    // times that only one of them gives.
    std::function<testing::AssertionResult(const std::vector<int>& spikes)> holds;
};

testing::AssertionResult Check(bool holds, const std::string& what) {
    return holds ? testing::AssertionSuccess() : testing::AssertionFailure() << what;
}

std::vector<Pattern> Patterns() {
    return {
        {"RS tonic at 70 pA, slight adaptation", CellClass::RS, Constant(70), 1000,
         [](const std::vector<int>& spikes) {
             const auto intervals = Intervals(spikes);
             // Tonic comes first so that a list too short for back() and front() has already
             // failed.
             return Check(Tonic(intervals, 0, 0.1) && intervals.back() >= intervals.front(),
                          "not tonic with slight adaptation");
         }},
        {"IB burst of two or three, then tonic, at 550 pA", CellClass::IB, Constant(550), 1000,
         [](const std::vector<int>& spikes) {
             const auto intervals = Intervals(spikes);
             const int tonic = intervals.empty() ? 0 : intervals.back();
             const auto burst = std::count_if(intervals.begin(), intervals.begin() + 3,
                                              [&](int i) { return 2 * i < tonic; });
             // An interval under half the last one counts as within the burst, so one or two of
             // them mean two or three spikes. Intervals of 5, 8 and 50 with a last of 60 count
             // two, and 5 * 3 < 60 holds as well.
             return Check(intervals.size() > 5 && intervals[0] * 3 < tonic && burst >= 1 &&
                              burst <= 2 && Tonic(intervals, 3, 0.1),
                          "no initial burst followed by tonic firing");
         }},
        {"CH doublets at 200 pA", CellClass::CH, Constant(200), 1000,
         [](const std::vector<int>& spikes) {
             const auto intervals = Intervals(spikes);
             bool doublets = intervals.size() >= 9;
             // Even positions are the gaps inside a doublet, odd ones the gaps between doublets: 5
             // then 40 passes, as 25 < 40. A last interval without a partner is left out.
             for (size_t i = 0; doublets && i + 1 < intervals.size(); i += 2) {
                 doublets = intervals[i] * 5 < intervals[i + 1];
             }
             return Check(doublets, "not repeated doublets");
         }},
        {"LTS intervals lengthen at 300 pA", CellClass::LTS, Constant(300), 1000,
         [](const std::vector<int>& spikes) {
             const auto intervals = Intervals(spikes);
             // The sort check allows equal neighbours, so the strict comparisons are what demand
             // real lengthening. The size test must stay first, as the later terms index up to six
             // intervals.
             return Check(intervals.size() > 6 && intervals[5] > intervals[0] &&
                              intervals.back() > intervals[0] &&
                              std::is_sorted(intervals.begin(), intervals.begin() + 6),
                          "intervals do not lengthen");
         }},
        {"FS fast tonic without adaptation at 400 pA", CellClass::FS, Constant(400), 1000,
         [](const std::vector<int>& spikes) {
             // Spikes are counted by half of the run instead of comparing intervals: at fast rates
             // one whole-millisecond step is a large share of an interval. 50 early against 54
             // late passes (40 <= 54), 48 against 54 does not (60 > 54).
             const auto early =
                 std::count_if(spikes.begin(), spikes.end(), [](int s) { return s <= 500; });
             const auto late = ptrdiff_t(spikes.size()) - early;
             return Check(spikes.size() >= 50 && std::abs(early - late) * 10 <= late,
                          "not fast tonic firing at a steady rate");
         }},
        {"TC tonic at 150 pA", CellClass::TC, Constant(150), 1000,
         [](const std::vector<int>& spikes) {
             return Check(Tonic(Intervals(spikes), 3, 0.1), "not tonic");
         }},
        {"TC rebound burst after a -1200 pA pre-pulse", CellClass::TC, PrePulse(-1200), 600,
         [](const std::vector<int>& spikes) {
             const auto inBurst = std::count_if(spikes.begin(), spikes.end(),
                                                [](int s) { return s > 220 && s <= 320; });
             // The first spike after 220 rules out firing before or during the pulse, and the last
             // before 400 rules out firing that goes on without current.
             return Check(!spikes.empty() && spikes.front() > 220 && inBurst >= 3 &&
                              spikes.back() < 400,
                          "no burst of three or more on release alone");
         }},
        {"RTN rebound burst after a -350 pA pre-pulse", CellClass::RTN, PrePulse(-350), 600,
         [](const std::vector<int>& spikes) {
             return Check(spikes.size() >= 2 && spikes.front() > 220 &&
                              spikes[1] - spikes[0] < 30 && spikes.back() < 400,
                          "no burst on release alone");
         }},
    };
}

TEST(CellClasses, FireAsPublishedAndAsADoubleLoopDoes) {
    SetUpFpu();
    for (const Pattern& pattern : Patterns()) {
        SCOPED_TRACE(pattern.name);
        const auto program = ProgramSpikes(pattern.cell, pattern.current, pattern.samples);
        const auto reference =
            DoubleSpikes(PublishedValues(pattern.cell), pattern.current, pattern.samples);
        EXPECT_TRUE(pattern.holds(program));
        // If this fails, the pattern or the published values are at fault, whatever the program
        // does.
        EXPECT_TRUE(pattern.holds(reference)) << "the reference loop itself";
        // Double against extended precision with float storage: the first spikes agree to the
        // step; later ones may drift by a step or two.
        const size_t first = std::min<size_t>(5, reference.size());
        // Guards the iterator range below. Being an assertion, it ends the whole test, so later
        // patterns do not run.
        ASSERT_GE(program.size(), first);
        EXPECT_EQ(std::vector<int>(program.begin(), program.begin() + ptrdiff_t(first)),
                  std::vector<int>(reference.begin(), reference.begin() + ptrdiff_t(first)));
    }
}

TEST(CellClasses, RegularSpikingPresetIsTheInitialisedNeuron) {
    NeuronModel initialised;
    initialised.Initialise();
    const NeuronModel preset = PresetNeuron(CellClass::RS);
    EXPECT_FALSE(Edited(initialised));
    EXPECT_TRUE(preset.PlainForm());
    for (const ParameterInfo& parameter : AllParameters()) {
        // Exact equality, as both sides should hold the same floats. The walk over AllParameters
        // takes in a newly listed parameter without a change here.
        EXPECT_EQ(preset.*parameter.field, initialised.*parameter.field) << parameter.name;
    }
    EXPECT_EQ(NeuronTitle(preset), "Regular Spiking (RS) Neuron (64 Bit)");
}

TEST(CellClasses, EachPresetRestsAtItsRestingPotentialWithoutCurrent) {
    SetUpFpu();
    for (const CellPreset& preset : CellPresets()) {
        NeuronModel model = PresetNeuron(preset.cell);
        ClearFpuFlags();
        // The current is left as the preset sets it; a reset at any of the 2000 steps ends the
        // test.
        for (int step = 0; step < 2000; ++step) {
            ASSERT_FALSE(model.Step().reset) << preset.name;
        }
        EXPECT_NEAR(model.LastV, PublishedValues(preset.cell).vr, 1e-3) << preset.name;
        EXPECT_FALSE(FpuFaultPending()) << preset.name;
        EXPECT_LE(preset.current.valueFrom, 1e-6F) << preset.name; // from rest up
        EXPECT_EQ(preset.current.digitalTo - preset.current.digitalFrom, 1000) << preset.name;
    }
}

TEST(CellClasses, RangesCoverThePublishedTestCurrents) {
    const struct {
        CellClass cell;
        float low, high;
    } published[] = {{CellClass::IB, 290, 550},   {CellClass::CH, 200, 600},
                     {CellClass::LTS, 100, 300},  {CellClass::FS, 73, 400},
                     {CellClass::TC, -1200, 150}, {CellClass::RTN, -350, 110}};
    for (const auto& entry : published) {
        const SliderScale& range = PresetOf(entry.cell).current;
        EXPECT_LE(range.valueFrom, entry.low) << PresetOf(entry.cell).name;
        EXPECT_GE(range.valueTo, entry.high) << PresetOf(entry.cell).name;
    }
}

// The steps build on each other: d = 120 and tau = 0.2 stay in the model, so the refusals are
// checked against an edited neuron.
TEST(CellClasses, EditsAreTitledAndBadValuesRefusedWithoutChange) {
    NeuronModel model = PresetNeuron(CellClass::IB);
    EXPECT_EQ(NeuronTitle(model), "Intrinsically Bursting (IB) Neuron (64 Bit)");
    EXPECT_EQ(SetParameter(model, "d", 120), std::nullopt);
    EXPECT_EQ(model.d, 120.0F);
    EXPECT_EQ(NeuronTitle(model), "Intrinsically Bursting (IB) Neuron (64 Bit) (edited)");
    EXPECT_EQ(SetParameter(model, "tau", 0.2F), std::nullopt);
    // A tau of 0.2 ms divides the 1 ms step into 5. In the table below, 0.3 does not divide it
    // evenly and 2 is longer than the step.
    EXPECT_EQ(model.substeps, 5);

    // IB has c = -56 and vpeak = 50, so a vpeak of -56 and a c of 50 each make the two equal: the
    // reset must lie strictly below the cut-off.
    const struct {
        const char* name;
        float value;
    } refused[] = {{"C", 0},       {"C", -1},      {"k", std::numeric_limits<float>::quiet_NaN()},
                   {"a", -0.01F},  {"vpeak", -56}, {"c", 50},
                   {"tau", 0.3F},  {"tau", 2},     {"vr", std::numeric_limits<float>::infinity()},
                   {"b_above", 1}, {"no_such", 1}};
    for (const auto& bad : refused) {
        const NeuronModel before = model;
        const auto reason = SetParameter(model, bad.name, bad.value);
        ASSERT_TRUE(reason.has_value()) << bad.name << " = " << bad.value;
        EXPECT_FALSE(reason->empty());
        for (const ParameterInfo& parameter : AllParameters()) {
            // Bits are compared because == would take -0 for 0 and a NaN as different from itself.
            EXPECT_EQ(std::bit_cast<uint32_t>(model.*parameter.field),
                      std::bit_cast<uint32_t>(before.*parameter.field))
                << bad.name << " changed " << parameter.name;
        }
    }
}

} // namespace
} // namespace rsn
