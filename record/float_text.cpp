/*
 * Writes floats, doubles and whole numbers as decimal text and reads such text back as a float or
 * a double. For the shortest form, AppendShortest takes digits and exponent from DigitsOf, works
 * out the widths of the plain and the scientific layout from these alone, and only then writes the
 * narrower one. FloatText and DoubleText wrap the appending functions, which add to the caller's
 * string. Both readers demand that the number fill the whole text; ReadFloat also says why it gave
 * no value.
 */
#include "float_text.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace rsn {

namespace {

// The shortest digits that read back as a finite, non-zero value: Dragonbox, as fmt runs it for
// "{}" (fmt's own layout of them differs from std::to_chars's: "100000" for "1e+05").
struct ShortestDigits {
    // Not terminated: only the first `count` characters are set.
    char digits[24];  // the significant digits, without trailing zeros
    int count = 0;    // how many
    int exponent = 0; // of the first digit: value = d.ddd × 10^exponent
};

// Needs a finite magnitude above zero: at zero the loop that strips trailing zeros would not end.
// Dragonbox gives a whole significand times a power of ten, so the exponent is moved to the first
// digit by adding count - 1: 0.15 is 15 × 10^-2 with two digits, hence -2 + 2 - 1 = -1.
template <typename Float> ShortestDigits DigitsOf(Float magnitude) {
    static_assert(FMT_VERSION >= 90000, "fmt 9 or later: its Dragonbox gives the shortest digits");
    const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
    auto significand = decimal.significand;
    int exponent = decimal.exponent;
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
    ShortestDigits shortest;
    const auto written =
        std::to_chars(shortest.digits, shortest.digits + sizeof shortest.digits, significand);
    shortest.count = static_cast<int>(written.ptr - shortest.digits);
    shortest.exponent = exponent + shortest.count - 1;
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
    // The sign bit is tested rather than value < 0, so that minus zero comes out as "-0". Either
    // layout would carry the same sign, so the widths below leave it out.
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
    const ShortestDigits shortest = DigitsOf(std::fabs(value));
    const int count = shortest.count;
    const int exponent = shortest.exponent;
    // The digits, a point if there are several, "e" with its sign, and at least two exponent
    // digits. 0.001 takes 1 + 0 + 2 + 2 = 5 here and 2 + 2 + 1 = 5 plain, a tie, so it stays
    // plain; 100000 takes 5 against 6 and becomes "1e+05".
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
            const auto whole = static_cast<size_t>(exponent) + 1; // digits before the point
            out.append(shortest.digits, whole);
            out += '.';
            out.append(shortest.digits + whole, static_cast<size_t>(count) - whole);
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
    // Keeps to the minimum of two exponent digits that scientificWidth counted.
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
    // The largest uint64_t has 20 digits, so to_chars cannot run out of room and its error code
    // need not be looked at.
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
    // Also refuses a number with text after it, such as "1.5x"; the empty reading carries the
    // default error, NotANumber.
    if (first == last || ec != std::errc() || end != last) {
        return {};
    }
    if (std::isinf(value)) {
        // An infinity comes either from the word or from digits too large for a float. The first
        // character after a minus tells them apart: a digit or a point means a written number, a
        // letter means "inf".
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

// Unlike ReadFloat, this passes "inf" and "nan" on as values, so a caller that needs a finite
// number must check for them.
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
