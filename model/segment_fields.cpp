/*
 * Holds the tables that describe a segment's fields and kinds, and builds default segments from
 * them. A field row carries a pointer to the Segment member it stands for and one default per
 * kind, where an empty default means that the kind lacks the field. DefaultSegment() walks those
 * rows and writes through the pointers, so a new field row needs no change there. Both tables are
 * indexed by the numeric value of Segment::Kind, so their order has to follow the enum.
 */
#include "segment_fields.h"

#include <type_traits>

namespace rsn {

namespace {

// Differs from a default of 0: a ramp has "from" with default 0, whereas a step has no "from" at
// all, and Has() tells the two apart.
constexpr std::nullopt_t kNone = std::nullopt;

// Columns of defaults, in the order of Segment::Kind: step, train, ramp, sine, noise.
const std::array<SegmentFieldInfo, 12> kSegmentFields{{
    {"start",
     "Start",
     "ms",
     "When the segment begins, in ms from the run's start",
     &Segment::start,
     {0, 0, 0, 0, 0},
     10},
    {"duration",
     "Duration",
     "ms",
     "How long the segment lasts, in ms",
     &Segment::duration,
     {500, kNone, 1000, 1000, 1000},
     10},
    {"width",
     "Pulse width",
     "ms",
     "How long each pulse lasts, in ms",
     &Segment::width,
     {kNone, 10, kNone, kNone, kNone},
     1},
    {"period",
     "Period",
     "ms",
     "From one pulse's start to the next one's, in ms",
     &Segment::period,
     {kNone, 100, kNone, kNone, kNone},
     10},
    {"count",
     "Pulses",
     "",
     "How many pulses the train has",
     &Segment::count,
     {kNone, 5, kNone, kNone, kNone},
     1},
    {"amplitude",
     "Amplitude",
     "pA",
     "The current the segment adds, in pA",
     &Segment::amplitude,
     {100, 200, kNone, 50, kNone},
     10},
    {"standard deviation",
     "Standard deviation",
     "pA",
     "The noise's standard deviation, in pA",
     &Segment::amplitude,
     {kNone, kNone, kNone, kNone, 20},
     10},
    {"from",
     "From",
     "pA",
     "The ramp's first current, in pA",
     &Segment::from,
     {kNone, kNone, 0, kNone, kNone},
     10},
    {"to",
     "To",
     "pA",
     "The current the ramp heads for, in pA",
     &Segment::to,
     {kNone, kNone, 100, kNone, kNone},
     10},
    {"frequency",
     "Frequency",
     "Hz",
     "The sine's frequency, in Hz (0 to 1000)",
     &Segment::frequency,
     {kNone, kNone, kNone, 5, kNone},
     1},
    {"phase",
     "Phase",
     "°",
     "The sine's phase at its start, in degrees (0 up to 360)",
     &Segment::phase,
     {kNone, kNone, kNone, 0, kNone},
     15},
    {"seed",
     "Seed",
     "",
     "The noise's seed: the same seed gives the same noise",
     &Segment::seed,
     {kNone, kNone, kNone, kNone, 1},
     1},
}};

// KindInfoOf() finds a row by position, so a row out of the enum's order would describe the wrong
// kind. The names in braces are the field table's names, spaces included, and each belongs to a
// field that the kind has.
const std::array<SegmentKindInfo, kSegmentKindCount> kSegmentKinds{{
    {Segment::Kind::Step, "pulse", "Pulse", "from {start} ms for {duration} ms: {amplitude} pA"},
    {Segment::Kind::Train, "train", "Pulse train",
     "from {start} ms: {count} pulses of {width} ms every {period} ms, {amplitude} pA"},
    {Segment::Kind::Ramp, "ramp", "Ramp", "from {start} ms for {duration} ms: {from} to {to} pA"},
    {Segment::Kind::Sine, "sine", "Sine",
     "from {start} ms for {duration} ms: {amplitude} pA at {frequency} Hz, phase {phase}°"},
    {Segment::Kind::Noise, "noise", "Noise",
     "from {start} ms for {duration} ms: SD {standard deviation} pA, seed {seed}"},
}};

} // namespace

std::span<const SegmentKindInfo> AllSegmentKinds() {
    return kSegmentKinds;
}

const SegmentKindInfo& KindInfoOf(Segment::Kind kind) {
    // at() throws std::out_of_range for a value outside the enum's five kinds.
    return kSegmentKinds.at(static_cast<size_t>(kind));
}

std::span<const SegmentFieldInfo> AllSegmentFields() {
    return kSegmentFields;
}

Segment DefaultSegment(Segment::Kind kind) {
    Segment segment;
    segment.kind = kind;
    // "amplitude" and "standard deviation" share one member, but no kind has a default in both
    // rows, so neither write overwrites the other: noise gets 20, a sine 50.
    for (const SegmentFieldInfo& info : kSegmentFields) {
        if (!info.Has(kind)) {
            continue;
        }
        // Dereferencing is valid because Has() has just found this kind's default present.
        const double value = *info.defaults[static_cast<size_t>(kind)];
        std::visit(
            [&segment, value](auto Segment::*member) {
                using Value = std::remove_reference_t<decltype(segment.*member)>;
                // The member expression's type is a reference, which has to be stripped before the
                // double can be cast to uint32_t, uint64_t or float. The table's defaults are
                // small whole numbers, so the cast loses nothing; a seed above 2^53 could not pass
                // through a double exactly.
                segment.*member = static_cast<Value>(value);
            },
            info.field);
    }
    return segment;
}

} // namespace rsn
