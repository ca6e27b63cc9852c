#pragma once

// The hub's pins page: one card per pin with its thumbnail, states and
// actions, the actions on all pins, a filter, an empty state and the card
// of saved pin sessions. A pure view: it is handed the pins and the session
// summary and reports every request as a signal for the hub's wiring.

#include "pins/pinmanager.h"
#include "ui/hubpage.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace tessary {

namespace ui {
class Banner;
class Button;
class Card;
class Empty;
class FlowLayout;
class Switch;
}  // namespace ui

class PinsPanel : public ui::HubPage {
    Q_OBJECT
public:
    struct SessionInfo {
        int pinCount = 0;
        qint64 storedBytes = 0;
        QDateTime lastSaved;
        QString databasePath;
        bool restoreOnStart = true;
    };

    explicit PinsPanel(QWidget* parent = nullptr, Build build = Build::Whole);
    ~PinsPanel() override;

    void setPins(const QList<PinInfo>& pins);
    void setSessionInfo(const SessionInfo& info);
    QSize thumbBoxDevicePx() const;
    // Developer probe: every visual state in turn, then back to the real one.
    void walkAllVisualStates(const std::function<void(const QString&)>& onState);

    const QList<PinInfo>& pins() const { return m_pins; }
    const SessionInfo& sessionInfo() const { return m_session; }
    // The summary line of pins as the page words it.
    static QString summaryFor(const QList<PinInfo>& pins);
    // "%1 → pinned_sessions" with the path folded for display.
    static QString tableTextFor(const QString& databasePath);

Q_SIGNALS:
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
    void summaryChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The banner, the actions, the pins' grid and the empty state; the
    // session card.
    void buildList();
    void buildSessionCard();
    QWidget* makeCard(const PinInfo& pin);
    QList<PinInfo> filtered() const;
    void rebuild();
    QString panelStyleSheet() const;
    void refreshIcons();
    void refreshTheme();
    void syncGridHeight();

    ui::Banner* m_banner = nullptr;
    ui::Button* m_showAllBtn = nullptr;
    ui::Button* m_hideAllBtn = nullptr;
    ui::Button* m_closeAllBtn = nullptr;
    ui::Button* m_pasteBtn = nullptr;
    QComboBox* m_filter = nullptr;
    QWidget* m_grid = nullptr;
    ui::FlowLayout* m_flow = nullptr;
    ui::Empty* m_empty = nullptr;
    ui::Card* m_sessionCard = nullptr;
    QLabel* m_lastSavedLabel = nullptr;
    QLabel* m_tableLabel = nullptr;
    ui::Switch* m_autoRestoreSwitch = nullptr;
    ui::Button* m_restoreBtn = nullptr;
    ui::Button* m_saveLayoutBtn = nullptr;
    ui::Button* m_clearSessionsBtn = nullptr;
    QList<PinInfo> m_pins;
    SessionInfo m_session;
    // The list changed while the page was not shown: its cards are made
    // when it shows.
    bool m_cardsPending = false;
};

}  // namespace tessary
