#pragma once

// The hub page of the background desktop. Whether the working page exists is
// decided once, at construction, by the service's support. This build has no
// background desktop, so the page is the unsupported page only: an
// explanation without actions. Its timers exist but never start, the refresh
// operations of the working page return at once, and its one output is the
// summary line, sent whenever the page is shown.

#include "platform/vdesk.h"
#include "ui/hubpage.h"

#include <QImage>
#include <QList>
#include <QWidget>

class QTimer;

namespace tessary {

namespace ui {
class Empty;
}

class SandboxPanel : public ui::HubPage {
    Q_OBJECT
public:
    explicit SandboxPanel(QWidget* parent = nullptr);

    static bool isSupported();

    void refreshStatus();
    void refreshWindows();
    void refreshPreview();
    void refreshSummary();
    void refreshIcons();
    void applyTheme();
    void setPreviewPaused(bool paused);
    void updatePreviewDot();

    vdesk::DeskWindow selectedWindow() const;
    bool isRunningNow() const;
    bool previewIsLive() const;

    QTimer* previewTimer() const { return m_previewTimer; }
    QTimer* uptimeTimer() const { return m_uptimeTimer; }

    // "--:--" for an invalid or future start; m:ss padded, h unpadded.
    static QString formatUptime(const QDateTime& start, const QDateTime& now);

Q_SIGNALS:
    void summaryChanged(const QString& text);
    void mcpPageRequested();
    void saveImageRequested(const QImage& img, const QString& suggestedName);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString panelStyleSheet() const;
    ui::Empty* buildUnsupportedPage();

    QList<vdesk::DeskWindow> m_windows;
    bool m_paused = false;
    bool m_previewGood = false;
    // Set only where the working page is built; never in this build.
    QWidget* m_content = nullptr;
    ui::Empty* m_unsupported = nullptr;
    QTimer* m_previewTimer = nullptr;
    QTimer* m_uptimeTimer = nullptr;
};

}  // namespace tessary
