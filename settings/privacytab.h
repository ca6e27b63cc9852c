#pragma once

// The privacy and data tab: where the data lives and how big it is, how much
// history is kept, the data actions, every occasion on which the program uses
// the network, and the MCP audit log with the automation arming default.

#include "settings/settingstab.h"

#include <QString>

class QComboBox;
class QLabel;
class QSpinBox;
class QVBoxLayout;

namespace tessary {

namespace ui {
class Badge;
class Switch;
}  // namespace ui

class PrivacyTab : public SettingsTab {
    Q_OBJECT
public:
    // One data-location row: its size badge, file count and path.
    struct Location {
        ui::Badge* sizeLabel = nullptr;
        QLabel* countLabel = nullptr;
        QLabel* pathLabel = nullptr;
        QString path;
        bool file = false;
    };

    explicit PrivacyTab(QWidget* parent = nullptr, ui::Build build = ui::Build::Whole);

    void refreshSizes();
    void refreshHistoryStat();
    void refreshAuditStat();
    const QList<Location>& locations() const { return m_locations; }
    // The switch the general tab's "check for updates" mirrors.
    ui::Switch* checkUpdateSwitch() const { return m_checkUpdate; }

Q_SIGNALS:
    void historyPageRequested();
    void aiTabRequested();
    void captureTabRequested();
    void wipeRequested();

protected:
    void fill() override;
    bool write() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLocations(QVBoxLayout* col);
    void buildCapacity(QVBoxLayout* col);
    void buildDataActions(QVBoxLayout* col);
    void buildNetwork(QVBoxLayout* col);
    void buildAudit(QVBoxLayout* col);
    void purgeAuditNow();

    QList<Location> m_locations;
    QLabel* m_totalSize = nullptr;
    QSpinBox* m_capacity = nullptr;
    ui::Switch* m_trimDeletesFiles = nullptr;
    QLabel* m_historyStat = nullptr;
    ui::Switch* m_checkUpdate = nullptr;
    QSpinBox* m_auditRetention = nullptr;
    ui::Switch* m_auditKeepImages = nullptr;
    QComboBox* m_armDefault = nullptr;
    QLabel* m_auditStat = nullptr;
};

}  // namespace tessary
