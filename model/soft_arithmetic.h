#pragma once
// The step's arithmetic in software, on SoftExtended. The interface both arithmetics give is
// described in extended.h.

#include "model/soft_extended.h"
#include "model/soft_fault.h"

#include <cmath>

namespace rsn {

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
