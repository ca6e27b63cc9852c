#pragma once

// A tool call that waits (polls and sleeps) runs on a thread of its own, so
// that neither the GUI thread nor any other caller's call waits behind it.
// What it asks of the desktop it asks the GUI thread through onGuiThread;
// its sleeps and clock go through its CallControl, which whoever started the
// call may cancel (the client left): the sleeps end at once and the call's
// actions are refused from then on.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace tessary::mcptools {

class CallControl {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Sleeps ms unless cancelled first; false when cancelled.
    bool sleepFor(int ms);

private:
    std::atomic_bool m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

// The call this thread runs for a caller that may cancel it; null on the
// GUI thread and outside calls.
CallControl* currentCall();
bool currentCallCancelled();

// Makes `call` the current call of this thread for the scope's life.
class CallThreadScope {
public:
    explicit CallThreadScope(std::shared_ptr<CallControl> call);
    ~CallThreadScope();
    CallThreadScope(const CallThreadScope&) = delete;
    CallThreadScope& operator=(const CallThreadScope&) = delete;

private:
    std::shared_ptr<CallControl> m_saved;
};

// Every call that runs on a thread of its own, so quitting can end them all.
void registerRunningCall(const std::shared_ptr<CallControl>& call);
void unregisterRunningCall(const std::shared_ptr<CallControl>& call);
// Cancels every running call and makes onGuiThread give up from now on.
void cancelAllCalls();
bool quitting();

// Runs fn on the GUI thread and waits for it; runs it in place when already
// there (or without an application). False, without running it, when the
// program quits first.
bool runOnGuiThread(const std::function<void()>& fn);

template <typename F>
auto onGuiThread(F&& fn) -> decltype(fn())
{
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
        runOnGuiThread(std::forward<F>(fn));
    } else {
        R value{};
        runOnGuiThread([&] { value = fn(); });
        return value;
    }
}

}  // namespace tessary::mcptools
