#pragma once
// Numbers as text: the shortest text that reads back as the same 32-bit float, and the reading
// of a number as the nearest float.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rsn {

void AppendFloat(std::string& out, float value);
void AppendInteger(std::string& out, uint64_t value);
std::string FloatText(float value);

// Why a number was not read.
enum class FloatError { NotANumber, NotFinite, OutOfRange };

// Reads decimal text (an optional sign, digits, a point, an exponent) as the nearest float; a
// number too small for a normal float gives its correctly rounded subnormal or zero.
struct FloatReading {
    std::optional<float> value;
    FloatError error = FloatError::NotANumber; // when value is empty
};
FloatReading ReadFloat(std::string_view text);
// "is not a number", "is not finite" or "is beyond float range": why a field was not read.
const char* WhyNotRead(FloatError error);

} // namespace rsn
