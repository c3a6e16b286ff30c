#pragma once
// Floating-point fault detection by flag checks rather than traps (a trap would fire inside the
// toolkit's own code too). The flags are sticky, so one check may cover a whole batch of steps.

namespace rsn {

// Puts the x87 unit into the mode the model relies on: 64-bit significand, round to nearest.
// Exceptions stay masked; faults are found with RaiseOnFpuFault().
void SetUpFpu();

// Clears the sticky exception flags of both the x87 unit and SSE.
void ClearFpuFlags();

// True when invalid operation, division by zero or overflow has been flagged since the last clear.
bool FpuFaultPending();

// Throws EInvalidOp, EZeroDivide or EOverflow for a pending fault (in that order of precedence)
// after clearing the flags, so the next computation starts clean. Underflow, denormal operands
// and inexact results are ignored.
void RaiseOnFpuFault();

} // namespace rsn
