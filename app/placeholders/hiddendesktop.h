#pragma once
// Stand-in for the background desktop and its page. This platform has no
// background desktop, so the service never runs: start fails with the
// platform's answer and every synchronous call with the not-started one. The
// page is created, wired and kept by the hub assembly but never attached.

#include "core/singleton.h"
#include "platform/uia.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tessary {

namespace vdesk {
// One window of the background desktop; the rectangle is physical pixels.
struct DeskWindow {
    quint64 hwnd = 0;
    QString title;
    QRect rect;
    quint64 pid = 0;
};
enum class MouseButton : int { Left = 0, Right = 1, Middle = 2 };
}  // namespace vdesk

class HiddenDesktopService : public QObject, public Singleton<HiddenDesktopService> {
    Q_OBJECT
public:
    static const QString kUnsupportedText;  // "后台模式仅 Windows 支持"
    static const QString kNotStartedText;   // "后台模式未启动(先调 background_start)"

    bool isSupported() const { return false; }
    bool isRunning() const { return false; }
    bool start(QString* error = nullptr);
    void stop();

    quint64 launchAppSync(const QString& program, const QStringList& arguments, QString* error = nullptr);
    QList<vdesk::DeskWindow> listWindowsSync();
    QImage captureWindowSync(quint64 hwnd, QString* error = nullptr);
    QList<uia::UiElement> listElementsSync(quint64 hwnd, int maxCount, QString* error = nullptr);
    bool invokeElementSync(const QString& id, QString* actionUsed = nullptr, QString* error = nullptr);
    bool setElementValueSync(const QString& id, const QString& value, QString* error = nullptr);
    bool clickPointSync(quint64 hwnd, int x, int y, vdesk::MouseButton button, bool doubleClick,
                        QString* error = nullptr);
    bool scrollPointSync(quint64 hwnd, int x, int y, int steps, bool horizontal, QString* error = nullptr);
    bool pressKeySync(quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt, int repeat,
                      QString* error = nullptr);
    bool typeTextSync(quint64 hwnd, const QString& text, QString* error = nullptr);

Q_SIGNALS:
    void runningChanged(bool running);
};

class SandboxPanel : public QWidget {
    Q_OBJECT
public:
    explicit SandboxPanel(QWidget* parent = nullptr);

Q_SIGNALS:
    void summaryChanged(const QString& text);
    void mcpPageRequested();
    void saveImageRequested(const QImage& image, const QString& suggestedName);
};

}  // namespace tessary
