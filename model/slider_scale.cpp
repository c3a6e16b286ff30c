#include "slider_scale.h"

#include "step_arithmetic.h"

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

SliderScale CurrentSliderScale() {
    return SliderScale{1e-6F, 70.0F, 0, 1000};
}

} // namespace rsn
