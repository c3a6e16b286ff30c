#pragma once
// The two arithmetics a step can run on, both with a 64-bit significand, a 15-bit exponent and
// rounding to nearest even: the x87 unit's long double, and SoftExtended in software. Each gives
//   Value           the intermediate type: Value(float) is exact, static_cast<float> stores
//   AtLeast(a, b)   a >= b on floats, flagging invalid for a NaN as the hardware does
//   NearbyInt(x)    the nearest integer, ties to even
// The model picks one at build time (step_arithmetic.h); nothing outside model/ knows which.

#include "model/soft_extended.h"

#include <cfloat>
#include <cmath>

namespace rsn {

#if LDBL_MANT_DIG == 64
struct X87Arithmetic {
    using Value = long double;
    static bool AtLeast(float a, float b) { return a >= b; }
    static Value NearbyInt(Value x) { return std::nearbyintl(x); }
};
#endif

struct SoftArithmetic {
    using Value = SoftExtended;
    static bool AtLeast(float a, float b) {
        if (std::isnan(a) || std::isnan(b)) {
            SoftFaultFlags() |= kSoftInvalid;
            return false;
        }
        return a >= b;
    }
    static Value NearbyInt(const Value& x) { return x.NearbyInt(); }
};

} // namespace rsn
