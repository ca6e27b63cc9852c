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
    // Every thread that allocates would otherwise get an arena of its own,
    // up to eight per core, and each keeps a megabyte or so of what it once
    // held even after a trim: the pool threads that scan, encode and
    // decode pictures cost several megabytes that way. Big blocks have
    // mappings of their own, so the few arenas left are seldom contended.
    mallopt(M_ARENA_MAX, 4);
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
