#pragma once
// Numbers as text: the shortest text that reads back as the same 32-bit float (or double), and
// the reading of a number as the nearest float. One code path on every platform, without the C
// library's conversions: the digits are fmt's (Dragonbox), the reading is fast_float's, so a
// WebAssembly build writes and reads the same bytes as a native one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rsn {

// The shortest digits that read back as `value`, laid out as std::to_chars(value) lays them out:
// plain or with an exponent ("1e-07", "1e+20"), whichever is shorter, plain on a tie.
void AppendFloat(std::string& out, float value);
void AppendDouble(std::string& out, double value);
void AppendInteger(std::string& out, uint64_t value);
std::string FloatText(float value);
std::string DoubleText(double value);
// printf's "%.<significant>g": `significant` significant digits, trailing zeros dropped.
std::string GeneralText(double value, int significant);

// Why a number was not read.
enum class FloatError { NotANumber, NotFinite, OutOfRange };

// Reads decimal text (an optional sign, digits, a point, an exponent) as the nearest float; a
// number too small for a normal float gives its correctly rounded subnormal or zero.
struct FloatReading {
    std::optional<float> value;
    FloatError error = FloatError::NotANumber; // when value is empty
};
FloatReading ReadFloat(std::string_view text);
// The whole of `text` read as the nearest double (as std::from_chars reads it), or nothing.
std::optional<double> ReadDouble(std::string_view text);
// "is not a number", "is not finite" or "is beyond float range": why a field was not read.
const char* WhyNotRead(FloatError error);

} // namespace rsn
