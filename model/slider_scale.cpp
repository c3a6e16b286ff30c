#include "slider_scale.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace rsn {

using X = long double;

float SliderScale::Span() const {
    return static_cast<float>(X(valueTo) - X(valueFrom));
}

float SliderScale::Step() const {
    return static_cast<float>(X(Span()) / X(digitalTo - digitalFrom));
}

float SliderScale::Scale() const {
    return static_cast<float>(X(digitalTo - digitalFrom) / X(Span()));
}

float SliderScale::ValueAt(int32_t position) const {
    return static_cast<float>(X(valueFrom) + X(position - digitalFrom) * X(Step()));
}

int32_t SliderScale::PositionFor(float value) const {
    X clamped = value;
    if (clamped > X(valueTo)) {
        clamped = valueTo;
    }
    if (!(clamped >= X(valueFrom))) {
        clamped = valueFrom;
    }
    // nearbyintl rounds half to even in the default rounding mode.
    const X position = std::nearbyintl(X(digitalFrom) + (clamped - X(valueFrom)) * X(Scale()));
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
    return static_cast<float>(X(valueFrom) + X(Span()) * index / steps);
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
        std::array<char, 64> digits{};
        const auto written =
            std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<double>(value),
                          std::chars_format::fixed, decimals);
        return std::string(digits.data(), written.ptr);
    }
    int64_t unit = 1;
    for (int i = 0; i < decimals; ++i) {
        unit *= 10;
    }
    // Exact: 24 significant bits times at most 30 bits of 10^9 fit the 64-bit significand.
    const X scaled = X(value) * X(unit);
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
