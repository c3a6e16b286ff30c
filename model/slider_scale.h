#pragma once
// The arithmetic that maps a slider's integer positions to its float values and back. Derived
// numbers are rounded to float as the slider stores them; the value at a position is computed
// at extended precision and rounded to float once.

#include <cstdint>
#include <string>

namespace rsn {

struct SliderScale {
    float valueFrom = 0;
    float valueTo = 0;
    int32_t digitalFrom = 0;
    int32_t digitalTo = 0;

    float Span() const;  // float(valueTo - valueFrom)
    float Step() const;  // float(span / (digitalTo - digitalFrom))
    float Scale() const; // float((digitalTo - digitalFrom) / span)

    // Value at position p (p within [digitalFrom, digitalTo]).
    float ValueAt(int32_t position) const;

    // Position for a value: clamped to [valueFrom, valueTo], then
    // Round(digitalFrom + (value - valueFrom) * scale), ties to even.
    int32_t PositionFor(float value) const;

    int32_t Clamp(int64_t position) const;

    // The value of the label at `index` of `steps` equal divisions from valueFrom (index 0) to
    // valueTo (index == steps, exactly).
    float LabelValue(int index, int steps) const;
};

// The most decimals FormatFixed writes: a float times 10^9 is still exact at extended precision.
constexpr int kMaxFixedDecimals = 9;

// A value as a slider's value box and scale labels show it: at least one integer digit,
// `decimals` decimals (clamped to 0..kMaxFixedDecimals), ties rounded away from zero
// ("##0.0": 10.0, 9.9, 0.0, 70.0). The same text in every locale.
std::string FormatFixed(float value, int decimals);

// The decimals of the input-current slider's value box, and of every current shown beside it.
constexpr int kCurrentDecimals = 1;

// The input-current slider of the main window: 1000 steps from the float nearest 1e-6 to 70 pA.
SliderScale CurrentSliderScale();

} // namespace rsn
