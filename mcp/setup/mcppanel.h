#pragma once

// The hub's MCP page: whether AI clients can reach this program, the client
// cards, the connection self-test, the safety gates, the time-limited arming
// of mouse-and-keyboard automation and the call audit. Built once, never
// rebuilt; every card repaints itself through its refresher.

#include "mcp/setup/mcpprobe.h"
#include "mcp/setup/mcpsetup.h"
#include "ui/hubpage.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tessary {

class McpClientGrid;

namespace ui {
class Badge;
class Banner;
class Button;
class Card;
class Pill;
class Switch;
}  // namespace ui

// One CSV field of the audit export, quoted; a field that a spreadsheet
// would take for a formula gets a leading single quote first.
QString csvField(const QString& text);

class McpPanel : public ui::HubPage {
    Q_OBJECT
public:
    enum class ToastKind { Success = 0, Warning = 1, Error = 2, Info = 3 };

    explicit McpPanel(QWidget* parent = nullptr, Build build = Build::Whole);
    ~McpPanel() override;

    void refreshClients();
    void refreshSummary();
    void refreshArmState();
    // The automation gates as stored now: the settings page stores the
    // arming duration too.
    void syncAutomationFromStore();
    void refreshAudit();
    void runSelfTest();
    void showToast(const QString& text, ToastKind kind);

    static QString panelStyleSheet();
    // "What is MCP": what the page is for, in words a newcomer follows.
    static void explainMcp(QWidget* parent);
    // Selects the arming duration's item, adding "n 秒（自定义）" for a
    // stored number the list lacks.
    static void selectArmSecs(QComboBox* box, int secs);

    QString summaryText() const { return m_summary; }
    const mcpsetup::ProbeResult& lastProbe() const { return m_lastProbe; }

    // Where CSV exports go when set (tests, the page pictures): no file dialog.
    static void setExportPathOverride(const QString& path);

Q_SIGNALS:
    void summaryChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyTheme();
    QHBoxLayout* addCardHead(ui::Card* card, const QString& title, const QString& note);
    // The page's lists filled, and following the stores and the arming: the
    // last of its parts.
    void followStores();
    ui::Card* buildStatusCard();
    // The section's head and its empty grid; the cards join it one a call,
    // in the clients' order (true while more are to come).
    QWidget* buildClientSection();
    bool addNextClientCard();
    ui::Card* makeClientCard(const mcpsetup::McpClient& client);
    void installWithDialog(const QString& clientName, const QList<mcpsetup::ClaudeCodeTarget>& targets,
                           mcpsetup::ClientFormat format, const std::function<void()>& onDone);
    void updateAllStale();
    ui::Card* buildDiagCard();
    ui::Card* buildGateCard();
    ui::Card* buildAutomationCard();
    ui::Card* buildAuditCard();
    void exportAuditCsv();
    // What changes with every audited call: the count and the newest row.
    static QString auditMark();
    void onAlwaysAllowRevoked();
    int armSecs() const;

    QString m_summary;
    ui::Pill* m_modePill = nullptr;
    ui::Badge* m_toolsBadge = nullptr;
    ui::Badge* m_protocolBadge = nullptr;
    ui::Badge* m_clientsBadge = nullptr;
    QLabel* m_exePathLabel = nullptr;
    ui::Button* m_rerunButton = nullptr;

    McpClientGrid* m_clientGrid = nullptr;
    ui::Badge* m_staleBadge = nullptr;
    ui::Button* m_updateAllButton = nullptr;
    QList<std::function<mcpsetup::IntegrationStatus()>> m_clientRefreshers;

    QPlainTextEdit* m_selfTestLog = nullptr;
    ui::Badge* m_selfTestBadge = nullptr;
    mcpsetup::ProbeResult m_lastProbe;
    bool m_probed = false;
    bool m_selfTestRunning = false;

    ui::Switch* m_allowScreenshotSwitch = nullptr;
    ui::Switch* m_allowRecordingSwitch = nullptr;
    ui::Switch* m_allowDeleteSwitch = nullptr;
    ui::Switch* m_autoLaunchGuiSwitch = nullptr;
    ui::Switch* m_keepAiShotsSwitch = nullptr;
    ui::Switch* m_allowAutomationSwitch = nullptr;
    ui::Switch* m_alwaysAllowSwitch = nullptr;
    QComboBox* m_armSecsCombo = nullptr;
    ui::Button* m_armButton = nullptr;
    ui::Button* m_revokeButton = nullptr;
    QLabel* m_armStateLabel = nullptr;
    QLabel* m_countdownLabel = nullptr;

    QTableWidget* m_auditTable = nullptr;
    QLineEdit* m_auditFilter = nullptr;
    ui::Badge* m_auditCountBadge = nullptr;
    ui::Badge* m_auditDeniedBadge = nullptr;
    // Thumbnails decoded and scaled once per audit row, so a keystroke in
    // the filter only rebuilds the table.
    QHash<qint64, QPixmap> m_auditThumbs;
    // While the page shows, the audit is read again when calls come in.
    QTimer* m_auditWatch = nullptr;
    QString m_auditSeen;
};

}  // namespace tessary
