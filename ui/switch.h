#pragma once

// Choice controls: the hand-drawn on/off switch with a springy knob, and the
// segmented single-choice control.

#include "ui/iconfactory.h"

#include <QFrame>
#include <QList>
#include <QPushButton>

#include <optional>

class QButtonGroup;
class QHBoxLayout;
class QVariantAnimation;

namespace tessary::ui {

// Callers use QPushButton's toggled(bool) and isChecked(). The knob follows
// the state however it was set, with the switch's signals blocked too.
class Switch : public QPushButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QColor trackColor() const;
    QColor knobColor() const;
    static QColor offEdgeColor();
    // 0 (off) to 1 (on); overshoots briefly while animating.
    double knobPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void followState();

    double m_position = 0.0;
    QVariantAnimation* m_knob = nullptr;
};

class Segment : public QFrame {
    Q_OBJECT
public:
    explicit Segment(QWidget* parent = nullptr);

    // `key` is an optional short ASCII identifier, kept as the item's object
    // name (a screen reader reads the text, never the key).
    void addItem(const QString& text, std::optional<IconFactory::Kind> icon = std::nullopt,
                 const char* key = nullptr);
    void setCurrentIndex(int index);
    int count() const { return m_buttons.size(); }
    int currentIndex() const { return m_current; }
    QPushButton* itemAt(int index) const;

    void refreshTheme();

Q_SIGNALS:
    void currentIndexChanged(int index);

private:
    QHBoxLayout* m_layout = nullptr;
    QButtonGroup* m_group = nullptr;
    QList<QPushButton*> m_buttons;
    QList<std::optional<IconFactory::Kind>> m_icons;
    int m_current = -1;
};

}  // namespace tessary::ui
