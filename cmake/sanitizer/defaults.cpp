// Sanitizer run-time defaults of a sanitizer build (-DTESSARY_SANITIZE=ON),
// linked into every executable. Any finding ends the program with a stack;
// leaks are reported at exit. The environment (ASAN_OPTIONS, UBSAN_OPTIONS,
// LSAN_OPTIONS) still overrides single options.

#include "sanitizer_supp.h"

extern "C" {

const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:abort_on_error=0:disable_coredump=1:"
           "check_initialization_order=1:strict_init_order=1";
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
