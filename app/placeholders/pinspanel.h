#pragma once
// Stand-in until the pins page exists: created, wired and kept by the hub
// assembly but never attached, so the hub shows its own placeholder page.
// It remembers what it was handed, so the wiring can be checked.

#include "pins/pinmanager.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QWidget>

namespace tessary {

class PinsPanel : public QWidget {
    Q_OBJECT
public:
    struct SessionInfo {
        int savedCount = 0;
        qint64 totalBytes = 0;
        QDateTime lastSaved;
        QString dbPath;
        bool restoreOnStart = true;
    };

    explicit PinsPanel(QWidget* parent = nullptr);

    QSize thumbBoxDevicePx() const;
    void setPins(const QList<PinInfo>& pins);
    void setSessionInfo(const SessionInfo& info);

    const QList<PinInfo>& pins() const { return m_pins; }
    const SessionInfo& sessionInfo() const { return m_info; }

Q_SIGNALS:
    void summaryChanged(const QString& text);
    void showAllRequested();
    void hideAllRequested();
    void closeAllRequested();
    void pasteFromClipboardRequested();
    void pinActionRequested(quint64 id, tessary::PinAction action);
    void restoreSessionRequested();
    void saveLayoutRequested();
    void clearSessionsRequested();
    void autoRestoreToggled(bool on);
    void openHistoryRequested();
    void pinSettingsRequested();

private:
    QList<PinInfo> m_pins;
    SessionInfo m_info;
};

}  // namespace tessary
