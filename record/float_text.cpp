#include "float_text.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <iterator>

namespace rsn {

namespace {

// fmt writes the shortest digits in a layout of its own ("100000" where std::to_chars writes
// "1e+05"): the digits and the exponent are taken from its text and laid out again.
struct ShortestDigits {
    char digits[24];  // the significant digits, without leading or trailing zeros
    int count = 0;    // how many
    int exponent = 0; // of the first digit: value = d.ddd × 10^exponent
};

ShortestDigits DigitsOf(std::string_view text) {
    ShortestDigits shortest;
    const size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    int pointAt = static_cast<int>(mantissa.size()); // digits before the point
    int leadingZeros = 0;
    bool seenDigit = false;
    int position = 0; // digits of the mantissa read so far
    for (const char c : mantissa) {
        if (c == '.') {
            pointAt = position;
            continue;
        }
        ++position;
        if (c == '0' && !seenDigit) {
            ++leadingZeros;
            continue;
        }
        seenDigit = true;
        shortest.digits[shortest.count++] = c;
    }
    if (pointAt == static_cast<int>(mantissa.size())) {
        pointAt = position;
    }
    while (shortest.count > 0 && shortest.digits[shortest.count - 1] == '0') {
        --shortest.count;
    }
    int exponent = 0;
    if (e != std::string_view::npos) {
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                        exponent);
    }
    shortest.exponent = exponent + pointAt - leadingZeros - 1;
    return shortest;
}

int DecimalWidth(int value) {
    int width = 1;
    while (value >= 10) {
        value /= 10;
        ++width;
    }
    return width;
}

template <typename Float> void AppendShortest(std::string& out, Float value) {
    if (std::signbit(value)) {
        out += '-';
    }
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += "inf";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    char buffer[48];
    const auto written = fmt::format_to_n(buffer, sizeof buffer, "{}", std::fabs(value));
    const ShortestDigits shortest =
        DigitsOf(std::string_view(buffer, static_cast<size_t>(written.size)));
    const int count = shortest.count;
    const int exponent = shortest.exponent;
    const int scientificWidth = count + (count > 1 ? 1 : 0) + 2 +
                                std::max(2, DecimalWidth(exponent < 0 ? -exponent : exponent));
    int plainWidth = 0;
    if (exponent < 0) {
        plainWidth = 2 + (-exponent - 1) + count; // 0.000ddd
    } else if (count <= exponent + 1) {
        plainWidth = exponent + 1; // ddddd
    } else {
        plainWidth = count + 1; // dd.dd
    }
    if (plainWidth <= scientificWidth) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out.append(shortest.digits, static_cast<size_t>(count));
        } else if (count <= exponent + 1) {
            // A whole number is written with all its digits, as printf's "%.0f" writes it, not
            // as the shortest digits followed by zeros.
            fmt::format_to(std::back_inserter(out), "{:.0f}", std::fabs(value));
        } else {
            out.append(shortest.digits, static_cast<size_t>(exponent + 1));
            out += '.';
            out.append(shortest.digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
        }
        return;
    }
    out += shortest.digits[0];
    if (count > 1) {
        out += '.';
        out.append(shortest.digits + 1, static_cast<size_t>(count - 1));
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        out += '0';
    }
    AppendInteger(out, static_cast<uint64_t>(magnitude));
}

} // namespace

void AppendFloat(std::string& out, float value) {
    AppendShortest(out, value);
}

void AppendDouble(std::string& out, double value) {
    AppendShortest(out, value);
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

std::string DoubleText(double value) {
    std::string text;
    AppendDouble(text, value);
    return text;
}

std::string GeneralText(double value, int significant) {
    // As printf writes what is not a number.
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    return fmt::format("{:.{}g}", value, significant);
}

FloatReading ReadFloat(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    float value = 0;
    // fast_float rounds a number beyond the float range to infinity, and one below it to its
    // correctly rounded subnormal or zero.
    const auto [end, ec] = fast_float::from_chars(first, last, value);
    if (first == last || ec != std::errc() || end != last) {
        return {};
    }
    if (std::isinf(value)) {
        const char* digits = first + (*first == '-' ? 1 : 0);
        const bool written =
            digits != last && (*digits == '.' || (*digits >= '0' && *digits <= '9'));
        return {std::nullopt, written ? FloatError::OutOfRange : FloatError::NotFinite};
    }
    if (std::isnan(value)) {
        return {std::nullopt, FloatError::NotFinite};
    }
    return {value, FloatError::NotANumber};
}

std::optional<double> ReadDouble(std::string_view text) {
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = fast_float::from_chars(text.data(), last, value);
    if (text.empty() || ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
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
