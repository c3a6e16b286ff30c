#pragma once
// The arithmetic the model's step runs on, chosen at build time by RSNEURON_SOFT_EXTENDED (set
// for the model's own sources only: nothing outside model/ knows which it got). See extended.h.

#if defined(RSNEURON_SOFT_EXTENDED) && RSNEURON_SOFT_EXTENDED
#include "model/soft_arithmetic.h"
#else
#include "model/x87_arithmetic.h"
#endif

namespace rsn {

#if defined(RSNEURON_SOFT_EXTENDED) && RSNEURON_SOFT_EXTENDED
using StepArithmetic = SoftArithmetic;
#else
static_assert(LDBL_MANT_DIG == 64,
              "long double is not the x87 format here: configure with RSNEURON_SOFT_EXTENDED=ON");
using StepArithmetic = X87Arithmetic;
#endif

} // namespace rsn
