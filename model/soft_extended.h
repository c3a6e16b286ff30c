#pragma once
// Extended precision in software, bit for bit the x87 unit's with precision control at 64 bits
// and rounding to nearest even: a sign, an exponent of the x87 range and a 64-bit significand.
// Every operation rounds once, as the x87 does, and sets the faults the x87 would flag
// (invalid, division by zero, overflow; see SoftFaultFlags()) in software flags, so that machines
// whose long double is not the x87 format compute the same bits and report the same faults.
// docs/neuron-step.md, "The software arithmetic", describes it for other programs.
//
// The representation keeps every finite non-zero value normalised (leading significand bit set)
// with the exponent of that bit: normal values from 2^-16382 to below 2^16384, and the x87's
// denormals, down to 2^-16445, with their bits below 2^-16445 zero. Zero and the specials have
// exponents of their own. The common case (finite non-zero operands and a normal result) is
// inline and branches little; zeros, infinities, NaNs, overflow and denormal results go to the
// out-of-line paths in soft_extended.cpp.

#include "model/soft_fault.h"
#include "model/wide_integer.h"

#include <cstdint>

// The inline paths are forced inline: a compiler that calls them instead (clang for WebAssembly
// does) passes every operand and result through memory.
#define RSN_SOFT_INLINE __attribute__((always_inline)) inline

namespace rsn {

class SoftExtended {
public:
    static constexpr int32_t kMaxExponent = 16383;        // the largest finite is below 2^16384
    static constexpr int32_t kMinNormalExponent = -16382; // the smallest normal is 2^-16382
    static constexpr int32_t kMinExponent = -16445;       // the smallest denormal is 2^-16445
    static constexpr int32_t kZeroExponent = -32768;
    static constexpr int32_t kSpecialExponent = 16384; // infinities (significand 2^63) and NaNs
    static constexpr uint64_t kLeadingBit = 1ULL << 63U;
    static constexpr uint64_t kQuietBit = 1ULL << 62U;

    constexpr SoftExtended() = default; // +0

    // Exact, as the x87 load of a float; a signalling NaN raises invalid and loads quiet.
    RSN_SOFT_INLINE explicit SoftExtended(float value) {
        const uint32_t bits = __builtin_bit_cast(uint32_t, value);
        const uint32_t biased = (bits >> 23U) & 0xFFU;
        negative_ = (bits >> 31U) != 0;
        if (biased - 1U < 254U) { // normal
            significand_ = (static_cast<uint64_t>(bits & 0x7F'FFFFU) | 0x80'0000U) << 40U;
            exponent_ = static_cast<int32_t>(biased) - 127;
        } else {
            *this = Copied(LoadUnusual(bits));
        }
    }
    // Exact, as the x87 load of an integer.
    explicit constexpr SoftExtended(int32_t value) : SoftExtended(static_cast<int64_t>(value)) {}
    explicit constexpr SoftExtended(int64_t value)
        : SoftExtended(value < 0, value < 0 ? 0 - static_cast<uint64_t>(value)
                                            : static_cast<uint64_t>(value)) {}
    explicit constexpr SoftExtended(uint64_t value) : SoftExtended(false, value) {}

    // The x87 80-bit encoding: sign and biased exponent (15 bits, bias 16383), and the
    // significand with its explicit leading bit. Unsupported encodings (pseudo-denormals,
    // unnormals, pseudo-NaNs) read as the NaN the x87 makes of them: invalid.
    static SoftExtended FromX87(uint16_t signAndExponent, uint64_t significand);
    uint16_t X87SignAndExponent() const;
    uint64_t X87Significand() const;

    RSN_SOFT_INLINE friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b) {
        return Add(a, b, false);
    }
    RSN_SOFT_INLINE friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b) {
        return Add(a, b, true);
    }
    RSN_SOFT_INLINE friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b) {
        if (!(a.IsFiniteNonZero() && b.IsFiniteNonZero())) {
            return Copied(MultiplySpecial(a.significand_, a.Head(), b.significand_, b.Head()));
        }
        WideInteger product = Multiply(a.significand_, b.significand_);
        int32_t exponent = a.exponent_ + b.exponent_ + 1;
        if ((product.high & kLeadingBit) == 0) { // a product of two in [1, 2) is below 2
            product.high = (product.high << 1U) | (product.low >> 63U);
            product.low <<= 1U;
            --exponent;
        }
        return Round(a.negative_ != b.negative_, exponent, product.high, product.low);
    }
    RSN_SOFT_INLINE friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b) {
        if (!(a.IsFiniteNonZero() && b.IsFiniteNonZero())) {
            return Copied(DivideSpecial(a.significand_, a.Head(), b.significand_, b.Head()));
        }
        // The numerator is the dividend's significand shifted so that the quotient has exactly
        // 64 bits; the remainder against half the divisor gives the rounding.
        int32_t exponent = a.exponent_ - b.exponent_;
        WideInteger numerator{a.significand_, 0};
        if (a.significand_ >= b.significand_) {
            numerator = {a.significand_ >> 1U, a.significand_ << 63U};
        } else {
            --exponent;
        }
        uint64_t remainder = 0;
        const uint64_t quotient = Divide(numerator, b.significand_, remainder);
        const uint64_t rest = b.significand_ - remainder;
        uint64_t below = 0; // the bits below the quotient: the rounding bit, then any sticky bit
        if (remainder != 0) {
            below = remainder > rest    ? 0xC000'0000'0000'0000U
                    : remainder == rest ? kLeadingBit
                                        : 0x4000'0000'0000'0000U;
        }
        return Round(a.negative_ != b.negative_, exponent, quotient, below);
    }

    // The x87 comparisons: equality is quiet; the ordered ones raise invalid for a NaN operand
    // (as fcomi does) and are false then.
    friend bool operator==(SoftExtended a, SoftExtended b);
    friend bool operator<(const SoftExtended& a, const SoftExtended& b) {
        return Less(a, b, false);
    }
    friend bool operator<=(const SoftExtended& a, const SoftExtended& b) {
        return Less(a, b, true);
    }
    friend bool operator>(const SoftExtended& a, const SoftExtended& b) {
        return Less(b, a, false);
    }
    friend bool operator>=(const SoftExtended& a, const SoftExtended& b) {
        return Less(b, a, true);
    }

    // The store to float: one rounding to nearest even, to a subnormal where the value is that
    // small; a finite value beyond the float range becomes infinity and raises overflow.
    RSN_SOFT_INLINE explicit operator float() const {
        if (static_cast<uint32_t>(exponent_ + 126) < 253U) { // a normal float, no overflow
            // As in Round(): just under one half, or one half when the kept part is odd, carries
            // into the kept part exactly when the rounding goes up; a carry out of the 64 bits
            // makes it 2^24.
            constexpr uint64_t kHalf = 1ULL << 39U;
            const uint64_t sum = significand_ + (kHalf - 1) + ((significand_ >> 40U) & 1U);
            const uint64_t rounded =
                (sum >> 40U) | (static_cast<uint64_t>(sum < significand_) << 24U);
            // The leading bit adds one to the biased exponent; a carry out of the significand
            // adds one more and leaves the fraction zero.
            const uint32_t bits =
                (static_cast<uint32_t>(exponent_ + 126) << 23U) + static_cast<uint32_t>(rounded);
            return __builtin_bit_cast(float, bits | (negative_ ? 0x8000'0000U : 0U));
        }
        return StoreUnusual(significand_, Head());
    }

    // Towards zero, as the x87 stores to an integer with truncation (fisttp): NaNs, infinities
    // and values out of range give the integer indefinite (the smallest integer) and invalid.
    explicit operator int64_t() const;
    // Towards zero, for values from 0 to below 2^64; others give 2^63 and raise invalid.
    explicit operator uint64_t() const;

    // The nearest integer, ties to even (as nearbyintl in the default rounding mode); no flags.
    SoftExtended NearbyInt() const;

    bool IsNan() const { return exponent_ == kSpecialExponent && significand_ != kLeadingBit; }

private:
    constexpr SoftExtended(bool negative, int32_t exponent, uint64_t significand)
        : significand_(significand), exponent_(exponent), negative_(negative) {}
    // An integer's magnitude, normalised.
    constexpr SoftExtended(bool negative, uint64_t magnitude) : negative_(negative) {
        if (magnitude != 0) {
            const int leading = __builtin_clzll(magnitude);
            significand_ = magnitude << static_cast<unsigned>(leading);
            exponent_ = 63 - leading;
        }
    }

    static constexpr SoftExtended Zero(bool negative) { return {negative, kZeroExponent, 0}; }
    static constexpr SoftExtended Infinity(bool negative) {
        return {negative, kSpecialExponent, kLeadingBit};
    }
    // The x87's default NaN, the "real indefinite", which invalid operations give.
    static constexpr SoftExtended Indefinite() {
        return {true, kSpecialExponent, 0xC000'0000'0000'0000U};
    }

    bool IsFiniteNonZero() const {
        return static_cast<uint32_t>(exponent_ - kMinExponent) <=
               static_cast<uint32_t>(kMaxExponent - kMinExponent);
    }

    // The value (high + low / 2^64) * 2^(exponent - 63), high normalised, rounded to 64 bits.
    RSN_SOFT_INLINE static SoftExtended Round(bool negative, int32_t exponent, uint64_t high,
                                              uint64_t low) {
        // Inline when the result is normal and cannot overflow, whichever way it rounds.
        if (static_cast<uint32_t>(exponent - kMinNormalExponent) <
            static_cast<uint32_t>(kMaxExponent - kMinNormalExponent)) {
            // Adding just under one half, or one half when the kept part is odd, carries out
            // of `low` exactly when the rounding goes up: no branch on the data.
            uint64_t ignored = 0;
            high += static_cast<uint64_t>(
                __builtin_add_overflow(low, (kLeadingBit - 1) + (high & 1U), &ignored));
            if (high == 0) { // carried into the next binade
                high = kLeadingBit;
                ++exponent;
            }
            return {negative, exponent, high};
        }
        return Copied(RoundUnusual(negative, exponent, high, low));
    }

    RSN_SOFT_INLINE static SoftExtended Add(const SoftExtended& a, const SoftExtended& b,
                                            bool subtract) {
        if (!(a.IsFiniteNonZero() && b.IsFiniteNonZero())) {
            return Copied(AddSpecial(a.significand_, a.Head(), b.significand_, b.Head(), subtract));
        }
        // The larger magnitude first; the smaller is shifted right to its exponent into 128 bits,
        // the bits beyond them kept as one sticky bit.
        const bool bNegative = b.negative_ != subtract;
        const bool swap = b.exponent_ > a.exponent_ ||
                          (b.exponent_ == a.exponent_ && b.significand_ > a.significand_);
        const bool negative = swap ? bNegative : a.negative_;
        const bool opposite = a.negative_ != bNegative;
        int32_t exponent = swap ? b.exponent_ : a.exponent_;
        const uint64_t big = swap ? b.significand_ : a.significand_;
        const uint64_t small = swap ? a.significand_ : b.significand_;
        const auto gap = static_cast<uint32_t>(exponent - (swap ? a.exponent_ : b.exponent_));
        uint64_t smallHigh = 0;
        uint64_t smallLow = 0;
        if (gap == 0) {
            smallHigh = small;
        } else if (gap < 64) {
            smallHigh = small >> gap;
            smallLow = small << (64 - gap);
        } else if (gap < 128) {
            smallLow = small >> (gap - 64);
            smallLow |= static_cast<uint64_t>(gap > 64 && (small << (128 - gap)) != 0);
        } else {
            smallLow = 1; // only the sticky bit
        }
        uint64_t high = 0;
        uint64_t low = 0;
        if (!opposite) {
            low = smallLow;
            high = big + smallHigh;
            if (high < big) { // a carry: the sum is in [2, 4), one bit right
                low = (low >> 1U) | (high << 63U) | (low & 1U);
                high = (high >> 1U) | kLeadingBit;
                ++exponent;
            }
        } else {
            low = 0 - smallLow;
            high = big - smallHigh - static_cast<uint64_t>(smallLow != 0);
            if ((high & kLeadingBit) == 0) {
                if (high == 0 && low == 0) {
                    return {}; // exact cancellation: +0 when rounding to nearest
                }
                NormaliseDifference(exponent, high, low);
            }
        }
        return Round(negative, exponent, high, low);
    }

    // Moves the leading bit of a difference to the top of `high`. Only a gap of 0 or 1 cancels
    // more than one bit, and then the 128 bits hold the difference exactly.
    RSN_SOFT_INLINE static void NormaliseDifference(int32_t& exponent, uint64_t& high,
                                                    uint64_t& low) {
        if (high == 0) {
            high = low;
            low = 0;
            exponent -= 64;
        }
        const int shift = __builtin_clzll(high);
        if (shift != 0) {
            high =
                (high << static_cast<unsigned>(shift)) | (low >> static_cast<unsigned>(64 - shift));
            low <<= static_cast<unsigned>(shift);
            exponent -= shift;
        }
    }

    // The out-of-line paths take their operands as plain integers, the significand and Head():
    // a reference, or on some targets (WebAssembly) a structure passed by value, would make the
    // inline paths keep every operand in memory.
    uint64_t Head() const {
        return (static_cast<uint64_t>(static_cast<uint32_t>(exponent_)) << 1U) |
               static_cast<uint64_t>(negative_);
    }
    static SoftExtended FromParts(uint64_t significand, uint64_t head) {
        return {(head & 1U) != 0, static_cast<int32_t>(static_cast<uint32_t>(head >> 1U)),
                significand};
    }
    // A result of an out-of-line path, copied member by member: returned as it is, the call
    // would construct it straight into the caller's variable, which would then be kept in memory
    // on the inline paths too (WebAssembly returns structures through memory).
    RSN_SOFT_INLINE static SoftExtended Copied(const SoftExtended& x) {
        return {x.negative_, x.exponent_, x.significand_};
    }
    static bool Less(SoftExtended a, SoftExtended b, bool orEqual);
    static SoftExtended LoadUnusual(uint32_t bits);
    static float StoreUnusual(uint64_t significand, uint64_t head);
    static SoftExtended RoundUnusual(bool negative, int32_t exponent, uint64_t high, uint64_t low);
    static SoftExtended AddSpecial(uint64_t aSignificand, uint64_t aHead, uint64_t bSignificand,
                                   uint64_t bHead, bool subtract);
    static SoftExtended MultiplySpecial(uint64_t aSignificand, uint64_t aHead,
                                        uint64_t bSignificand, uint64_t bHead);
    static SoftExtended DivideSpecial(uint64_t aSignificand, uint64_t aHead, uint64_t bSignificand,
                                      uint64_t bHead);

    uint64_t significand_ = 0;
    int32_t exponent_ = kZeroExponent;
    bool negative_ = false;
};

} // namespace rsn
