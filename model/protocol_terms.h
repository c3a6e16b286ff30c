#pragma once
// Each segment's value written once for either arithmetic of extended.h.

#include "model/protocol.h"

#include <cstdint>

namespace rsn {

// SplitMix64's output for the counter `counter` of the stream `seed`.
constexpr uint64_t SplitMix64(uint64_t seed, uint64_t counter) {
    uint64_t z = seed + (counter + 1) * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

// Twice the centred sum of 12 uniform 24-bit integers for (seed, t): an integer below 2^28 in
// magnitude, whose quotient by 2^25 is the deviate.
constexpr int32_t NoiseNumerator(uint64_t seed, uint64_t t) {
    int64_t sum = 0;
    for (uint64_t j = 0; j < 6; ++j) {
        const uint64_t bits = SplitMix64(seed, t * 6 + j);
        sum += int64_t(bits >> 40U);
        sum += int64_t((bits >> 16U) & 0xFFFFFFU);
    }
    return int32_t(2 * sum - 12 * int64_t(0xFFFFFF));
}

// sin(pi/2 x) for x in [0, 1]: x times pi/2 (as two floats), then the odd Taylor series to the
// 19th power by Horner's rule, each factor 1 - y^2/((2n)(2n+1)) from the innermost out.
template <typename Arithmetic>
typename Arithmetic::Value SineQuarter(typename Arithmetic::Value x) {
    using X = typename Arithmetic::Value;
    const X halfPi = X(1.57079637F) + X(-4.37113883e-08F);
    const X y = x * halfPi;
    const X y2 = y * y;
    X series = X(1.0F);
    for (int32_t n = 9; n >= 1; --n) {
        series = X(1.0F) - y2 * series / X(int32_t((2 * n) * (2 * n + 1)));
    }
    return y * series;
}

// The value of `segment` at t (ms from the run's start), which it is active at.
template <typename Arithmetic>
typename Arithmetic::Value SegmentValue(const Segment& segment, uint64_t t) {
    using X = typename Arithmetic::Value;
    const auto since = int32_t(t - segment.start);
    switch (segment.kind) {
    case Segment::Kind::Step:
    case Segment::Kind::Train:
        return X(segment.amplitude);
    case Segment::Kind::Ramp: {
        X value = X(segment.to) - X(segment.from);
        value = value * X(since);
        value = value / X(int32_t(segment.duration));
        return value + X(segment.from);
    }
    case Segment::Kind::Sine: {
        // Turns since the start, plus the phase in turns; their fraction in quarter turns.
        X turns = X(segment.frequency) * X(since);
        turns = turns / X(int32_t(1000));
        turns = turns + X(segment.phase) / X(int32_t(360));
        const X fraction = turns - X(int32_t(static_cast<int64_t>(turns)));
        const X quarters = fraction * X(4.0F);
        const auto quadrant = int32_t(static_cast<int64_t>(quarters));
        X within = quarters - X(quadrant);
        if (quadrant % 2 == 1) {
            within = X(1.0F) - within;
        }
        X sine = SineQuarter<Arithmetic>(within);
        if (quadrant >= 2) {
            sine = X(0.0F) - sine;
        }
        return X(segment.amplitude) * sine;
    }
    case Segment::Kind::Noise: {
        const X deviate = X(NoiseNumerator(segment.seed, t)) / X(int32_t(1 << 25));
        return X(segment.amplitude) * deviate;
    }
    }
    return X(0.0F);
}

template <typename Arithmetic>
float ProtocolCurrentIn(const Protocol& protocol, float holding, uint64_t step) {
    using X = typename Arithmetic::Value;
    const uint64_t t = step - 1;
    X sum = X(holding);
    for (const Segment& segment : protocol.segments) {
        if (segment.ActiveAt(t)) {
            sum = sum + SegmentValue<Arithmetic>(segment, t);
        }
    }
    return static_cast<float>(sum);
}

} // namespace rsn
