#pragma once
// Unsigned 128-bit products and quotients for the software extended arithmetic: on the
// compiler's unsigned __int128 where the processor multiplies 64 by 64 bits into 128 (x86-64,
// ARM64), and on 64-bit halves elsewhere (WebAssembly, MSVC), where __int128 would be a call into
// the run-time library for every product. Both ways are compiled everywhere so that tests can
// hold one against the other.

#include <bit>
#include <cstdint>

namespace rsn {

struct WideInteger {
    uint64_t high = 0;
    uint64_t low = 0;
    friend constexpr bool operator==(const WideInteger&, const WideInteger&) = default;
};

// a * b for a whose low 32 bits are zero: two partial products. The step's operands are mostly
// floats, whose significands have their low 40 bits zero, so that most of its products take
// this way.
constexpr WideInteger MultiplyHighHalf(uint64_t a, uint64_t b) {
    constexpr uint64_t kHalf = 0xFFFF'FFFFU;
    const uint64_t top = a >> 32U;
    const uint64_t lowPart = top * (b & kHalf);
    const uint64_t highPart = top * (b >> 32U);
    // top * b = highPart * 2^32 + lowPart, 96 bits; the product is that shifted up by 32.
    const uint64_t low = lowPart + (highPart << 32U);
    const uint64_t carry = static_cast<uint64_t>(low < lowPart);
    const uint64_t high = (highPart >> 32U) + carry;
    return {(high << 32U) | (low >> 32U), low << 32U};
}

// a * b, on 32-bit halves (schoolbook: four partial products, two when either operand's low
// half is zero).
constexpr WideInteger MultiplyPortable(uint64_t a, uint64_t b) {
    constexpr uint64_t kHalf = 0xFFFF'FFFFU;
    if ((a & kHalf) == 0) {
        return MultiplyHighHalf(a, b);
    }
    if ((b & kHalf) == 0) {
        return MultiplyHighHalf(b, a);
    }
    const uint64_t lowLow = (a & kHalf) * (b & kHalf);
    const uint64_t lowHigh = (a & kHalf) * (b >> 32U);
    const uint64_t highLow = (a >> 32U) * (b & kHalf);
    const uint64_t highHigh = (a >> 32U) * (b >> 32U);
    const uint64_t middle = (lowLow >> 32U) + (lowHigh & kHalf) + (highLow & kHalf);
    return {highHigh + (lowHigh >> 32U) + (highLow >> 32U) + (middle >> 32U),
            (middle << 32U) | (lowLow & kHalf)};
}

// n / d and n % d for n.high < d and d's low 32 bits zero (a float's significand, as the step's
// divisor is): n / d = (n / 2^32) / (d / 2^32), by two steps of long division in 32-bit digits
// whose divisor is one digit, so that each quotient digit is exact at once.
constexpr uint64_t DivideByHighHalf(WideInteger n, uint64_t d, uint64_t& remainder) {
    constexpr uint64_t kHalf = 0xFFFF'FFFFU;
    const uint64_t divisor = d >> 32U;
    const uint64_t q1 = n.high / divisor; // below 2^32, as n.high < d
    const uint64_t r1 = n.high % divisor;
    const uint64_t next = (r1 << 32U) | (n.low >> 32U);
    const uint64_t q0 = next / divisor;
    remainder = ((next % divisor) << 32U) | (n.low & kHalf);
    return (q1 << 32U) | q0;
}

// n / d and n % d for n.high < d (the quotient fits in 64 bits), by two steps of long division
// in 32-bit digits (Knuth's algorithm D as Hacker's Delight writes it for 128 by 64 bits).
constexpr uint64_t DividePortable(WideInteger n, uint64_t d, uint64_t& remainder) {
    constexpr uint64_t kBase = 1ULL << 32U;
    if ((d & (kBase - 1)) == 0) {
        return DivideByHighHalf(n, d, remainder);
    }
    const int shift = std::countl_zero(d);
    d <<= static_cast<unsigned>(shift);
    const uint64_t top = shift == 0 ? n.high
                                    : (n.high << static_cast<unsigned>(shift)) |
                                          (n.low >> static_cast<unsigned>(64 - shift));
    const uint64_t bottom = n.low << static_cast<unsigned>(shift);
    const uint64_t divisorHigh = d >> 32U;
    const uint64_t divisorLow = d & (kBase - 1);
    const uint64_t bottomHigh = bottom >> 32U;
    const uint64_t bottomLow = bottom & (kBase - 1);

    uint64_t q1 = top / divisorHigh;
    uint64_t estimate = top - q1 * divisorHigh;
    while (q1 >= kBase || q1 * divisorLow > ((estimate << 32U) | bottomHigh)) {
        --q1;
        estimate += divisorHigh;
        if (estimate >= kBase) {
            break;
        }
    }
    const uint64_t middle = (top << 32U) + bottomHigh - q1 * d; // modulo 2^64, as intended
    uint64_t q0 = middle / divisorHigh;
    estimate = middle - q0 * divisorHigh;
    while (q0 >= kBase || q0 * divisorLow > ((estimate << 32U) | bottomLow)) {
        --q0;
        estimate += divisorHigh;
        if (estimate >= kBase) {
            break;
        }
    }
    remainder = ((middle << 32U) + bottomLow - q0 * d) >> static_cast<unsigned>(shift);
    return (q1 << 32U) | q0;
}

#if defined(__SIZEOF_INT128__) && !defined(__wasm__)
inline constexpr bool kNativeWideInteger = true;

constexpr WideInteger MultiplyNative(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<uint64_t>(product >> 64U), static_cast<uint64_t>(product)};
}

constexpr uint64_t DivideNative(WideInteger n, uint64_t d, uint64_t& remainder) {
    const unsigned __int128 numerator = (static_cast<unsigned __int128>(n.high) << 64U) | n.low;
    const auto quotient = static_cast<uint64_t>(numerator / d);
    remainder = n.low - quotient * d; // the remainder is below d, so its low 64 bits are it
    return quotient;
}

constexpr WideInteger Multiply(uint64_t a, uint64_t b) {
    return MultiplyNative(a, b);
}
constexpr uint64_t Divide(WideInteger n, uint64_t d, uint64_t& remainder) {
    return DivideNative(n, d, remainder);
}
#else
inline constexpr bool kNativeWideInteger = false;

constexpr WideInteger Multiply(uint64_t a, uint64_t b) {
    return MultiplyPortable(a, b);
}
constexpr uint64_t Divide(WideInteger n, uint64_t d, uint64_t& remainder) {
    return DividePortable(n, d, remainder);
}
#endif

} // namespace rsn
