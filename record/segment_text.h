#pragma once
// A protocol's segments as records of one line each, in a form a person can write by hand:
//   pulse,START,DURATION,AMPLITUDE                  a step or pulse
//   train,START,WIDTH,PERIOD,COUNT,AMPLITUDE        COUNT pulses of WIDTH ms every PERIOD ms
//   ramp,START,DURATION,FROM,TO
//   sine,START,DURATION,AMPLITUDE,FREQUENCY,PHASE   FREQUENCY in Hz, PHASE in degrees
//   noise,START,DURATION,SD,SEED                    SD in pA, SEED a whole number
// Times are whole ms from the run's start (a segment starting at 100 is active from step 101);
// currents are pA, written as the shortest text that reads back as the same float.

#include "model/protocol.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rsn {

// "pulse", "train", "ramp", "sine", "noise"; the record's first field.
bool IsSegmentRecord(std::string_view kind);

std::string SegmentRecord(const Segment& segment);

struct SegmentReading {
    std::optional<Segment> segment; // or nothing, and why
    std::string reason;
};

// The fields of one record (fields[0] its kind): the segment, or the reason it is refused (a
// wrong number of fields, a field that is not a number, a value the segment cannot take).
SegmentReading ReadSegmentRecord(std::span<const std::string_view> fields);

} // namespace rsn
