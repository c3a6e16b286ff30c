#pragma once
// The step's arithmetic on the x87 unit: long double where it is the x87 80-bit format. The
// interface both arithmetics give is described in extended.h.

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

} // namespace rsn
