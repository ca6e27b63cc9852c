#pragma once

// The small pill at the right of the hub's title bar: the running version,
// and beside it the state of the update service (a turning icon while a
// check or the hand-off runs, a bobbing one while a download runs, the
// offered version and the percentage). A click checks for updates, or opens
// the update dialog once an update is known.

#include "shell/updateservice.h"
#include "ui/iconfactory.h"
#include "ui/pill.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace tessary {

enum class BadgeMotion { None = 0, Spin = 1, Bob = 2 };

// An icon that can be turned and shifted without relayout.
class VecIcon : public QWidget {
public:
    explicit VecIcon(QWidget* parent = nullptr);
    void setIcon(IconFactory::Kind kind, const QColor& colour);
    IconFactory::Kind kind() const { return m_kind; }
    QColor colour() const { return m_colour; }
    double angle() const { return m_angle; }
    double offset() const { return m_offset; }
    void setAngle(double degrees);
    void setOffset(double pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconFactory::Kind m_kind = IconFactory::Kind::Refresh;
    QColor m_colour;
    double m_angle = 0.0;
    double m_offset = 0.0;
};

class UpdateBadge : public ui::TitlebarPill {
    Q_OBJECT
public:
    explicit UpdateBadge(QWidget* parent = nullptr);

    void applyPhase(UpdateService::Phase phase, int pct);
    void refreshFromState();
    void setMotion(BadgeMotion motion);
    BadgeMotion motion() const { return m_motion; }
    bool isClickable() const { return m_clickable; }
    VecIcon* statusIcon() const { return m_statusIcon; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void onHoverChanged(bool hovered) override;

private:
    QLabel* m_current = nullptr;
    VecIcon* m_arrow = nullptr;
    VecIcon* m_statusIcon = nullptr;
    QLabel* m_newVersion = nullptr;
    QLabel* m_percent = nullptr;
    QVariantAnimation* m_motionAnim = nullptr;
    UpdateService::Phase m_phase = UpdateService::Idle;
    int m_pct = -1;
    bool m_clickable = true;
    bool m_neutral = true;
    QColor m_accent;
    BadgeMotion m_motion = BadgeMotion::None;
};

}  // namespace tessary
