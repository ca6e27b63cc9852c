/*
 * Draws three small status widgets in theme colours. Pill and Badge map their tone to a palette
 * role, write the colours into a style sheet, and rebuild that sheet on a tone change and from a
 * theme subscription. TitlebarPill paints itself instead: its setters store accent and emphasis
 * and request a repaint, and paintEvent() combines them with the hover state. For the breathing
 * emphasis a looping animation feeds m_phase, which drives the strength of both fill and edge.
 */
#include "ui/pill.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tessary::ui {

namespace {

// No role means the neutral look, which each caller builds itself. An out-of-range tone does get a
// role, so it is drawn as a tinted chip and not as a neutral one.
std::optional<Role> toneRole(Tone tone)
{
    switch (static_cast<int>(tone)) {
    case 0:
        return std::nullopt;
    case 1:
        return Role::BrandPrimary;
    case 2:
        return Role::Success;
    case 3:
        return Role::Warning;
    case 4:
        return Role::Danger;
    case 5:
        return Role::Info;
    case 6:
        return Role::Ai;
    default:
        return Role::TextSecondary;
    }
}

constexpr int kBreathMs = 2400;

// One full breath per loop: 0 -> 1 -> 0 on a sine, flat at both ends and at the
// peak, and continuous across loops (the value at 1 equals the value at 0).
qreal breathCurve(qreal progress)
{
    return (1.0 - std::cos(2.0 * M_PI * progress)) / 2.0;
}

}  // namespace

Pill::Pill(const QString& text, Tone tone, QWidget* parent) : QPushButton(text, parent), m_tone(tone)
{
    setObjectName(QStringLiteral("TvPill"));
    // The style sheet's 11 px radius is half this height, which makes the ends round; change both
    // together.
    setFixedHeight(22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    // Subscribing does not call back at once, so the first sheet is built here. The sheet selects
    // by the object name set above.
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

void Pill::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    refreshTheme();
}

void Pill::setLeadingIcon(IconFactory::Kind kind)
{
    // m_icon starts as Square, so without the m_hasIcon test a first request for Square would pass
    // for a repeat and show nothing.
    if (m_hasIcon && kind == m_icon)
        return;
    m_icon = kind;
    m_hasIcon = true;
    refreshTheme();
    updateGeometry();
}

QColor Pill::foregroundColor() const
{
    // Gives the same colour that refreshTheme() uses for the text, so icon and caption match in
    // each tone.
    const auto role = toneRole(m_tone);
    return c(role.value_or(Role::TextSecondary));
}

void Pill::refreshTheme()
{
    const auto role = toneRole(m_tone);
    QString fill, text, border, hoverBorder, hoverText;
    if (!role) {
        fill = c(Role::SurfaceOverlay).name();
        text = c(Role::TextSecondary).name();
        border = c(Role::Border).name();
        hoverBorder = borderStrong().name();
        hoverText = c(Role::TextPrimary).name();
    } else {
        // The soft tints can be translucent, so the fill keeps its alpha through rgba(); name()
        // would drop it. Text and both borders share one colour, so hovering changes only the
        // neutral pill.
        fill = rgba(soft(*role));
        text = border = hoverBorder = hoverText = c(*role).name();
    }
    setStyleSheet(QStringLiteral("#TvPill{background-color:%1;color:%2;border:1px solid %3;"
                                 "border-radius:11px;font-size:11px;padding:0px 8px;}"
                                 "#TvPill:hover{border-color:%4;color:%5;}")
                      .arg(fill, text, border, hoverBorder, hoverText));
    if (m_hasIcon) {
        // The icon is drawn in a fixed colour and the style sheet cannot recolour it, so it is
        // made again on each refresh.
        setIcon(IconFactory::make(m_icon, foregroundColor(), 24));
        setIconSize(QSize(10, 10));
    }
}

Badge::Badge(const QString& text, Tone tone, QWidget* parent) : QLabel(parent), m_tone(tone)
{
    // The format is set before the text, which is why the text is not handed to the QLabel
    // constructor: the default format guesses at markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setObjectName(QStringLiteral("TvBadge"));
    setAlignment(Qt::AlignCenter);
    setFixedHeight(18);
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

void Badge::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    refreshTheme();
}

void Badge::refreshTheme()
{
    const auto role = toneRole(m_tone);
    const QString fill = role ? rgba(soft(*role)) : rgba(activeOverlay());
    const QString text = c(role.value_or(Role::TextSecondary)).name();
    setStyleSheet(QStringLiteral("#TvBadge{background-color:%1;color:%2;border-radius:4px;"
                                 "font-size:11px;font-weight:500;padding:0px 8px;}")
                      .arg(fill, text));
}

TitlebarPill::TitlebarPill(QWidget* parent)
    : QFrame(parent), m_accent(c(Role::TextSecondary))
{
    setFixedHeight(24);
    setAttribute(Qt::WA_Hover, true);
}

void TitlebarPill::setAccent(const QColor& accent, bool neutral)
{
    // Both values count: the same colour with another neutral flag still changes the painting,
    // since neutral takes its edge and hover fill from the palette.
    if (accent == m_accent && neutral == m_neutral)
        return;
    m_accent = accent;
    m_neutral = neutral;
    update();
}

void TitlebarPill::setEmphasis(Emphasis emphasis)
{
    if (emphasis == m_emphasis)
        return;
    m_emphasis = emphasis;
    syncBreathing();
    update();
}

// Keeps the animation in step with the emphasis, so its timer runs only while breathing. Leaving
// that state also resets the phase, and the next breath starts from the faint end.
void TitlebarPill::syncBreathing()
{
    if (m_emphasis != Emphasis::Breathing) {
        if (m_breath)
            m_breath->stop();
        m_phase = 0.0;
        return;
    }
    if (!m_breath) {
        // One animation over the whole breath with key values 0, 1, 0: reversing
        // the direction at each loop change instead would jump between the ends.
        m_breath = new QVariantAnimation(this);
        m_breath->setDuration(kBreathMs);
        m_breath->setKeyValueAt(0.0, 0.0);
        m_breath->setKeyValueAt(0.5, 1.0);
        m_breath->setKeyValueAt(1.0, 0.0);
        QEasingCurve curve;
        // Maps progress so the linear key values trace breathCurve: each half
        // eases in and out like InOutSine.
        curve.setCustomType([](qreal t) -> qreal {
            // At t = 0.25 breathCurve gives 0.5, eased to 0.25, halfway from key 0 to key 1, so
            // the value is 0.5. At t = 0.75 the eased 0.75 lies halfway back down, again 0.5.
            const qreal v = breathCurve(t);
            return t <= 0.5 ? v / 2.0 : 1.0 - v / 2.0;
        });
        m_breath->setEasingCurve(curve);
        m_breath->setLoopCount(-1);
        connect(m_breath, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_phase = value.toDouble();
            update();
        });
    }
    if (m_breath->state() != QAbstractAnimation::Running)
        m_breath->start();
}

void TitlebarPill::onHoverChanged(bool) {}

void TitlebarPill::enterEvent(QEnterEvent* event)
{
    // Set before the hook runs, so an override already sees the new state through isHovered().
    m_hovered = true;
    onHoverChanged(true);
    update();
    QFrame::enterEvent(event);
}

void TitlebarPill::leaveEvent(QEvent* event)
{
    m_hovered = false;
    onHoverChanged(false);
    update();
    QFrame::leaveEvent(event);
}

void TitlebarPill::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset centres the 1 px edge on pixel centres, keeping it sharp and inside the
    // widget. The radius of 12 is half the fixed height.
    const QRectF shape(0.5, 0.5, width() - 1.0, height() - 1.0);

    QColor fill(Qt::transparent);
    if (m_hovered) {
        if (m_neutral) {
            fill = hoverOverlay();
        } else {
            fill = m_accent;
            fill.setAlpha(31);
        }
    }
    if (m_emphasis == Emphasis::Breathing) {
        QColor breath = m_accent;
        // Swings between alpha 10 and 36; a phase of 0.5 gives 23.
        breath.setAlpha(int(26 * m_phase + 10));
        fill = fill.alpha() != 0 ? blendOver(fill, breath) : breath;
    }
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(shape, 12, 12);
    }

    QColor edge;
    if (m_neutral) {
        edge = m_hovered ? borderStrong() : c(Role::Border);
    } else {
        edge = m_accent;
        int alpha = 255;
        // Hovering shows the edge at full strength whatever the emphasis.
        if (!m_hovered) {
            switch (m_emphasis) {
            case Emphasis::Normal:
                alpha = 140;
                break;
            case Emphasis::Strong:
                alpha = 204;
                break;
            case Emphasis::Breathing:
                // Starts at the Strong level and rises to opaque: phase 0.5 gives 25 + 204 = 229.
                alpha = qMin(255, int(51 * m_phase) + 204);
                break;
            }
        }
        edge.setAlpha(alpha);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(edge, 1));
    p.drawRoundedRect(shape, 12, 12);
    // QFrame may open its own painter on this widget, and only one can be active at a time.
    p.end();
    QFrame::paintEvent(event);
}

}  // namespace tessary::ui
