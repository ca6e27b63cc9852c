#pragma once

// The thin front of the capture history for the tray application: opens the
// store at start-up, purges old MCP audit rows and records captures, either
// in two halves (prepared on a pool thread, committed on the GUI thread) or
// in one call.

#include "core/manager.h"
#include "history/shotrecord.h"

#include <QImage>
#include <QPixmap>

#include <functional>

namespace tessary {

class HistoryManager : public Manager {
    Q_OBJECT
public:
    using Manager::Manager;

    // Opens the workflow store on the history connection. It lives in a
    // higher library, so start-up installs it here; initialize() calls it
    // right after the history database is open (it must cope with the
    // database being unavailable). Unset means the step is skipped.
    static void setWorkflowStoreInitializer(std::function<void()> initializer);

    void initialize() override;
    QString name() const override;

    // Any thread: writes the internal copy and hashes the pixels, no SQL.
    // savedFile is the capture's own file on disk, whose name the entry takes.
    PreparedShot prepareCapture(const QImage& image, double dpr, const QString& path,
                                const QString& category, const QString& savedFile = QString()) const;
    // GUI thread.
    qint64 commitCapture(const PreparedShot& shot);
    void recordCapture(const QPixmap& pixmap, const QString& path, const QString& category);
};

}  // namespace tessary
