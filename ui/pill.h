#pragma once

// Small status widgets: the clickable tone chip (Pill), the status label
// (Badge), and the self-painted title-bar pill with three emphasis levels and
// a slow breathing pulse for the strongest.

#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

class QVariantAnimation;

namespace tessary::ui {

// Stored as a plain int; a value above 6 is drawn with the TextSecondary role.
enum class Tone : int { Neutral = 0, Brand = 1, Success = 2, Warning = 3, Danger = 4, Info = 5,
                        Ai = 6 };

class Pill : public QPushButton {
    Q_OBJECT
public:
    explicit Pill(const QString& text = {}, Tone tone = Tone::Neutral, QWidget* parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    // There is no way back to no icon.
    void setLeadingIcon(IconFactory::Kind kind);
    bool hasLeadingIcon() const { return m_hasIcon; }
    QColor foregroundColor() const;

    void refreshTheme();

private:
    Tone m_tone;
    bool m_hasIcon = false;
    IconFactory::Kind m_icon = IconFactory::Kind::Square;
};

class Badge : public QLabel {
    Q_OBJECT
public:
    explicit Badge(const QString& text = {}, Tone tone = Tone::Neutral, QWidget* parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }

    void refreshTheme();

private:
    Tone m_tone;
};

// Reads the palette at every paint, so it needs no theme subscription.
class TitlebarPill : public QFrame {
    Q_OBJECT
public:
    enum class Emphasis { Normal = 0, Strong = 1, Breathing = 2 };
    Q_ENUM(Emphasis)

    explicit TitlebarPill(QWidget* parent = nullptr);

    // `neutral` exactly when the accent is the neutral text colour.
    void setAccent(const QColor& accent, bool neutral);
    QColor accent() const { return m_accent; }
    bool isNeutral() const { return m_neutral; }
    void setEmphasis(Emphasis emphasis);
    Emphasis emphasis() const { return m_emphasis; }
    // 0 to 1, the breathing pulse's current strength.
    double breathPhase() const { return m_phase; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Called on enter (true) and leave (false), before the repaint.
    virtual void onHoverChanged(bool hovered);

    bool isHovered() const { return m_hovered; }

private:
    void syncBreathing();

    QColor m_accent;
    bool m_neutral = true;
    bool m_hovered = false;
    Emphasis m_emphasis = Emphasis::Normal;
    QVariantAnimation* m_breath = nullptr;
    double m_phase = 0.0;
};

}  // namespace tessary::ui
