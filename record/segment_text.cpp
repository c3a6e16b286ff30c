/*
 * Turns protocol segments into comma-separated record text and back. Both directions walk the
 * table from AllSegmentFields and keep the fields the segment's kind has, so the table's order is
 * the order in the file. Reading takes a line already split at its commas and checks the kind, the
 * field count, each field's text and then the segment as a whole, stopping at the first failure
 * with its reason.
 */
#include "segment_text.h"

#include "float_text.h"
#include "model/segment_fields.h"
#include "record_text.h"

#include <charconv>
#include <cstdint>
#include <type_traits>
#include <variant>

namespace rsn {

namespace {

// The kind a record's first field names, or null.
const SegmentKindInfo* KindNamed(std::string_view name) {
    for (const SegmentKindInfo& info : AllSegmentKinds()) {
        if (info.record == name) {
            return &info;
        }
    }
    return nullptr;
}

// The fields a record of this kind has, the kind included.
size_t RecordFieldCount(Segment::Kind kind) {
    // Starts at 1 for the kind's name: a kind with three fields gives 4.
    size_t count = 1;
    for (const SegmentFieldInfo& info : AllSegmentFields()) {
        count += info.Has(kind) ? 1 : 0;
    }
    return count;
}

template <typename Integer>
bool ReadWhole(std::string_view text, std::string_view what, Integer& value, std::string& reason) {
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value);
    // from_chars takes a minus sign for signed types, so the first character must be a digit. "-5"
    // is refused here, "12x" by the end check and an overflowing number by ec.
    const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
    if (!digits || ec != std::errc() || end != last) {
        reason = std::string(what) + " " + QuotedField(text) + " is not a whole number";
        return false;
    }
    return true;
}

bool ReadCurrent(std::string_view text, std::string_view what, float& value, std::string& reason) {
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

// SameProtocol compares these texts, so a field dropped or rounded here would hide a protocol
// change from RunRecorder.
std::string SegmentRecord(const Segment& segment) {
    std::string text(KindInfoOf(segment.kind).record);
    for (const SegmentFieldInfo& info : AllSegmentFields()) {
        if (!info.Has(segment.kind)) {
            continue;
        }
        text += ',';
        std::visit(
            [&text, &segment](auto Segment::*member) {
                // The member pointer's type picks the branch at compile time: floats go to
                // AppendFloat, other fields to AppendInteger.
                if constexpr (std::is_same_v<decltype(member), float Segment::*>) {
                    AppendFloat(text, segment.*member);
                } else {
                    AppendInteger(text, segment.*member);
                }
            },
            info.field);
    }
    return text;
}

SegmentReading ReadSegmentRecord(std::span<const std::string_view> fields) {
    SegmentReading reading;
    const SegmentKindInfo* info = fields.empty() ? nullptr : KindNamed(fields[0]);
    if (info == nullptr) {
        reading.reason = "not a segment";
        return reading;
    }
    // Counted with the same Has test as the loop below, so fields[next++] stays in range: with 4
    // wanted, next reads 1 to 3.
    const size_t wanted = RecordFieldCount(info->kind);
    if (fields.size() != wanted) {
        reading.reason = "a " + std::string(info->record) + " record has " +
                         std::to_string(wanted) + " fields, not " + std::to_string(fields.size());
        return reading;
    }
    Segment segment;
    segment.kind = info->kind;
    std::string& reason = reading.reason;
    bool read = true;
    size_t next = 1;
    for (const SegmentFieldInfo& field : AllSegmentFields()) {
        // After a failure the remaining fields are skipped, which keeps the first reason.
        if (!read || !field.Has(segment.kind)) {
            continue;
        }
        const std::string_view text = fields[next++];
        read = std::visit(
            [&](auto Segment::*member) {
                if constexpr (std::is_same_v<decltype(member), float Segment::*>) {
                    return ReadCurrent(text, field.name, segment.*member, reason);
                } else {
                    return ReadWhole(text, field.name, segment.*member, reason);
                }
            },
            field.field);
    }
    if (!read) {
        return reading;
    }
    // Runs only once every field is read, since it judges the complete segment.
    if (auto refusal = Refusal(segment)) {
        reason = *refusal;
        return reading;
    }
    reading.segment = segment;
    return reading;
}

} // namespace rsn
