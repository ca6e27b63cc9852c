#pragma once

// The general tab: appearance (theme, language, scale), start-up, the image
// file association, and what closing the hub does.

#include "settings/settingstab.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tessary {

namespace ui {
class Segment;
class Switch;
}  // namespace ui

class GeneralTab : public SettingsTab {
    Q_OBJECT
public:
    explicit GeneralTab(QWidget* parent = nullptr, ui::Build build = ui::Build::Whole);

    // The switch the privacy tab mirrors.
    ui::Switch* checkUpdateSwitch() const { return m_checkUpdate; }

protected:
    void fill() override;
    bool write() override;

private:
    void buildAppearance(QVBoxLayout* col);
    void buildStartup(QVBoxLayout* col);
    void buildAssociation(QVBoxLayout* col);
    void buildTray(QVBoxLayout* col);
    void refreshAssociationStatus();
    void applyAssociation();

    ui::Segment* m_theme = nullptr;
    QComboBox* m_language = nullptr;
    QComboBox* m_scale = nullptr;
    ui::Switch* m_autoStart = nullptr;
    ui::Switch* m_alwaysAdmin = nullptr;
    ui::Switch* m_checkUpdate = nullptr;
    ui::Switch* m_minimizeToTray = nullptr;
    QList<QCheckBox*> m_assocBoxes;
    QLabel* m_assocStatus = nullptr;
    QComboBox* m_closeAction = nullptr;
    ui::Switch* m_trayRecording = nullptr;
};

}  // namespace tessary
