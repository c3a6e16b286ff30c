/*
 * Tells when a segment of stimulus current is active, why one has to be refused, and what current
 * a protocol gives at a step. A segment covers the half-open range from start up to End(), which
 * ActiveAt() tests and Protocol::End() takes the maximum of. CurrentAt() hands the sum to the
 * template in protocol_terms.h and does not call Refusal(), so the limits have to be checked
 * before a segment is used.
 */
#include "protocol.h"

#include "protocol_terms.h"
#include "step_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace rsn {

namespace {

// Long enough for a day of simulated time; keeps every count of ms since a start in 32 bits.
constexpr uint32_t kLongestMs = 100'000'000;

} // namespace

uint64_t Segment::End() const {
    // Widened before multiplying, since count * period can exceed 32 bits in a segment that has
    // not been through Refusal().
    const uint64_t length =
        kind == Kind::Train ? uint64_t(count) * uint64_t(period) : uint64_t(duration);
    return uint64_t(start) + length;
}

bool Segment::ActiveAt(uint64_t t) const {
    // A train of period 0 has End() equal to start and returns here, so the modulo below never
    // divides by zero.
    if (t < start || t >= End()) {
        return false;
    }
    if (kind == Kind::Train) {
        // With start 50, period 100 and width 10, t = 159 gives 109 % 100 = 9, inside the pulse; t
        // = 160 gives 10, outside it.
        return (t - start) % period < width;
    }
    return true;
}

std::optional<std::string> Refusal(const Segment& segment) {
    const float values[] = {segment.amplitude, segment.from, segment.to, segment.frequency,
                            segment.phase};
    for (const float value : values) {
        if (!std::isfinite(value)) {
            return "every value must be a finite number";
        }
    }
    if (segment.start > kLongestMs || segment.duration > kLongestMs) {
        return "start and duration must lie within 100000000 ms";
    }
    switch (segment.kind) {
    case Segment::Kind::Train:
        if (segment.count == 0 || segment.period == 0) {
            return "a train needs at least one pulse and a period above 0 ms";
        }
        if (segment.width == 0 || segment.width > segment.period) {
            return "a pulse's width must lie between 1 ms and the period";
        }
        if (uint64_t(segment.count) * segment.period > kLongestMs) {
            return "a train must end within 100000000 ms";
        }
        break;
    case Segment::Kind::Sine:
        // At 1000 Hz over 100000000 ms a sine makes 10^8 turns, which still fits the int32_t that
        // SegmentValue() casts them to.
        if (segment.frequency < 0 || segment.frequency > 1000) {
            return "a sine's frequency must lie between 0 and 1000 Hz";
        }
        if (segment.phase < 0 || segment.phase >= 360) {
            return "a sine's phase must lie from 0 up to 360 degrees";
        }
        [[fallthrough]];
    default:
        if (segment.duration == 0) {
            return "the duration must be at least 1 ms";
        }
        break;
    }
    if (segment.kind == Segment::Kind::Noise && segment.amplitude < 0) {
        return "the noise's standard deviation must not be below 0 pA";
    }
    return std::nullopt;
}

uint64_t Protocol::End() const {
    uint64_t end = 0;
    for (const Segment& segment : segments) {
        end = std::max(end, segment.End());
    }
    return end;
}

float Protocol::CurrentAt(float holding, uint64_t step) const {
    return ProtocolCurrentIn<StepArithmetic>(*this, holding, step);
}

double NoiseDeviate(uint64_t seed, uint64_t t) {
    return double(NoiseNumerator(seed, t)) / double(1 << 25);
}

} // namespace rsn
