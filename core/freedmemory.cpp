#include "core/freedmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessary {

void returnLargeBlocksOnFree()
{
#if defined(__GLIBC__)
    // Setting either figure turns glibc's raising of both off.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tessary
