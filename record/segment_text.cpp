/*
 * Turns a protocol segment into one comma-separated line and reads the fields of such a line back.
 * Both directions take the kind's name from one table, but each has its own switch over the kinds,
 * so the order of the fields must be changed in both together. Reading checks the name, the number
 * of fields, each field from left to right and then the segment as a whole, and stops at the first
 * failure with its reason.
 */
#include "segment_text.h"

#include "float_text.h"
#include "record_text.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace rsn {

namespace {

struct KindInfo {
    Segment::Kind kind;
    std::string_view name;
    size_t fields; // with the kind
};

// The count must be one more than the highest index ReadSegmentRecord uses for the kind: a pulse
// has 4, its name, start, duration and amplitude, read up to fields[3].
constexpr std::array<KindInfo, 5> kKinds{{
    {Segment::Kind::Step, "pulse", 4},
    {Segment::Kind::Train, "train", 6},
    {Segment::Kind::Ramp, "ramp", 5},
    {Segment::Kind::Sine, "sine", 6},
    {Segment::Kind::Noise, "noise", 5},
}};

const KindInfo* KindNamed(std::string_view name) {
    for (const KindInfo& info : kKinds) {
        if (info.name == name) {
            return &info;
        }
    }
    return nullptr;
}

// A kind without a row gets the first one, so the reference returned is valid for any value.
const KindInfo& InfoOf(Segment::Kind kind) {
    for (const KindInfo& info : kKinds) {
        if (info.kind == kind) {
            return info;
        }
    }
    return kKinds[0];
}

// Accepts the text only if the number fills it: "12ms" stops before the end and is refused, and so
// is a number too large for Integer, which sets ec. The test of the first character keeps out a
// minus sign, which from_chars takes for signed types.
template <typename Integer>
bool ReadWhole(std::string_view text, const char* what, Integer& value, std::string& reason) {
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
    if (!digits || ec != std::errc() || end != last) {
        reason = std::string(what) + " " + QuotedField(text) + " is not a whole number";
        return false;
    }
    return true;
}

// Reads the frequency and phase of a sine as well as currents; value is untouched on failure.
bool ReadCurrent(std::string_view text, const char* what, float& value, std::string& reason) {
    const FloatReading reading = ReadFloat(text);
    if (!reading.value) {
        reason = std::string(what) + " " + QuotedField(text) + " " + WhyNotRead(reading.error);
        return false;
    }
    value = *reading.value;
    return true;
}

} // namespace

bool IsSegmentRecord(std::string_view kind) {
    return KindNamed(kind) != nullptr;
}

// A pulse of 2.5 from 100 lasting 50 gives pulse,100,50,2.5. The start follows the name in every
// kind, so it is written ahead of the switch.
std::string SegmentRecord(const Segment& segment) {
    const KindInfo& info = InfoOf(segment.kind);
    std::string text(info.name);
    auto whole = [&text](uint64_t value) {
        text += ',';
        AppendInteger(text, value);
    };
    auto number = [&text](float value) {
        text += ',';
        AppendFloat(text, value);
    };
    whole(segment.start);
    switch (segment.kind) {
    case Segment::Kind::Step:
        whole(segment.duration);
        number(segment.amplitude);
        break;
    case Segment::Kind::Train:
        whole(segment.width);
        whole(segment.period);
        whole(segment.count);
        number(segment.amplitude);
        break;
    case Segment::Kind::Ramp:
        whole(segment.duration);
        number(segment.from);
        number(segment.to);
        break;
    case Segment::Kind::Sine:
        whole(segment.duration);
        number(segment.amplitude);
        number(segment.frequency);
        number(segment.phase);
        break;
    case Segment::Kind::Noise:
        whole(segment.duration);
        number(segment.amplitude);
        whole(segment.seed);
        break;
    }
    return text;
}

SegmentReading ReadSegmentRecord(std::span<const std::string_view> fields) {
    SegmentReading reading;
    const KindInfo* info = fields.empty() ? nullptr : KindNamed(fields[0]);
    if (info == nullptr) {
        reading.reason = "not a segment";
        return reading;
    }
    // The reads below index as far as fields[5] with no check of their own, so the count must be
    // settled first.
    if (fields.size() != info->fields) {
        reading.reason = "a " + std::string(info->name) + " record has " +
                         std::to_string(info->fields) + " fields, not " +
                         std::to_string(fields.size());
        return reading;
    }
    Segment segment;
    segment.kind = info->kind;
    std::string& reason = reading.reason;
    // Each later read runs only if those before it succeeded, so reason keeps the message of the
    // first bad field.
    bool read = ReadWhole(fields[1], "start", segment.start, reason);
    switch (segment.kind) {
    case Segment::Kind::Step:
        read = read && ReadWhole(fields[2], "duration", segment.duration, reason) &&
               ReadCurrent(fields[3], "amplitude", segment.amplitude, reason);
        break;
    case Segment::Kind::Train:
        read = read && ReadWhole(fields[2], "width", segment.width, reason) &&
               ReadWhole(fields[3], "period", segment.period, reason) &&
               ReadWhole(fields[4], "count", segment.count, reason) &&
               ReadCurrent(fields[5], "amplitude", segment.amplitude, reason);
        break;
    case Segment::Kind::Ramp:
        read = read && ReadWhole(fields[2], "duration", segment.duration, reason) &&
               ReadCurrent(fields[3], "from", segment.from, reason) &&
               ReadCurrent(fields[4], "to", segment.to, reason);
        break;
    case Segment::Kind::Sine:
        read = read && ReadWhole(fields[2], "duration", segment.duration, reason) &&
               ReadCurrent(fields[3], "amplitude", segment.amplitude, reason) &&
               ReadCurrent(fields[4], "frequency", segment.frequency, reason) &&
               ReadCurrent(fields[5], "phase", segment.phase, reason);
        break;
    case Segment::Kind::Noise:
        read = read && ReadWhole(fields[2], "duration", segment.duration, reason) &&
               ReadCurrent(fields[3], "standard deviation", segment.amplitude, reason) &&
               ReadWhole(fields[4], "seed", segment.seed, reason);
        break;
    }
    if (!read) {
        return reading;
    }
    // Fields that read well one by one can still form a segment that is refused.
    if (auto refusal = Refusal(segment)) {
        reason = *refusal;
        return reading;
    }
    reading.segment = segment;
    return reading;
}

} // namespace rsn
