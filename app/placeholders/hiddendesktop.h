#pragma once
// Stand-in for the background desktop and its page. This platform has no
// background desktop, so the service never runs; the page is created, wired
// and kept by the hub assembly but never attached.

#include "core/singleton.h"

#include <QImage>
#include <QObject>
#include <QWidget>

namespace tessary {

class HiddenDesktopService : public QObject, public Singleton<HiddenDesktopService> {
    Q_OBJECT
public:
    bool isRunning() const { return false; }
    void stop();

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
