/*
 * Spreads indexed work over short-lived threads that draw from one shared counter.
 */
#include "core/workthreads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tessary {

int workThreads(int cap)
{
    // hardware_concurrency() may give 0 when unknown; the lower bound makes that 1.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(std::max(1, cap))));
}

void forEachOnThreads(int count, int threads, const std::function<void(int)>& work)
{
    if (count <= 0)
        return;
    threads = std::clamp(threads, 1, count);
    std::atomic<int> next{0};
    const auto run = [&] {
        // The atomic increment hands each index to one thread only.
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
    // Helpers use this frame's locals by reference, so they must end first.
    for (std::thread& t : helpers)
        t.join();
}

}  // namespace tessary
