#pragma once
// Extended precision in software: the x87 format's 64-bit significand and 15-bit exponent
// (normal range 2^-16382 .. 2^16384), round to nearest even, on Boost.Multiprecision's
// cpp_bin_float used through its backend (no expression templates, no allocation). Raises the
// faults the x87 unit would flag in software flags (see SoftFaultFlags()), so machines whose
// long double is not the x87 format compute the same bits and report the same faults.
//
// x87 denormals are not reproduced: values below 2^-16382 flush to zero here. No step reaches
// them (its smallest non-zero intermediate is far above 2^-1000); see docs/architecture.md,
// "The two arithmetics".

#include "model/soft_fault.h"

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cstdint>

namespace rsn {

class SoftExtended {
public:
    using Backend = boost::multiprecision::backends::cpp_bin_float<
        64, boost::multiprecision::backends::digit_base_2, void, std::int16_t, -16382, 16383>;

    SoftExtended() = default;

    // Exact, as the x87 load of a float; a signalling NaN raises invalid and loads quiet.
    explicit SoftExtended(float value) { Load(value); }
    explicit SoftExtended(std::int32_t value) { value_ = static_cast<long long>(value); }
    explicit SoftExtended(const Backend& raw) : value_(raw) {}

    friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b) {
        SoftExtended result;
        if (a.value_.sign() != b.value_.sign() && FarApart(a, b)) {
            result.value_ = FarDifference(a.value_, b.value_, false);
        } else {
            boost::multiprecision::backends::eval_add(result.value_, a.value_, b.value_);
        }
        result.NoteFaults(a, b, false);
        return result;
    }
    friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b) {
        SoftExtended result;
        if (a.value_.sign() == b.value_.sign() && FarApart(a, b)) {
            result.value_ = FarDifference(a.value_, b.value_, true);
        } else {
            boost::multiprecision::backends::eval_subtract(result.value_, a.value_, b.value_);
        }
        result.NoteFaults(a, b, false);
        return result;
    }
    friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b) {
        SoftExtended result;
        boost::multiprecision::backends::eval_multiply(result.value_, a.value_, b.value_);
        result.NoteFaults(a, b, false);
        return result;
    }
    friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b) {
        SoftExtended result;
        boost::multiprecision::backends::eval_divide(result.value_, a.value_, b.value_);
        result.NoteFaults(a, b, true);
        return result;
    }

    // The store to float: one rounding to nearest even, to a subnormal where the value is that
    // small; a finite value beyond the float range becomes infinity and raises overflow.
    explicit operator float() const;

    // The nearest integer, ties to even (as nearbyintl in the default rounding mode).
    SoftExtended NearbyInt() const;

    // Towards zero, as a cast of long double to an integer.
    explicit operator std::int64_t() const;

    const Backend& Raw() const { return value_; }
    bool IsNan() const { return value_.exponent() == Backend::exponent_nan; }

private:
    static constexpr auto kZero = Backend::exponent_zero;
    static constexpr auto kInfinity = Backend::exponent_infinity;
    static constexpr auto kNan = Backend::exponent_nan;

    bool IsSpecial() const { return value_.exponent() > Backend::max_exponent; }
    bool IsFinite() const { return value_.exponent() < kInfinity; }

    void Load(float value);

    // Boost 1.74 (Debian 12) rounds a difference wrongly when the operands' exponents are
    // exactly 65 apart: it treats the result as a tie. Such differences are done here.
    static bool FarApart(const SoftExtended& a, const SoftExtended& b) {
        const int gap = a.value_.exponent() - b.value_.exponent();
        return (gap == 65 || gap == -65) && !a.IsSpecial() && !b.IsSpecial();
    }
    // |big| - |small| with exponents 65 apart, rounded to nearest even: the small operand is
    // below half an ulp of the big one, so the result is the big one, or the number just below
    // it when that is a power of two and the small one is more than a quarter of its ulp.
    static Backend FarDifference(const Backend& a, const Backend& b, bool subtract);

    // Infinity or NaN out of operands that were not: the fault the x87 unit flags for it.
    void NoteFaults(const SoftExtended& a, const SoftExtended& b, bool division) {
        if (value_.exponent() <= kZero) {
            return; // the common path: finite or zero
        }
        if (value_.exponent() == kNan) {
            if (!a.IsNan() && !b.IsNan()) {
                SoftFaultFlags() |= kSoftInvalid;
            }
        } else if (a.IsFinite() && b.IsFinite()) {
            SoftFaultFlags() |=
                division && b.value_.exponent() == kZero ? kSoftDivByZero : kSoftOverflow;
        }
    }

    Backend value_;
};

} // namespace rsn
