// Sanitizer run-time defaults of a sanitizer build (-DTESSARY_SANITIZE=ON),
// linked into every executable, and of the fuzz targets (fuzz/). Any finding ends the program with a stack;
// leaks are reported at exit. The environment (ASAN_OPTIONS, UBSAN_OPTIONS,
// LSAN_OPTIONS) still overrides single options. The list of suppressions
// used is not printed: written to the report folder, it would count as a
// finding of a program that had none.

#include "sanitizer_supp.h"

extern "C" {

const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:abort_on_error=0:disable_coredump=1:"
           "check_initialization_order=1:strict_init_order=1:print_suppressions=0";
}

const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

const char* __lsan_default_suppressions()
{
    return kTessaryLsanSupp;
}

}
