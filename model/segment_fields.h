#pragma once
// The fields of a protocol's segments, one row each, as the neuron's parameters have theirs
// (ParameterInfo): what each is called, its unit, where it lives in Segment, which kinds of
// segment have it, each kind's default and a spin box's step; and the kinds, one row each: what a
// window calls them and the line it lists a segment of the kind as. The segment records are read
// and written through them, and the Protocol window is built from them, so that a new kind of
// segment is a row of kinds and a column of defaults here, and its formula.

#include "protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace rsn {

inline constexpr size_t kSegmentKindCount = 5; // the values of Segment::Kind

// Where a field lives in Segment: times and counts are whole numbers (a seed has 64 bits);
// currents, frequencies and phases are floats.
using SegmentMember = std::variant<uint32_t Segment::*, uint64_t Segment::*, float Segment::*>;

struct SegmentFieldInfo {
    std::string_view name;  // as the records' refusals name it: "start", "standard deviation"
    std::string_view label; // as a window shows it: "Start", "Pulse width"
    std::string_view unit;  // "ms", "pA", "Hz", "°"; empty for a count or a seed
    std::string_view help;  // one sentence: what it does
    SegmentMember field;
    // For each kind, in the order of Segment::Kind: a new segment's value, or nothing where
    // segments of that kind have no such field.
    std::array<std::optional<double>, kSegmentKindCount> defaults;
    double step; // an arrow key's step in a spin box

    bool Has(Segment::Kind kind) const { return defaults[static_cast<size_t>(kind)].has_value(); }
};

// Every field, in the order a segment's record lists those its kind has (after the kind itself).
// A noise's standard deviation is its own row, kept in the member of the others' amplitude.
std::span<const SegmentFieldInfo> AllSegmentFields();

// A segment of `kind` with every field its kind has at the default, the others 0.
Segment DefaultSegment(Segment::Kind kind);

struct SegmentKindInfo {
    Segment::Kind kind;
    std::string_view record; // as its record names it, the record's first field: "pulse"
    std::string_view label;  // as a window names it: "Pulse", "Pulse train"
    // The rest of the line a list shows a segment as, after its label: each field's value in
    // place of its name in braces, "from {start} ms for {duration} ms: {amplitude} pA".
    std::string_view line;
};

// Every kind, in the order of Segment::Kind.
std::span<const SegmentKindInfo> AllSegmentKinds();
const SegmentKindInfo& KindInfoOf(Segment::Kind kind);

} // namespace rsn
