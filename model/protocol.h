#pragma once
// A stimulus protocol: segments of current added on top of the holding current (the slider's).
// The current of a step is the holding current plus every segment active at the step's time,
// summed at extended precision and rounded to float once; each segment's value is worked out
// from basic operations only (no library sine or logarithm), so that it has the same bits on
// every machine. docs/protocols.md writes each kind's formula down.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rsn {

struct Segment {
    enum class Kind : uint8_t { Step, Train, Ramp, Sine, Noise };
    Kind kind = Kind::Step;
    uint32_t start = 0;    // ms from the run's start
    uint32_t duration = 0; // ms (a train lasts count * period)
    float amplitude = 0;   // pA: step, train and sine; the standard deviation of noise
    float from = 0;        // pA, a ramp's first value
    float to = 0;          // pA, the value a ramp heads for
    uint32_t width = 0;    // ms, a train's pulse width
    uint32_t period = 0;   // ms, a train's period
    uint32_t count = 0;    // a train's pulses
    float frequency = 0;   // Hz, a sine's
    float phase = 0;       // degrees, a sine's at its start
    uint64_t seed = 0;     // noise

    // The segment is active at time t (ms from the run's start).
    bool ActiveAt(uint64_t t) const;
    uint64_t End() const; // the first ms after it
};

// Why a segment cannot work (a train without pulses, a sine of negative frequency, ...).
std::optional<std::string> Refusal(const Segment& segment);

struct Protocol {
    std::vector<Segment> segments;

    // The current of step `step` (numbered from 1; it starts at t = step - 1 ms) on top of the
    // holding current: holding + every active segment's value, in the segments' order, rounded
    // to float once.
    float CurrentAt(float holding, uint64_t step) const;
    bool Empty() const { return segments.empty(); }
    // The first ms after the last segment to end; 0 for none.
    uint64_t End() const;
};

// The noise generator: a standard normal deviate for (seed, t), from integers only: 12 uniform
// 24-bit integers of SplitMix64 counted from (seed, t), summed and centred (mean 0, standard
// deviation 1 to within 2^-48, tails cut at 6). Exact: the same double on every machine.
double NoiseDeviate(uint64_t seed, uint64_t t);

} // namespace rsn
