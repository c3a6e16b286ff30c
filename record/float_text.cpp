/*
 * Turns numbers into text and back with std::to_chars and std::from_chars. ReadFloat sends only
 * out-of-range results on to strtof, which separates numbers too large for a float from tiny ones
 * that still have a rounded value.
 */
#include "float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rsn {

void AppendFloat(std::string& out, float value) {
    // The longest shortest-form float, such as "-1.17549435e-38", takes 15 characters, so the
    // conversion cannot run out of room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendInteger(std::string& out, uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string FloatText(float value) {
    std::string text;
    AppendFloat(text, value);
    return text;
}

FloatReading ReadFloat(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading minus but no plus.
    if (first != last && *first == '+') {
        ++first;
    }
    float value = 0;
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // The whole text must be consumed: "1.5x", " 1" and a lone "+" are refused here as not a
    // number.
    if (first == last || end != last) {
        return {};
    }
    if (ec == std::errc::result_out_of_range) {
        // Too large, or so small that the nearest float is subnormal or zero: strtof tells which,
        // giving the correctly rounded tiny value.
        const std::string digits(first, last);
        value = std::strtof(digits.c_str(), nullptr);
        if (std::isinf(value)) {
            return {std::nullopt, FloatError::OutOfRange};
        }
    } else if (ec != std::errc()) {
        return {};
    }
    // from_chars reads "inf" and "nan" without an error, so they are refused here, whereas "1e39"
    // has already left as OutOfRange.
    if (!std::isfinite(value)) {
        return {std::nullopt, FloatError::NotFinite};
    }
    return {value, FloatError::NotANumber};
}

const char* WhyNotRead(FloatError error) {
    switch (error) {
    case FloatError::NotFinite:
        return "is not finite";
    case FloatError::OutOfRange:
        return "is beyond float range";
    case FloatError::NotANumber:
        break;
    }
    return "is not a number";
}

} // namespace rsn
