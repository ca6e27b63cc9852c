#pragma once

// The pins tab: how a new pin looks and where it goes, how pins react to the
// wheel, keys and mouse, the saved pin sessions, and the two recognitions.

#include "settings/settingstab.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace tessary {

namespace ui {
class Switch;
}

class PinTab : public SettingsTab {
    Q_OBJECT
public:
    explicit PinTab(QWidget* parent = nullptr, ui::Build build = ui::Build::Whole);

    void refreshBorderColorButton();
    void refreshSessionStat();

Q_SIGNALS:
    void pinsPageRequested();

protected:
    void fill() override;
    bool write() override;

private:
    void buildLook(QVBoxLayout* col);
    void buildBehaviour(QVBoxLayout* col);
    void buildSessions(QVBoxLayout* col);
    void buildRecognition(QVBoxLayout* col);

    QSlider* m_opacity = nullptr;
    QComboBox* m_zoom = nullptr;
    ui::Switch* m_rounded = nullptr;
    ui::Switch* m_border = nullptr;
    QPushButton* m_borderColorButton = nullptr;
    QColor m_borderColor;
    ui::Switch* m_shadow = nullptr;
    QComboBox* m_position = nullptr;
    ui::Switch* m_onTop = nullptr;
    ui::Switch* m_clickThrough = nullptr;
    QComboBox* m_doubleClick = nullptr;
    QSlider* m_wheelStep = nullptr;
    QSlider* m_opacityStep = nullptr;
    ui::Switch* m_tabFocus = nullptr;
    ui::Switch* m_dragBlank = nullptr;
    ui::Switch* m_saveSession = nullptr;
    ui::Switch* m_restoreOnStart = nullptr;
    QSpinBox* m_restoreLimit = nullptr;
    QLabel* m_sessionStat = nullptr;
    ui::Switch* m_autoOcr = nullptr;
    ui::Switch* m_qrBadge = nullptr;
};

}  // namespace tessary
