# Which arithmetic the model's step runs on. The x87 unit's long double where the compiler
# gives it (x86 with GCC or Clang, MinGW included); elsewhere (ARM64, MSVC, Apple silicon)
# long double is another format, and the step runs in software with the same 64-bit significand
# and 15-bit exponent.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "not the x87 extended format");
#if !defined(__GNUC__) || !(defined(__x86_64__) || defined(__i386__))
#error "the x87 control word is set with GCC-style inline assembly"
#endif
int main() { return 0; }
]=] RSNEURON_LONG_DOUBLE_IS_X87)
if(RSNEURON_LONG_DOUBLE_IS_X87)
    set(rsn_soft_default OFF)
else()
    set(rsn_soft_default ON)
endif()
option(RSNEURON_SOFT_EXTENDED
       "Run the step's extended-precision arithmetic in software (Boost cpp_bin_float)"
       ${rsn_soft_default})
if(NOT RSNEURON_SOFT_EXTENDED AND NOT RSNEURON_LONG_DOUBLE_IS_X87)
    message(FATAL_ERROR "long double is not the x87 extended format with this compiler: "
                        "RSNEURON_SOFT_EXTENDED must be ON")
endif()
if(RSNEURON_SOFT_EXTENDED)
    message(STATUS "rsneuron: the step's extended precision runs in software")
else()
    message(STATUS "rsneuron: the step's extended precision runs on the x87 unit")
endif()
