#include "mcp/mcpcall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <set>

namespace tessary::mcptools {

namespace {

thread_local std::shared_ptr<CallControl> t_call;

std::atomic_bool g_quitting{false};

std::mutex& runningMutex()
{
    static std::mutex m;
    return m;
}

std::set<std::shared_ptr<CallControl>>& running()
{
    static std::set<std::shared_ptr<CallControl>> s;
    return s;
}

// One hand-over to the GUI thread: the waiting side may give up only before
// the GUI thread started it, so what fn refers to outlives its run.
struct Handover {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};

}  // namespace

void CallControl::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
}

bool CallControl::sleepFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(qMax(0, ms)), [this] { return m_cancelled.load(); });
}

CallControl* currentCall()
{
    return t_call.get();
}

bool currentCallCancelled()
{
    return t_call && t_call->isCancelled();
}

CallThreadScope::CallThreadScope(std::shared_ptr<CallControl> call) : m_saved(std::move(t_call))
{
    t_call = std::move(call);
}

CallThreadScope::~CallThreadScope()
{
    t_call = std::move(m_saved);
}

void registerRunningCall(const std::shared_ptr<CallControl>& call)
{
    std::lock_guard<std::mutex> lock(runningMutex());
    running().insert(call);
    if (g_quitting)
        call->cancel();
}

void unregisterRunningCall(const std::shared_ptr<CallControl>& call)
{
    std::lock_guard<std::mutex> lock(runningMutex());
    running().erase(call);
}

void cancelAllCalls()
{
    g_quitting = true;
    std::lock_guard<std::mutex> lock(runningMutex());
    for (const std::shared_ptr<CallControl>& c : running())
        c->cancel();
}

bool quitting()
{
    return g_quitting.load();
}

bool runOnGuiThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    if (g_quitting)
        return false;
    auto h = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        app,
        [h, &fn] {
            {
                std::lock_guard<std::mutex> lock(h->mutex);
                if (h->abandoned)
                    return;
                h->started = true;
            }
            fn();
            {
                std::lock_guard<std::mutex> lock(h->mutex);
                h->finished = true;
            }
            h->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(h->mutex);
    for (;;) {
        if (h->done.wait_for(lock, std::chrono::milliseconds(50), [&] { return h->finished; }))
            return true;
        // An event loop that has ended runs nothing more, and a cancelled
        // call needs no answer (the GUI thread may be the one waiting for
        // it to end): give up while the hand-over has not begun.
        if ((g_quitting || currentCallCancelled()) && !h->started) {
            h->abandoned = true;
            return false;
        }
    }
}

}  // namespace tessary::mcptools
