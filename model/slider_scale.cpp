#include "slider_scale.h"

#include "step_arithmetic.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rsn {

namespace {
using X = StepArithmetic::Value;
}

float SliderScale::Span() const {
    return static_cast<float>(X(valueTo) - X(valueFrom));
}

float SliderScale::Step() const {
    return static_cast<float>(X(Span()) / X(int32_t(digitalTo - digitalFrom)));
}

float SliderScale::Scale() const {
    return static_cast<float>(X(int32_t(digitalTo - digitalFrom)) / X(Span()));
}

float SliderScale::ValueAt(int32_t position) const {
    return static_cast<float>(X(valueFrom) + X(int32_t(position - digitalFrom)) * X(Step()));
}

int32_t SliderScale::PositionFor(float value) const {
    // Float comparisons: the same as on the exact extended values, and NaN goes to valueFrom.
    float clamped = value;
    if (clamped > valueTo) {
        clamped = valueTo;
    }
    if (!(clamped >= valueFrom)) {
        clamped = valueFrom;
    }
    const X position =
        StepArithmetic::NearbyInt(X(digitalFrom) + (X(clamped) - X(valueFrom)) * X(Scale()));
    return Clamp(static_cast<int64_t>(position));
}

int32_t SliderScale::Clamp(int64_t position) const {
    if (position < digitalFrom) {
        return digitalFrom;
    }
    if (position > digitalTo) {
        return digitalTo;
    }
    return static_cast<int32_t>(position);
}

float SliderScale::LabelValue(int index, int steps) const {
    if (index == steps) {
        return valueTo;
    }
    return static_cast<float>(X(valueFrom) + X(Span()) * X(int32_t(index)) / X(int32_t(steps)));
}

std::string FormatFixed(float value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    if (std::fabs(value) >= 1e9F) {
        // A float this large is a whole number: the decimals are all zeros.
        return fmt::format("{:.{}f}", static_cast<double>(value), decimals);
    }
    int64_t unit = 1;
    for (int i = 0; i < decimals; ++i) {
        unit *= 10;
    }
    // Exact: 24 significant bits times at most 30 bits of 10^9 fit a 64-bit significand. Text for
    // a person, not a step: long double as the platform has it.
    const long double scaled = static_cast<long double>(value) * static_cast<long double>(unit);
    const auto rounded = static_cast<int64_t>(std::roundl(scaled)); // ties away from zero
    const int64_t magnitude = rounded < 0 ? -rounded : rounded;
    std::string text = rounded < 0 ? "-" : "";
    text += std::to_string(magnitude / unit);
    if (decimals > 0) {
        const std::string fraction = std::to_string(magnitude % unit);
        text += '.';
        text += std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
    }
    return text;
}

SliderScale CurrentSliderScale() {
    return SliderScale{1e-6F, 70.0F, 0, 1000};
}

} // namespace rsn
