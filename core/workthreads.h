#pragma once

// Work split into pieces and run on several threads at once, for image
// coding that would otherwise keep one core busy while the rest idle.

#include <functional>

namespace tessary {

// The machine's cores, at most `cap` (at least 1).
int workThreads(int cap = 8);

// Runs work(i) for every i in [0, count) on up to `threads` threads, the
// caller's among them; each thread takes the next piece in turn, so uneven
// pieces even out. Returns when every piece is done.
void forEachOnThreads(int count, int threads, const std::function<void(int)>& work);

}  // namespace tessary
