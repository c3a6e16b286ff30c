#pragma once
// Floating-point fault detection by flag checks rather than traps (a trap would fire inside the
// toolkit's own code too). The flags are sticky, so one check may cover a whole batch of steps.
// They are the hardware's (x87 and SSE) where the step runs on the x87 unit, and the software
// arithmetic's own where it runs in software (see extended.h).

namespace rsn {

// Puts the floating-point unit into the mode the model relies on: on the x87 unit a 64-bit
// significand, and round to nearest everywhere. Exceptions stay masked; faults are found with
// RaiseOnFpuFault().
void SetUpFpu();

// Clears the sticky exception flags the model's step raises.
void ClearFpuFlags();

// True when invalid operation, division by zero or overflow has been flagged since the last clear.
bool FpuFaultPending();

// Throws EInvalidOp, EZeroDivide or EOverflow for a pending fault (in that order of precedence)
// after clearing the flags, so the next computation starts clean. Underflow, denormal operands
// and inexact results are ignored.
void RaiseOnFpuFault();

} // namespace rsn
