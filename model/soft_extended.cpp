/*
 * Computes what the inline operators of the class leave out of line: operands that are zero,
 * infinite or NaN, and results that may overflow or turn denormal, along with the x87 encoding,
 * comparisons, integer conversions and rounding to an integer. Operands of the arithmetic paths
 * arrive as a significand and a packed head, are rebuilt by FromParts(), and are sorted with NaNs
 * first, then infinities, then zeros, each test relying on the ones before it. Faults are ORed
 * into one word per thread, so they accumulate across operations. Comparisons and conversions
 * depend on every finite non-zero value being normalised, so each path that builds one restores
 * that form.
 */
#include "soft_extended.h"

namespace rsn {

// Returns a reference, so callers both raise and read faults through it. The arithmetic here sets
// bits with |= and leaves earlier ones standing.
unsigned& SoftFaultFlags() {
    // Per thread, as the x87 status word is.
    thread_local unsigned flags = 0;
    return flags;
}

namespace {

constexpr uint64_t kInt64Indefinite = 1ULL << 63U;

} // namespace

namespace {

// The NaN an operation with a NaN operand gives on the x87: the NaN operand, or of two the one
// with the larger significand, the positive one of two with the same significand. Every NaN
// here is quiet already: loads quiet the signalling ones.
SoftExtended NanOperand(SoftExtended a, SoftExtended b) {
    if (!a.IsNan()) {
        return b;
    }
    if (!b.IsNan()) {
        return a;
    }
    if (a.X87Significand() != b.X87Significand()) {
        return b.X87Significand() > a.X87Significand() ? b : a;
    }
    // The sign is the top bit of this word, so the smaller word belongs to the positive NaN.
    return a.X87SignAndExponent() < b.X87SignAndExponent() ? a : b;
}

} // namespace

SoftExtended SoftExtended::LoadUnusual(uint32_t bits) {
    const bool negative = (bits >> 31U) != 0;
    const uint32_t fraction = bits & 0x7F'FFFFU;
    if ((bits & 0x7F80'0000U) == 0) {
        if (fraction == 0) {
            return Zero(negative);
        }
        // A subnormal float: fraction * 2^-149, normalised.
        const int leading = __builtin_clzll(fraction);
        // The top set bit of the fraction is bit 63 - leading, which gives the exponent. A
        // fraction of 1 has 63 leading zeros and becomes exponent -149 with significand 2^63.
        return {negative, -149 + (63 - leading),
                static_cast<uint64_t>(fraction) << static_cast<unsigned>(leading)};
    }
    // Moving the fraction up by 40 puts its top bit, bit 22, on the quiet bit, bit 62. A zero
    // fraction leaves the leading bit alone, which is how an infinity is represented.
    uint64_t significand = kLeadingBit | (static_cast<uint64_t>(fraction) << 40U);
    if (fraction != 0 && (significand & kQuietBit) == 0) {
        SoftFaultFlags() |= kSoftInvalid; // a signalling NaN, loaded quiet
        significand |= kQuietBit;
    }
    return {negative, kSpecialExponent, significand};
}

float SoftExtended::StoreUnusual(uint64_t significand, uint64_t head) {
    const SoftExtended x = FromParts(significand, head);
    const uint32_t sign = x.negative_ ? 0x8000'0000U : 0U;
    if (x.exponent_ == kZeroExponent) {
        return __builtin_bit_cast(float, sign);
    }
    if (x.exponent_ == kSpecialExponent) { // an infinity, or a NaN keeping its leading fraction
        return __builtin_bit_cast(float,
                                  sign | 0x7F80'0000U |
                                      static_cast<uint32_t>((x.significand_ >> 40U) & 0x7F'FFFFU));
    }
    // The inline store takes exponents -126 to 126, so 127 comes here because rounding may carry
    // it out of the float range.
    if (x.exponent_ >= 127) {
        if (x.exponent_ == 127) {
            const uint64_t kept = x.significand_ >> 40U;
            const uint64_t rest = x.significand_ & 0xFF'FFFF'FFFFU;
            constexpr uint64_t kHalf = 1ULL << 39U;
            const bool up = rest > kHalf || (rest == kHalf && (kept & 1U) != 0);
            if (!up || kept != 0xFF'FFFFU) {
                // The kept 24 bits include the leading bit, which adds one to the 253 and gives
                // the biased exponent 254. The test above has excluded the one carry that would
                // reach 255, from 0xFFFFFF rounded up.
                return __builtin_bit_cast(
                    float, sign | ((253U << 23U) + static_cast<uint32_t>(kept + (up ? 1 : 0))));
            }
        }
        SoftFaultFlags() |= kSoftOverflow;
        return __builtin_bit_cast(float, sign | 0x7F80'0000U);
    }
    // Below the normal floats: a subnormal on the grid of 2^-149, or zero.
    const int shift = -86 - x.exponent_; // from 41 (exponent -127) up
    if (shift > 64) {
        return __builtin_bit_cast(float, sign); // below half the smallest subnormal
    }
    // A shift of 64 is undefined in C++, so it is handled apart. The value is then from 2^-150 to
    // below 2^-149: the round bit is the leading bit, and exactly 2^-150 is a tie that goes to the
    // even zero.
    const uint64_t kept = shift == 64 ? 0 : x.significand_ >> static_cast<unsigned>(shift);
    const uint64_t roundBit = (x.significand_ >> static_cast<unsigned>(shift - 1)) & 1U;
    const bool sticky = (x.significand_ & ((1ULL << static_cast<unsigned>(shift - 1)) - 1)) != 0;
    const bool up = roundBit != 0 && (sticky || (kept & 1U) != 0);
    // A carry from 0x7FFFFF to 0x800000 needs no special case: those bits already encode the
    // smallest normal float, 2^-126.
    return __builtin_bit_cast(float, sign | static_cast<uint32_t>(kept + (up ? 1 : 0)));
}

SoftExtended SoftExtended::RoundUnusual(bool negative, int32_t exponent, uint64_t high,
                                        uint64_t low) {
    // Round() handles exponents up to 16382 inline, so this branch gets 16383 and above. At 16383
    // the result is still finite unless the significand carries.
    if (exponent >= kMinNormalExponent) {
        const bool up = low > kLeadingBit || (low == kLeadingBit && (high & 1U) != 0);
        high += static_cast<uint64_t>(up);
        // Rounding up a significand of all ones wraps to zero, which stands for 2^64, hence the
        // leading bit and the next exponent.
        if (high == 0) {
            high = kLeadingBit;
            ++exponent;
        }
        if (exponent > kMaxExponent) {
            SoftFaultFlags() |= kSoftOverflow;
            return Infinity(negative);
        }
        return {negative, exponent, high};
    }
    // A denormal result: (high:low), a 128-bit number, shifted right onto the grid of 2^-16445
    // and rounded there once.
    const int64_t shift = -16318 - static_cast<int64_t>(exponent); // 65 and more
    // These starting values serve shifts above 128, where the value is below half of 2^-16445:
    // with no round bit, the result is zero.
    uint64_t kept = 0;
    bool roundBit = false;
    bool sticky = true;
    if (shift <= 128) {
        const auto highShift = static_cast<unsigned>(shift - 64); // 1 to 64
        kept = highShift == 64 ? 0 : high >> highShift;
        roundBit = ((high >> (highShift - 1)) & 1U) != 0;
        sticky = (high & ((1ULL << (highShift - 1)) - 1)) != 0 || low != 0;
    }
    // Rounding starts from the full 128 bits. Rounding to 64 bits first and then to the denormal
    // grid could turn a near-tie into a tie and give a different last bit.
    kept += static_cast<uint64_t>(roundBit && (sticky || (kept & 1U) != 0));
    if (kept == 0) {
        return Zero(negative);
    }
    const int leading = __builtin_clzll(kept);
    // If rounding carries to 2^63, leading is 0 and the exponent comes out as -16382, the smallest
    // normal.
    return {negative, kMinExponent + (63 - leading), kept << static_cast<unsigned>(leading)};
}

SoftExtended SoftExtended::AddSpecial(uint64_t aSignificand, uint64_t aHead, uint64_t bSignificand,
                                      uint64_t bHead, bool subtract) {
    const SoftExtended a = FromParts(aSignificand, aHead);
    const SoftExtended b = FromParts(bSignificand, bHead);
    if (a.IsNan() || b.IsNan()) {
        return NanOperand(a, b);
    }
    // Subtraction is addition with b's sign flipped. This comes after the NaN test, so a NaN
    // operand keeps its own sign.
    const bool bNegative = b.negative_ != subtract;
    if (a.exponent_ == kSpecialExponent) {
        if (b.exponent_ == kSpecialExponent && a.negative_ != bNegative) {
            SoftFaultFlags() |= kSoftInvalid; // infinity minus infinity
            return Indefinite();
        }
        return a;
    }
    if (b.exponent_ == kSpecialExponent) {
        return Infinity(bNegative);
    }
    if (a.exponent_ == kZeroExponent) {
        if (b.exponent_ == kZeroExponent) {
            return Zero(a.negative_ && bNegative); // -0 only for -0 + -0
        }
        // Zero plus or minus b is exact, so b is returned with its effective sign and no rounding.
        return {bNegative, b.exponent_, b.significand_};
    }
    return a; // b is zero
}

SoftExtended SoftExtended::MultiplySpecial(uint64_t aSignificand, uint64_t aHead,
                                           uint64_t bSignificand, uint64_t bHead) {
    const SoftExtended a = FromParts(aSignificand, aHead);
    const SoftExtended b = FromParts(bSignificand, bHead);
    if (a.IsNan() || b.IsNan()) {
        return NanOperand(a, b);
    }
    const bool negative = a.negative_ != b.negative_;
    const bool infinite = a.exponent_ == kSpecialExponent || b.exponent_ == kSpecialExponent;
    const bool zero = a.exponent_ == kZeroExponent || b.exponent_ == kZeroExponent;
    if (infinite && zero) {
        SoftFaultFlags() |= kSoftInvalid;
        return Indefinite();
    }
    // The inline operator calls this when an operand is not finite and non-zero. With NaNs gone
    // and no infinity, one of them must be zero.
    return infinite ? Infinity(negative) : Zero(negative);
}

SoftExtended SoftExtended::DivideSpecial(uint64_t aSignificand, uint64_t aHead,
                                         uint64_t bSignificand, uint64_t bHead) {
    const SoftExtended a = FromParts(aSignificand, aHead);
    const SoftExtended b = FromParts(bSignificand, bHead);
    if (a.IsNan() || b.IsNan()) {
        return NanOperand(a, b);
    }
    const bool negative = a.negative_ != b.negative_;
    const bool aInfinite = a.exponent_ == kSpecialExponent;
    const bool bInfinite = b.exponent_ == kSpecialExponent;
    const bool aZero = a.exponent_ == kZeroExponent;
    const bool bZero = b.exponent_ == kZeroExponent;
    if ((aInfinite && bInfinite) || (aZero && bZero)) {
        SoftFaultFlags() |= kSoftInvalid;
        return Indefinite();
    }
    // Tested before the zero divisor, so infinity divided by zero gives infinity without raising
    // division by zero.
    if (aInfinite) {
        return Infinity(negative);
    }
    if (bZero) {
        SoftFaultFlags() |= kSoftDivByZero;
        return Infinity(negative);
    }
    return Zero(negative); // zero divided, or divided by infinity
}

SoftExtended SoftExtended::FromX87(uint16_t signAndExponent, uint64_t significand) {
    const bool negative = (signAndExponent & 0x8000U) != 0;
    const int32_t biased = signAndExponent & 0x7FFF;
    if (biased == 0) {
        if (significand == 0) {
            return Zero(negative);
        }
        // A denormal: significand * 2^(-16382 - 63), normalised.
        const int leading = __builtin_clzll(significand);
        return {negative, kMinNormalExponent - leading,
                significand << static_cast<unsigned>(leading)};
    }
    if ((significand & kLeadingBit) == 0) {
        return Indefinite(); // an unnormal or pseudo-NaN: the x87 rejects it as invalid
    }
    if (biased == 0x7FFF) {
        return {negative, kSpecialExponent, significand};
    }
    return {negative, biased - 16383, significand};
}

uint16_t SoftExtended::X87SignAndExponent() const {
    const uint16_t sign = negative_ ? 0x8000U : 0U;
    // Zero's exponent, -32768, also falls below this bound. At the other end, the special exponent
    // 16384 plus 16383 gives 0x7FFF.
    if (exponent_ < kMinNormalExponent) {
        return sign; // zero or a denormal
    }
    return static_cast<uint16_t>(sign | static_cast<uint16_t>(exponent_ + 16383));
}

uint64_t SoftExtended::X87Significand() const {
    if (exponent_ == kZeroExponent) {
        return 0;
    }
    if (exponent_ < kMinNormalExponent) {
        // Undoes the normalisation, with a shift of 1 to 63. No set bit is lost, because a
        // denormal has none below 2^-16445: that smallest value is shifted by 63 and gives 1.
        return significand_ >> static_cast<unsigned>(kMinNormalExponent - exponent_);
    }
    return significand_;
}

bool operator==(SoftExtended a, SoftExtended b) {
    if (a.IsNan() || b.IsNan()) {
        return false;
    }
    if (a.exponent_ == SoftExtended::kZeroExponent && b.exponent_ == SoftExtended::kZeroExponent) {
        return true;
    }
    // Each non-zero value has one normalised form, so comparing the fields compares the values,
    // infinities included.
    return a.negative_ == b.negative_ && a.exponent_ == b.exponent_ &&
           a.significand_ == b.significand_;
}

// Settles NaNs, equality and differing signs in turn, so that the last step compares two unequal
// values of the same sign. The greater-than operators call it with their operands swapped.
bool SoftExtended::Less(SoftExtended a, SoftExtended b, bool orEqual) {
    if (a.IsNan() || b.IsNan()) {
        SoftFaultFlags() |= kSoftInvalid;
        return false;
    }
    if (a == b) {
        return orEqual;
    }
    if (a.negative_ != b.negative_) {
        return a.negative_; // not both zero: the negative one is the smaller
    }
    // Zero has the lowest exponent and infinity the highest, so they order correctly here without
    // tests of their own.
    const bool smallerMagnitude = a.exponent_ < b.exponent_ ||
                                  (a.exponent_ == b.exponent_ && a.significand_ < b.significand_);
    // For negative values the order of magnitudes is reversed. For -3 and -2 the first magnitude
    // is not the smaller, so the result is true.
    return smallerMagnitude != a.negative_;
}

SoftExtended::operator int64_t() const {
    if (exponent_ == kZeroExponent || exponent_ < 0) {
        return 0;
    }
    if (exponent_ <= 62) {
        // The magnitude is below 2^63, so negating it cannot overflow. For -2.5 the exponent is 1,
        // the shift by 62 leaves 2, and the result is -2.
        const uint64_t magnitude = significand_ >> static_cast<unsigned>(63 - exponent_);
        return negative_ ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    }
    // Exactly -2^63 fits, and its result has the same bits as the indefinite, so only the flag
    // tells them apart.
    if (!(exponent_ == 63 && negative_ && significand_ == kLeadingBit)) {
        SoftFaultFlags() |= kSoftInvalid; // NaN, infinity or out of range
    }
    return static_cast<int64_t>(kInt64Indefinite);
}

SoftExtended::operator uint64_t() const {
    // Values between -1 and 0 also truncate to zero here and raise nothing; from -1 down they are
    // invalid.
    if (exponent_ == kZeroExponent || (exponent_ < 0 && exponent_ != kSpecialExponent)) {
        return 0;
    }
    if (!negative_ && exponent_ <= 63) {
        return significand_ >> static_cast<unsigned>(63 - exponent_);
    }
    SoftFaultFlags() |= kSoftInvalid;
    return kInt64Indefinite;
}

SoftExtended SoftExtended::NearbyInt() const {
    if (exponent_ == kZeroExponent || exponent_ >= 63) {
        return *this; // zero, infinity, NaN, or an integer already
    }
    if (exponent_ < -1 || (exponent_ == -1 && significand_ == kLeadingBit)) {
        return Zero(negative_); // below one half, or one half: to the even zero
    }
    // Handled apart because the general path would need a shift by 64 for this exponent.
    if (exponent_ == -1) {
        return {negative_, 0, kLeadingBit}; // above one half, below one
    }
    const auto shift = static_cast<unsigned>(63 - exponent_); // 1 to 63
    uint64_t integer = significand_ >> shift;
    // Moves the bits shifted out to the top of the word, so that one half is exactly the leading
    // bit. 2.5 leaves integer 2 with a tie and stays 2; 3.5 leaves 3, which is odd, and becomes 4.
    const uint64_t fraction = significand_ << (64 - shift);
    integer += static_cast<uint64_t>(fraction > kLeadingBit ||
                                     (fraction == kLeadingBit && (integer & 1U) != 0));
    // This constructor normalises the integer, which also covers a carry to the next power of two.
    return {negative_, integer};
}

} // namespace rsn
