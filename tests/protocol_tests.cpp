// Stimulus protocols: each kind of segment against an independent computation, the noise's
// statistics, the sum rounded once, and the table of the segments' fields.

#include "model/fpu.h"
#include "model/protocol.h"
#include "model/protocol_terms.h"
#include "model/segment_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

namespace rsn {
namespace {

// Checks the injected current at two levels: the numbers a Protocol gives for a step, and the
// tables that describe a segment's fields and kinds. The numeric tests build segments with Make,
// put them in a Protocol and compare CurrentAt with formulas evaluated here in double, or with
// statistics over many steps. CurrentAt counts steps from 1 while segments are timed from t = 0,
// so step t + 1 carries the value for t. The table tests walk AllSegmentFields and
// AllSegmentKinds, so a new row or kind also needs its expected values written here.
Segment Make(Segment::Kind kind, uint32_t start, uint32_t duration, float amplitude) {
    Segment segment;
    segment.kind = kind;
    segment.start = start;
    segment.duration = duration;
    segment.amplitude = amplitude;
    return segment;
}

TEST(Noise, SplitMix64MatchesItsPublishedFirstOutput) {
    // The generator's reference: seeded with 0, its first output.
    EXPECT_EQ(SplitMix64(0, 0), 0xE220A8397B1DCDAFULL);
}

TEST(Noise, AMillionStepsHaveTheMeanAndDeviationAsked) {
    Protocol protocol;
    Segment noise = Make(Segment::Kind::Noise, 0, 1'000'000, 5);
    noise.seed = 1234;
    protocol.segments.push_back(noise);
    double sum = 0;
    double squares = 0;
    const int steps = 1'000'000;
    // Steps 1 to 1,000,000 are t = 0 to 999,999, exactly the noise's duration; a step beyond it
    // would carry the bare 20 and pull the deviation down.
    for (int step = 1; step <= steps; ++step) {
        const double current = protocol.CurrentAt(20, uint64_t(step));
        sum += current;
        squares += current * current;
    }
    const double mean = sum / steps;
    // The variance is the mean of the squares less the square of the mean. With a million draws
    // the standard error of the mean is 5 / 1000 = 0.005, so the bound of 0.2 leaves ample room
    // for chance, and the fixed seed makes the outcome repeatable.
    const double deviation = std::sqrt(squares / steps - mean * mean);
    EXPECT_NEAR(mean, 20, 0.01 * 20);
    EXPECT_NEAR(deviation, 5, 0.01 * 5);
}

TEST(Noise, DependsOnSeedAndTimeOnly) {
    // The same arguments must give the same deviate on a second call: a generator that advanced
    // hidden state would fail here, and currents could no longer be computed for any step on its
    // own.
    EXPECT_EQ(NoiseDeviate(7, 1000), NoiseDeviate(7, 1000));
    EXPECT_NE(NoiseDeviate(7, 1000), NoiseDeviate(8, 1000));
    EXPECT_NE(NoiseDeviate(7, 1000), NoiseDeviate(7, 1001));
    // Cut at six standard deviations.
    for (uint64_t t = 0; t < 100'000; ++t) {
        ASSERT_LE(std::abs(NoiseDeviate(3, t)), 6.0);
    }
}

TEST(Segments, EachKindAgainstAnIndependentComputation) {
    Segment step = Make(Segment::Kind::Step, 100, 50, 30);
    Segment ramp = Make(Segment::Kind::Ramp, 10, 200, 0);
    ramp.from = -20;
    ramp.to = 80;
    // A train has no duration of its own: its extent is count times period, 4 * 20 = 80 ms, so it
    // runs from t = 5 to 84 with pulses at 5 to 7, 25 to 27, 45 to 47 and 65 to 67. The zero
    // duration must still pass Refusal.
    Segment train = Make(Segment::Kind::Train, 5, 0, 12.5F);
    train.width = 3;
    train.period = 20;
    train.count = 4;
    Segment sine = Make(Segment::Kind::Sine, 0, 2000, 40);
    sine.frequency = 7;
    sine.phase = 30;
    for (const Segment& segment : {step, ramp, train, sine}) {
        ASSERT_EQ(Refusal(segment), std::nullopt);
        Protocol protocol;
        protocol.segments.push_back(segment);
        // Running to 2100 goes past the end of the longest segment, the sine at 2000, so the
        // return to the holding current is checked for each kind.
        for (uint64_t t = 0; t < 2100; ++t) {
            double expected = 0;
            switch (segment.kind) {
            case Segment::Kind::Step:
                expected = t >= 100 && t < 150 ? 30 : 0;
                break;
            case Segment::Kind::Ramp:
                // The end is exclusive, so the ramp never quite reaches its last value: t = 10
                // gives -20, t = 110 gives 30, and the last step, t = 209, gives 79.5.
                expected = t >= 10 && t < 210 ? -20 + 100.0 * double(t - 10) / 200 : 0;
                break;
            case Segment::Kind::Train:
                expected = t >= 5 && t < 85 && (t - 5) % 20 < 3 ? 12.5 : 0;
                break;
            default:
                // Time is in ms and phase in degrees, both turned into whole cycles before the
                // factor 2 pi; at t = 0 the phase of 30 degrees gives 40 * 0.5 = 20.
                expected = t < 2000 ? 40 * std::sin(2 * std::numbers::pi *
                                                    (7.0 * double(t) / 1000 + 30.0 / 360))
                                    : 0;
                break;
            }
            const float current = protocol.CurrentAt(0.5F, t + 1);
            // Within a float's rounding of the true value.
            ASSERT_NEAR(current, 0.5 + expected, 1e-5 * (1 + std::abs(expected)))
                << "kind " << int(segment.kind) << ", t " << t;
        }
    }
}

TEST(Segments, SumIsRoundedToFloatOnce) {
    // Two pulses of 0.75 ulp-halves each: rounded one by one, 1 pA would stay 1 pA.
    const float part = std::ldexp(0.75F, -24);
    Protocol protocol;
    protocol.segments = {Make(Segment::Kind::Step, 0, 10, part),
                         Make(Segment::Kind::Step, 0, 10, part)};
    // The two parts add up to 1.5 * 2^-24, which is 0.75 of the spacing of floats just above 1, so
    // a single rounding goes up to the next float. Exact comparison is meant: a tolerance would
    // hide the difference.
    EXPECT_EQ(protocol.CurrentAt(1, 1), 1 + std::ldexp(1.0F, -23));
    // Ten steps from start 0 are steps 1 to 10, so step 11 is the first without either pulse.
    EXPECT_EQ(protocol.CurrentAt(1, 11), 1.0F); // both ended
}

TEST(Segments, RefusedWithAReason) {
    Segment train = Make(Segment::Kind::Train, 0, 0, 1);
    train.period = 10;
    // One more than the period; a width equal to the period is still within the limit.
    train.width = 11;
    train.count = 2;
    Segment sine = Make(Segment::Kind::Sine, 0, 10, 1);
    sine.frequency = -1;
    Segment phase = Make(Segment::Kind::Sine, 0, 10, 1);
    // Phase runs from 0 up to but not including 360, so a whole turn is the smallest value refused
    // at the upper end.
    phase.phase = 360;
    // For noise the amplitude holds the standard deviation, so a negative one is refused, though
    // the same sign is valid for a pulse.
    Segment noise = Make(Segment::Kind::Noise, 0, 10, -1);
    const std::vector<Segment> refused = {Make(Segment::Kind::Step, 0, 0, 1),
                                          Make(Segment::Kind::Step, 0, 10, NAN),
                                          train,
                                          sine,
                                          phase,
                                          noise,
                                          Make(Segment::Kind::Ramp, 200'000'000, 1, 0)};
    for (const Segment& segment : refused) {
        // The check is that a non-empty reason comes back; its wording is left to the callers that
        // show it.
        const auto reason = Refusal(segment);
        ASSERT_TRUE(reason.has_value()) << "kind " << int(segment.kind);
        EXPECT_FALSE(reason->empty());
    }
}

// Each kind's fields in the table: those of its record, in the record's order (the formats
// written out in record/segment_text.h and docs/protocols.md), and a new segment of the kind as
// the Protocol window has always made one.
struct SegmentKindCase {
    Segment::Kind kind;
    std::vector<std::string> fields;
    // Members left out of the initializer keep Segment's own defaults, and are compared as such.
    Segment made;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter, so it has
// to stay in the namespace of SegmentKindCase.
void PrintTo(const SegmentKindCase& c, std::ostream* out) {
    *out << "kind " << int(c.kind);
}

class SegmentFields : public testing::TestWithParam<SegmentKindCase> {};

// One table serves every kind, filtered by Has, so its order must suit all the records at once:
// width, period and count come before amplitude for a train, and amplitude before frequency and
// phase for a sine. Moving a row can break one kind while the others still pass.
TEST_P(SegmentFields, AreThoseOfItsRecordInTheirOrder) {
    std::vector<std::string> names;
    for (const SegmentFieldInfo& field : AllSegmentFields()) {
        if (field.Has(GetParam().kind)) {
            names.emplace_back(field.name);
        }
    }
    EXPECT_EQ(names, GetParam().fields);
}

// Compares member by member, so a member added to Segment needs its own line here to be covered.
TEST_P(SegmentFields, MakeTheWindowsNewSegmentThatCanWork) {
    const Segment made = DefaultSegment(GetParam().kind);
    const Segment& expected = GetParam().made;
    EXPECT_EQ(made.kind, expected.kind);
    EXPECT_EQ(made.start, expected.start);
    EXPECT_EQ(made.duration, expected.duration);
    EXPECT_EQ(made.amplitude, expected.amplitude);
    EXPECT_EQ(made.from, expected.from);
    EXPECT_EQ(made.to, expected.to);
    EXPECT_EQ(made.width, expected.width);
    EXPECT_EQ(made.period, expected.period);
    EXPECT_EQ(made.count, expected.count);
    EXPECT_EQ(made.frequency, expected.frequency);
    EXPECT_EQ(made.phase, expected.phase);
    EXPECT_EQ(made.seed, expected.seed);
    EXPECT_EQ(Refusal(made), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SegmentFields,
    testing::Values(
        SegmentKindCase{Segment::Kind::Step,
                        {"start", "duration", "amplitude"},
                        {.kind = Segment::Kind::Step, .duration = 500, .amplitude = 100}},
        SegmentKindCase{Segment::Kind::Train,
                        {"start", "width", "period", "count", "amplitude"},
                        {.kind = Segment::Kind::Train,
                         .amplitude = 200,
                         .width = 10,
                         .period = 100,
                         .count = 5}},
        SegmentKindCase{Segment::Kind::Ramp,
                        {"start", "duration", "from", "to"},
                        {.kind = Segment::Kind::Ramp, .duration = 1000, .from = 0, .to = 100}},
        SegmentKindCase{
            Segment::Kind::Sine,
            {"start", "duration", "amplitude", "frequency", "phase"},
            {.kind = Segment::Kind::Sine, .duration = 1000, .amplitude = 50, .frequency = 5}},
        SegmentKindCase{
            Segment::Kind::Noise,
            {"start", "duration", "standard deviation", "seed"},
            {.kind = Segment::Kind::Noise, .duration = 1000, .amplitude = 20, .seed = 1}}));

// Each row's member is the one its name says: a value written through the row lands there.
TEST(SegmentFields, EachRowWritesTheMemberItNames) {
    for (const SegmentFieldInfo& field : AllSegmentFields()) {
        Segment segment;
        // The row holds a variant of member pointers of different types; the generic lambda is
        // instantiated for each, and 7 is exact in all of them. A fresh segment per row keeps one
        // row's write from satisfying another.
        std::visit([&segment](auto Segment::*member) { segment.*member = 7; }, field.field);
        const std::string name(field.name);
        // Both "amplitude" and "standard deviation" read the amplitude member. A name without a
        // branch gives -1 and fails. Casting the seed to double keeps that -1 from being converted
        // to the seed's unsigned type.
        const double written = name == "start"                ? segment.start
                               : name == "duration"           ? segment.duration
                               : name == "width"              ? segment.width
                               : name == "period"             ? segment.period
                               : name == "count"              ? segment.count
                               : name == "amplitude"          ? segment.amplitude
                               : name == "standard deviation" ? segment.amplitude
                               : name == "from"               ? segment.from
                               : name == "to"                 ? segment.to
                               : name == "frequency"          ? segment.frequency
                               : name == "phase"              ? segment.phase
                               : name == "seed"               ? double(segment.seed)
                                                              : -1;
        EXPECT_EQ(written, 7) << name;
        EXPECT_GT(field.step, 0) << name;
    }
}

// Each kind's row sits at its kind's place, and its list line names, in braces, each field the
// kind has exactly once and nothing else: a field misspelt or missed there would show as the
// name itself, or not at all, in the Protocol window's list.
TEST(SegmentKinds, LinesNameEachFieldOfTheirKindOnce) {
    // An assertion that stops the test, since the loop below indexes up to the count.
    ASSERT_EQ(AllSegmentKinds().size(), kSegmentKindCount);
    for (size_t i = 0; i < kSegmentKindCount; ++i) {
        const SegmentKindInfo& kind = AllSegmentKinds()[i];
        EXPECT_EQ(static_cast<size_t>(kind.kind), i);
        // Comparing addresses shows that the lookup returns the table's own row, not an equal one
        // elsewhere.
        EXPECT_EQ(&KindInfoOf(kind.kind), &kind);
        EXPECT_FALSE(kind.label.empty());
        // A working copy: each placeholder found is cut out, so a second search finds only a
        // repeat, and what remains can be checked for stray braces.
        std::string rest(kind.line);
        for (const SegmentFieldInfo& field : AllSegmentFields()) {
            // Built by appending: GCC 12 warns falsely (-Wrestrict) on "{" + std::string(...).
            std::string placeholder = "{";
            placeholder += field.name;
            placeholder += '}';
            const size_t at = rest.find(placeholder);
            if (!field.Has(kind.kind)) {
                EXPECT_EQ(at, std::string::npos) << kind.label << ": " << field.name;
                continue;
            }
            ASSERT_NE(at, std::string::npos) << kind.label << ": " << field.name;
            rest.erase(at, placeholder.size());
            EXPECT_EQ(rest.find(placeholder), std::string::npos) << kind.label << ": twice";
        }
        // A misspelt placeholder such as "{durations}" matches no field and is never erased, so
        // its braces are still here.
        EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << kind.label << ": " << rest;
    }
}

} // namespace
} // namespace rsn
