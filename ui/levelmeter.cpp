/*
 * Paints an input level as eight rising bars. setLevel clamps and stores the value, litBars turns
 * it into a count, and that count decides both whether a new level needs a repaint and how
 * paintEvent colours each bar. While inactive no bar is lit and the unlit colour is faded.
 */
#include "ui/levelmeter.h"

#include "ui/palette.h"

#include <QPainter>

#include <cmath>

namespace tessary::ui {

namespace {
constexpr int kBars = 8;
}

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LevelMeter"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    subscribeTheme(this, [this] { update(); });
}

QSize LevelMeter::sizeHint() const
{
    return QSize(53, 16);
}

QSize LevelMeter::minimumSizeHint() const
{
    return sizeHint();
}

void LevelMeter::setLevel(double level)
{
    if (std::isnan(level) || level <= 0.0)
        level = 0.0;
    else if (level > 1.0)
        level = 1.0;
    // qFuzzyCompare is relative and never matches a nonzero value against 0, so both sides are
    // moved up by 1.
    if (qFuzzyCompare(1.0 + level, 1.0 + m_level))
        return;
    const int before = litBars();
    m_level = level;
    Q_EMIT levelChanged(level);
    if (litBars() != before)
        update();
}

void LevelMeter::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active)
        m_level = 0.0;
    update();
}

// Rounds up, so 0.5 lights 4 bars and 0.51 lights ceil(4.08) = 5.
int LevelMeter::litBars() const
{
    if (!m_active)
        return 0;
    // The tiny subtraction keeps exactly k/8 at k bars.
    const int lit = int(std::ceil(kBars * m_level - 0.000000001));
    return qBound(0, lit, kBars);
}

int LevelMeter::barHeight(int index)
{
    return int(1.4 * index + 5.5);
}

void LevelMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    QColor unlit = borderStrong();
    if (!m_active)
        unlit.setAlphaF(unlit.alphaF() * 0.55f);
    const int lit = litBars();
    const int H = height();
    for (int i = 0; i < kBars; ++i) {
        const int h = barHeight(i);
        QColor color = unlit;
        if (i < lit)
            color = c(i < 5 ? Role::Success : Role::Warning);
        p.setBrush(color);
        // Bars are 4 px wide at a step of 7, so the last ends at 49 + 4 = 53, the hinted width.
        p.drawRoundedRect(QRectF(7 * i, H - h, 4, h), 1, 1);
    }
}

}  // namespace tessary::ui
