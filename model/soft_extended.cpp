#include "soft_extended.h"

#include <bit>
#include <cmath>

namespace rsn {

unsigned& SoftFaultFlags() {
    thread_local unsigned flags = 0;
    return flags;
}

void SoftExtended::Load(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biased = (bits >> 23) & 0xFFU;
    std::uint32_t fraction = bits & 0x7FFFFFU;
    value_.sign() = negative;
    if (biased == 0xFFU) {
        value_.bits() = static_cast<unsigned long long>(0U);
        if (fraction == 0) {
            value_.exponent() = kInfinity;
            return;
        }
        if ((fraction & 0x400000U) == 0) {
            SoftFaultFlags() |= kSoftInvalid; // a signalling NaN
        }
        value_.exponent() = kNan;
        value_.sign() = false;
        return;
    }
    if (biased == 0 && fraction == 0) {
        value_.bits() = static_cast<unsigned long long>(0U);
        value_.exponent() = kZero;
        return;
    }
    int exponent = static_cast<int>(biased) - 127;
    if (biased == 0) { // subnormal: normalise so that bit 23 leads
        const int shift = std::countl_zero(fraction) - 8;
        fraction <<= shift;
        exponent = -126 - shift;
    } else {
        fraction |= 0x800000U;
    }
    value_.bits() = static_cast<unsigned long long>(fraction) << 40;
    value_.exponent() = static_cast<std::int16_t>(exponent);
}

SoftExtended::Backend SoftExtended::FarDifference(const Backend& a, const Backend& b,
                                                  bool subtract) {
    const bool aIsBig = a.exponent() > b.exponent();
    const Backend& big = aIsBig ? a : b;
    const Backend& small = aIsBig ? b : a;
    constexpr unsigned long long kLeadingBit = 1ULL << 63;
    Backend result = big;
    // a - b with b the big one, or a + b: the result takes the big operand's sign as the sum
    // would give it.
    result.sign() = aIsBig || !subtract ? big.sign() : !big.sign();
    if (*big.bits().limbs() == kLeadingBit && *small.bits().limbs() != kLeadingBit) {
        result.bits() = ~0ULL;
        result.exponent() = static_cast<std::int16_t>(big.exponent() - 1);
    }
    return result;
}

SoftExtended::operator float() const {
    float result = 0;
    boost::multiprecision::backends::eval_convert_to(&result, value_);
    if (IsFinite() && std::isinf(result)) {
        SoftFaultFlags() |= kSoftOverflow;
    }
    return result;
}

SoftExtended::operator std::int64_t() const {
    long long result = 0;
    boost::multiprecision::backends::eval_convert_to(&result, value_);
    return result;
}

SoftExtended SoftExtended::NearbyInt() const {
    if (IsSpecial() || value_.exponent() >= 63) {
        return *this; // zero, infinity, NaN, or already an integer
    }
    // With a 64-bit significand the sum's last bit is worth 1 at 2^63: adding 2^63 rounds the
    // magnitude to an integer, ties to even, and taking it away again is exact.
    static const SoftExtended kShift = [] {
        SoftExtended shift;
        shift.value_.bits() = static_cast<unsigned long long>(1ULL << 63);
        shift.value_.exponent() = 63;
        shift.value_.sign() = false;
        return shift;
    }();
    SoftExtended magnitude = *this;
    magnitude.value_.sign() = false;
    SoftExtended rounded = (magnitude + kShift) - kShift;
    rounded.value_.sign() = value_.sign();
    return rounded;
}

} // namespace rsn
