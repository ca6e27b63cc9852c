#pragma once

namespace tessary {

// glibc keeps freed memory in its arenas (one per thread that allocated) and,
// after the first large free, raises the size from which a block gets a
// mapping of its own, up to 32 MB: from then on screens, pins and decoded
// history files are carved from the arenas, and an arena's top is kept even
// when all of it is free. A tray that runs for days would stay as large as
// its busiest moment.

// Gives every block of a megabyte or more a mapping of its own, returned to
// the system when it is freed, keeps arena tops trimmed, and lets threads
// share a few arenas. Called once, early, by the long-running tray.
void returnLargeBlocksOnFree();

// Hands what the arenas hold free back to the system, after a burst of work
// (a page's pictures dropped) has ended.
void returnFreedMemory();

// The same, once the event loop has handled what is queued: a burst of
// calls (ten pins closed, a page's decodes ending one by one) costs one
// trim. GUI thread only.
void returnFreedMemorySoon();

}  // namespace tessary
