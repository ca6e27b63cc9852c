/*
 * Forwards background-desktop calls to an installed back end, whose results and error texts pass
 * through unchanged, or else gives the platform's refusal. Each forwarding function loads the
 * shared pointer once and works with that copy, so a concurrent setBackend() cannot turn it null
 * between the test and the call. Refusals with an error string go through refuse(); the other
 * functions return false, an empty list or nothing.
 */
#include "platform/vdesk.h"

#include <atomic>

namespace tessary::vdesk {

namespace {

std::atomic<Backend*> g_backend{nullptr};

Backend* backend()
{
    return g_backend.load(std::memory_order_acquire);
}

// Returns false so that functions with a bool result can return this call directly.
bool refuse(QString* error)
{
    if (error)
        *error = unsupportedText();
    return false;
}

}  // namespace

// The release store pairs with the acquire load in backend(): a thread that sees the pointer also
// sees the object as set up before this call. Nothing here waits for calls in progress, so the old
// back end must outlive them.
void setBackend(Backend* b)
{
    g_backend.store(b, std::memory_order_release);
}

QString unsupportedText()
{
    return QStringLiteral("隐藏桌面仅 Windows 支持");
}

bool isSupported()
{
    // An installed back end may itself answer false, so its presence alone is not enough.
    Backend* b = backend();
    return b && b->isSupported();
}

void* create(const QString& name, QString* error)
{
    if (Backend* b = backend())
        return b->create(name, error);
    refuse(error);
    return nullptr;
}

void destroy(void* desk)
{
    if (Backend* b = backend())
        b->destroy(desk);
}

bool bindCurrentThread(void* desk, void** previous, QString* error)
{
    if (Backend* b = backend())
        return b->bindCurrentThread(desk, previous, error);
    return refuse(error);
}

void restoreCurrentThread(void* previous)
{
    if (Backend* b = backend())
        b->restoreCurrentThread(previous);
}

quint64 launchIn(const QString& deskName, const QString& target, const QList<QString>& arguments, QString* error)
{
    if (Backend* b = backend())
        return b->launchIn(deskName, target, arguments, error);
    refuse(error);
    return 0;
}

QList<DeskWindow> topLevelWindows(void* desk)
{
    if (Backend* b = backend())
        return b->topLevelWindows(desk);
    return {};
}

QImage captureWindow(quint64 hwnd, QString* error)
{
    if (Backend* b = backend())
        return b->captureWindow(hwnd, error);
    refuse(error);
    return {};
}

bool postClick(quint64 hwnd, int x, int y, MouseButton button, bool doubleClick, QString* error)
{
    if (Backend* b = backend())
        return b->postClick(hwnd, x, y, button, doubleClick, error);
    return refuse(error);
}

bool postScroll(quint64 hwnd, int x, int y, int steps, bool horizontal, QString* error)
{
    if (Backend* b = backend())
        return b->postScroll(hwnd, x, y, steps, horizontal, error);
    return refuse(error);
}

// False means either "not a descendant" or "no back end"; there is no error string to tell them
// apart.
bool isDescendantOf(quint64 hwnd, quint64 ancestor)
{
    if (Backend* b = backend())
        return b->isDescendantOf(hwnd, ancestor);
    return false;
}

bool postKey(quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt, int repeat, QString* error)
{
    if (Backend* b = backend())
        return b->postKey(hwnd, key, ctrl, shift, alt, repeat, error);
    return refuse(error);
}

bool postText(quint64 hwnd, const QString& text, QString* error)
{
    if (Backend* b = backend())
        return b->postText(hwnd, text, error);
    return refuse(error);
}

void terminateProcessTree(quint64 pid)
{
    if (Backend* b = backend())
        b->terminateProcessTree(pid);
}

}  // namespace tessary::vdesk
