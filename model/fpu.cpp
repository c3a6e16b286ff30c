#include "fpu.h"

#include "errors.h"
#include "soft_fault.h"

#include <cfenv>
#if !RSNEURON_SOFT_EXTENDED && __has_include(<fpu_control.h>)
#include <fpu_control.h>
#define RSN_GLIBC_FPU_CONTROL 1
#endif

namespace rsn {

namespace {

// The model's faults as SoftFault bits, from whichever arithmetic the step runs on.
unsigned PendingFaults() {
#if RSNEURON_SOFT_EXTENDED
    return SoftFaultFlags();
#else
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return ((raised & FE_INVALID) != 0 ? kSoftInvalid : 0U) |
           ((raised & FE_DIVBYZERO) != 0 ? kSoftDivByZero : 0U) |
           ((raised & FE_OVERFLOW) != 0 ? kSoftOverflow : 0U);
#endif
}

#if !RSNEURON_SOFT_EXTENDED
// The x87 control word: 64-bit significand (precision control 11), round to nearest (00).
void SetX87ExtendedNearest() {
#ifdef RSN_GLIBC_FPU_CONTROL
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    word = (word & ~(_FPU_EXTENDED | _FPU_RC_ZERO)) | _FPU_EXTENDED | _FPU_RC_NEAREST;
    _FPU_SETCW(word);
#else
    // No glibc (MinGW): a Windows process may start with 53-bit precision, so set it here.
    unsigned short word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    word = static_cast<unsigned short>((word & ~0x0F00U) | 0x0300U);
    __asm__ __volatile__("fldcw %0" : : "m"(word));
#endif
}
#endif

} // namespace

void SetUpFpu() {
#if !RSNEURON_SOFT_EXTENDED
    SetX87ExtendedNearest();
#endif
    std::fesetround(FE_TONEAREST);
    ClearFpuFlags();
}

void ClearFpuFlags() {
#if RSNEURON_SOFT_EXTENDED
    SoftFaultFlags() = 0;
#else
    std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

bool FpuFaultPending() {
    return PendingFaults() != 0;
}

void RaiseOnFpuFault() {
    const unsigned raised = PendingFaults();
    if (raised == 0) {
        return;
    }
    ClearFpuFlags();
    if ((raised & kSoftInvalid) != 0) {
        throw EInvalidOp();
    }
    if ((raised & kSoftDivByZero) != 0) {
        throw EZeroDivide();
    }
    throw EOverflow();
}

} // namespace rsn
