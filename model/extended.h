#pragma once
// The two arithmetics a step can run on, both with a 64-bit significand, a 15-bit exponent and
// rounding to nearest even: the x87 unit's long double (x87_arithmetic.h), and SoftExtended in
// software (soft_arithmetic.h). Each gives
//   Value           the intermediate type: Value(float) is exact, static_cast<float> stores
//   AtLeast(a, b)   a >= b on floats, flagging invalid for a NaN as the hardware does
//   NearbyInt(x)    the nearest integer, ties to even
// The model picks one at build time (step_arithmetic.h, which includes only that one, so the x87
// build compiles no software arithmetic); nothing outside model/ knows which. This header brings
// both, for the code that compares them.

#include "model/soft_arithmetic.h"
#include "model/x87_arithmetic.h"
