#pragma once
// The software arithmetic's fault flags, apart from the arithmetic itself (soft_extended.h), so
// that the floating-point check reads them without the arithmetic.

namespace rsn {

// The faults the model checks for, as sticky bits.
enum SoftFault : unsigned {
    kSoftInvalid = 1U << 0,
    kSoftDivByZero = 1U << 1,
    kSoftOverflow = 1U << 2,
};

// The calling thread's sticky software fault flags.
unsigned& SoftFaultFlags();

} // namespace rsn
