#pragma once

// The back end of the background desktop: a desktop of its own, invisible to
// the user, with its own input. This platform has none, so every function
// answers "not supported". Tests install a scripted back end through
// setBackend to drive the service's worker path.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace tessary::vdesk {

// One top-level window of the background desktop; the rectangle is in that
// desktop's physical pixels.
struct DeskWindow {
    quint64 hwnd = 0;
    QString title;
    QRect rect;
    quint64 pid = 0;
};

enum class MouseButton : int { Left = 0, Right = 1, Middle = 2 };

// Called from the service's worker thread (create, destroy and
// terminateProcessTree from the GUI thread).
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool isSupported() = 0;
    virtual void* create(const QString& name, QString* error) = 0;
    virtual void destroy(void* desk) = 0;
    virtual bool bindCurrentThread(void* desk, void** previous, QString* error) = 0;
    virtual void restoreCurrentThread(void* previous) = 0;
    virtual quint64 launchIn(const QString& deskName, const QString& target, const QList<QString>& arguments,
                             QString* error) = 0;
    virtual QList<DeskWindow> topLevelWindows(void* desk) = 0;
    virtual QImage captureWindow(quint64 hwnd, QString* error) = 0;
    virtual bool postClick(quint64 hwnd, int x, int y, MouseButton button, bool doubleClick, QString* error) = 0;
    virtual bool postScroll(quint64 hwnd, int x, int y, int steps, bool horizontal, QString* error) = 0;
    virtual bool isDescendantOf(quint64 hwnd, quint64 ancestor) = 0;
    virtual bool postKey(quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt, int repeat,
                         QString* error) = 0;
    virtual bool postText(quint64 hwnd, const QString& text, QString* error) = 0;
    virtual void terminateProcessTree(quint64 pid) = 0;
};

// Tests only: routes every function below to backend (not owned); null puts
// the platform's answers back.
void setBackend(Backend* backend);

// "隐藏桌面仅 Windows 支持", written by the platform's answers.
QString unsupportedText();

bool isSupported();
void* create(const QString& name, QString* error);
void destroy(void* desk);
bool bindCurrentThread(void* desk, void** previous, QString* error);
void restoreCurrentThread(void* previous);
quint64 launchIn(const QString& deskName, const QString& target, const QList<QString>& arguments, QString* error);
QList<DeskWindow> topLevelWindows(void* desk);
QImage captureWindow(quint64 hwnd, QString* error);
bool postClick(quint64 hwnd, int x, int y, MouseButton button, bool doubleClick, QString* error);
bool postScroll(quint64 hwnd, int x, int y, int steps, bool horizontal, QString* error);
bool isDescendantOf(quint64 hwnd, quint64 ancestor);
bool postKey(quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt, int repeat, QString* error);
bool postText(quint64 hwnd, const QString& text, QString* error);
void terminateProcessTree(quint64 pid);

}  // namespace tessary::vdesk
