/*
 * Draws a push button whose colours come from its variant and whose height, font and padding come
 * from its size, with an optional icon and a shortcut chip over the right edge. The setters change
 * a field and call refreshTheme(), which rebuilds the whole stylesheet; paintEvent() then adds the
 * chip by hand. Both read shownKbd(), so the space kept free in the padding and the chip drawn
 * there agree. A muted key draws no chip but leaves a note that event() adds to the tooltip.
 */
#include "ui/button.h"

#include "ui/kbd.h"
#include "ui/keyboardaccess.h"
#include "ui/palette.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace tessary::ui {

namespace {

const QColor kSolidInk{0xff, 0xf8, 0xf0};
const QColor kBrand{0xc7, 0x75, 0x2c};

struct SizeMetrics {
    int height;
    int fontPx;
    int pad;       // left padding, and right padding without a chip
    int chipGap;   // right padding with a chip = chip width + this
    int chipInset; // chip's distance from the right edge
};

// Indexed by SizeVariant.
constexpr SizeMetrics kSizes[] = {
    {24, 12, 8, 16, 8},
    {30, 13, 12, 20, 12},
    {36, 14, 16, 24, 16},
};

// The rows are in the enum's order, and an out-of-range size gets the Medium row. A new size needs
// its own row and a higher bound than 3.
const SizeMetrics& metrics(Button::SizeVariant size)
{
    const int i = static_cast<int>(size);
    return kSizes[i >= 0 && i < 3 ? i : 1];
}

QString fillText(const QColor& color)
{
    // name() drops alpha, so a fully transparent colour would come out as solid black; the Ghost
    // background needs the keyword instead.
    return color.alpha() == 0 ? QStringLiteral("transparent") : color.name();
}

struct Look {
    QColor background;
    QString border;
    QColor text;
    QString hoverBackground;
    QString hoverBorder;
    QString pressedBackground;
};

// Reads the palette at each call, so the result holds for the current theme and is looked up again
// rather than stored.
Look lookOf(Button::Variant variant)
{
    using V = Button::Variant;
    Look l;
    switch (variant) {
    case V::Primary:
        l.background = kBrand;
        l.border = hex(l.background);
        l.text = kSolidInk;
        l.hoverBackground = hex(c(Role::BrandBright));
        l.hoverBorder = l.hoverBackground;
        l.pressedBackground = hex(l.background.darker(112));
        break;
    case V::Ghost:
        l.background = Qt::transparent;
        l.border = QStringLiteral("transparent");
        l.text = c(Role::TextSecondary);
        l.hoverBackground = rgba(hoverOverlay());
        l.hoverBorder = QStringLiteral("transparent");
        l.pressedBackground = rgba(activeOverlay());
        break;
    case V::Danger:
        l.background = c(Role::SurfaceOverlay);
        l.border = hex(borderStrong());
        l.text = c(Role::Danger);
        l.hoverBackground = rgba(soft(Role::Danger));
        l.hoverBorder = hex(c(Role::Danger));
        l.pressedBackground = rgba(activeOverlay());
        break;
    case V::DangerSolid: {
        l.background = c(Role::Danger);
        l.border = hex(l.background);
        l.text = kSolidInk;
        QColor hover = c(Role::Danger);
        // Alpha 220 of 255 lets about 14% of what lies behind show through on hover.
        hover.setAlpha(220);
        l.hoverBackground = rgba(hover);
        l.hoverBorder = hex(c(Role::Danger));
        l.pressedBackground = hex(l.background.darker(112));
        break;
    }
    case V::SuccessSolid:
        l.background = c(Role::Success);
        l.border = hex(l.background);
        l.text = kSolidInk;
        l.hoverBackground = QStringLiteral("#37b34a");
        l.hoverBorder = l.hoverBackground;
        l.pressedBackground = hex(l.background.darker(112));
        break;
    case V::Default:
    default:
        l.background = c(Role::SurfaceOverlay);
        l.border = hex(borderStrong());
        l.text = c(Role::TextPrimary);
        l.hoverBackground = rgba(hoverOverlay());
        l.hoverBorder = hex(c(Role::TextDisabled));
        l.pressedBackground = rgba(activeOverlay());
        break;
    }
    return l;
}

}  // namespace

Button::Button(QWidget* parent) : QPushButton(parent)
{
    ensureKeyboardAccess();
    setCursor(Qt::PointingHandCursor);
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

Button::Button(const QString& text, Variant variant, QWidget* parent) : Button(parent)
{
    setText(text);
    setVariant(variant);
}

void Button::setVariant(Variant variant)
{
    if (variant == m_variant)
        return;
    m_variant = variant;
    refreshTheme();
}

void Button::setSizeVariant(SizeVariant size)
{
    if (size == m_size)
        return;
    m_size = size;
    refreshTheme();
}

void Button::setKbd(const QString& text, KeyReach reach, const QString& reachedAt)
{
    const bool muted = !text.isEmpty() && keyMuted(reach, text);
    // The note is refreshed before the early return, because a new reachedAt can change it while
    // key and muted state stay the same. An empty text clears key, note and muting.
    m_kbdNote = muted ? mutedKeyNote(text, reachedAt) : QString();
    if (text == m_kbd && muted == m_kbdMuted)
        return;
    m_kbd = text;
    m_kbdMuted = muted;
    refreshTheme();
    // The chip alters the right padding, and so the width the button asks for.
    updateGeometry();
    update();
}

QString Button::shownToolTip() const
{
    if (m_kbdNote.isEmpty())
        return toolTip();
    return toolTip().isEmpty() ? m_kbdNote : toolTip() + QLatin1Char('\n') + m_kbdNote;
}

bool Button::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !m_kbdNote.isEmpty()) {
        // Shown here because the stock handler knows toolTip() but not the note; returning true
        // keeps that handler from running as well.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shownToolTip(), this);
        return true;
    }
    return QPushButton::event(event);
}

void Button::setLeadingIcon(IconFactory::Kind kind)
{
    // m_hasIcon is tested too, since m_icon keeps its old value after clearLeadingIcon(): setting
    // the same kind again must still show it.
    if (m_hasIcon && kind == m_icon)
        return;
    m_icon = kind;
    m_hasIcon = true;
    refreshTheme();
    updateGeometry();
}

void Button::clearLeadingIcon()
{
    if (!m_hasIcon)
        return;
    m_hasIcon = false;
    // refreshTheme() sets an icon but never removes one, so it is emptied here.
    setIcon(QIcon());
    refreshTheme();
    updateGeometry();
}

QColor Button::backgroundColor() const
{
    return lookOf(m_variant).background;
}

QColor Button::foregroundColor() const
{
    return lookOf(m_variant).text;
}

bool Button::onSolid() const
{
    return m_variant == Variant::Primary || m_variant == Variant::DangerSolid
           || m_variant == Variant::SuccessSolid;
}

void Button::refreshTheme()
{
    const Look look = lookOf(m_variant);
    const SizeMetrics& m = metrics(m_size);
    setFixedHeight(m.height);
    if (m_hasIcon) {
        setIcon(IconFactory::make(m_icon, look.text, 24));
        setIconSize(QSize(14, 14));
    }
    const int left = m.pad;
    // Medium without a chip pads 12 px on both sides. With a 20 px wide chip the right side
    // becomes 20 + 20 = 40: the 12 px inset, the chip and about 8 px of air after the label.
    const int right = shownKbd().isEmpty() ? m.pad : Kbd::chipSize(shownKbd()).width() + m.chipGap;
    const int weight = m_variant == Variant::Primary ? 600 : 400;
    // Each arg() call fills the lowest numbers left, so the calls must stay in the order of %1 to
    // %12. CSS lists right padding before left, hence right goes to %6 and left to %7.
    setStyleSheet(
        QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:6px;color:%3;"
                       "font-size:%4px;font-weight:%5;padding:0px %6px 0px %7px;}"
                       "QPushButton:hover{background:%8;border-color:%9;}"
                       "QPushButton:pressed{background:%10;}"
                       "QPushButton:disabled{background:transparent;color:%11;border-color:%12;}")
            .arg(fillText(look.background), look.border, hex(look.text))
            .arg(m.fontPx)
            .arg(weight)
            .arg(right)
            .arg(left)
            .arg(look.hoverBackground, look.hoverBorder, look.pressedBackground,
                 hex(c(Role::TextDisabled)), hex(c(Role::Border))));
}

void Button::paintEvent(QPaintEvent* event)
{
    // The base class fills the background, so the chip has to be painted after it.
    QPushButton::paintEvent(event);
    const QString kbd = shownKbd();
    if (kbd.isEmpty())
        return;
    const QSize chip = Kbd::chipSize(kbd);
    const int inset = metrics(m_size).chipInset;
    const QRect r(width() - inset - chip.width(), (height() - chip.height()) / 2, chip.width(),
                  chip.height());
    QPainter p(this);
    if (onSolid())
        Kbd::paintChipOnSolid(&p, r, kbd, foregroundColor());
    else
        Kbd::paintChip(&p, r, kbd);
}

}  // namespace tessary::ui
