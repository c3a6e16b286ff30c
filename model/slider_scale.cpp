#include "slider_scale.h"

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

SliderScale CurrentSliderScale() {
    return SliderScale{1e-6F, 70.0F, 0, 1000};
}

} // namespace rsn
