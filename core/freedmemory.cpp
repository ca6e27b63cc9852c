#include "core/freedmemory.h"

#include <QCoreApplication>
#include <QTimer>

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

void returnFreedMemorySoon()
{
    static bool queued = false;
    if (queued || !QCoreApplication::instance())
        return;
    queued = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        queued = false;
        returnFreedMemory();
    });
}

}  // namespace tessary
