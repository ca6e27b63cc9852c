/*
 * Paints key combinations as small key-cap chips and works out when a global shortcut has to be
 * shown as unavailable. One query, shared by the whole process, tells whether a key is held;
 * keyMuted combines it with the key's reach, and tooltips and chips both go by the result. The Kbd
 * widget stores that answer when its text or reach is set, and paintEvent passes it on through
 * paintChip or paintChipOnSolid to drawChip. Colours, by contrast, are looked up at each paint.
 */
#include "ui/kbd.h"

#include "ui/palette.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace tessary::ui {

namespace {

// Created on first use, so it can be set at any point of start-up; until then it is empty and
// global keys count as not held.
std::function<bool(const QKeySequence&)>& globalKeyQuery()
{
    static std::function<bool(const QKeySequence&)> query;
    return query;
}

void drawChip(QPainter* p, const QRect& rect, const QString& text, const QColor& fill,
              const QColor& edge, const QColor& ink, bool muted = false)
{
    if (!p || text.isEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // Moved in by half a pixel so that a 1-pixel pen covers whole pixels: edges at 0 and 20 become
    // 0.5 and 19.5.
    const QRectF s = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (muted) {
        // No fill and no key-cap edge: it must not read as a key to press.
        p->setPen(QPen(edge, 1, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(s, 4, 4);
    } else {
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(s, 4, 4);
        p->setPen(QPen(edge, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(s, 4, 4);
        // The thicker bottom edge is what makes it read as a key cap.
        p->setPen(QPen(edge, 2));
        // Stops 4 pixels short at both ends, where the rounded corners begin.
        p->drawLine(QPointF(s.left() + 4, s.bottom()), QPointF(s.right() - 4, s.bottom()));
    }
    p->setPen(ink);
    p->setFont(Kbd::chipFont());
    p->drawText(rect.translated(0, -1), Qt::AlignCenter, text);
    p->restore();
}

}  // namespace

// Existing chips are not told: they keep their stored state until setReach, or setText with a
// different text, asks again.
void setGlobalKeyQuery(std::function<bool(const QKeySequence&)> isHeld)
{
    globalKeyQuery() = std::move(isHeld);
}

// `keys` may list several combinations separated by slashes, and one that is not held makes the
// whole answer false. "Ctrl+1 / Ctrl+2" is split and trimmed into two parts, both of which must be
// held. An empty list gives false as well.
bool globalKeyHeld(const QString& keys)
{
    const auto& held = globalKeyQuery();
    const QStringList parts = keys.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!held || parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        // Portable spelling is tried first, then the platform's own, as the text may be in either
        // form.
        QKeySequence sequence = QKeySequence::fromString(part.trimmed(), QKeySequence::PortableText);
        if (sequence.isEmpty())
            sequence = QKeySequence::fromString(part.trimmed(), QKeySequence::NativeText);
        if (sequence.isEmpty() || !held(sequence))
            return false;
    }
    return true;
}

bool keyMuted(KeyReach reach, const QString& keys)
{
    return reach == KeyReach::Global && !globalKeyHeld(keys);
}

QString mutedKeyNote(const QString& keys, const QString& reachedAt)
{
    // One sentence per case, so a translation can order its parts freely.
    if (reachedAt.isEmpty())
        return QCoreApplication::translate("tessary::ui::Kbd", "全局快捷键 %1 在这个桌面上不可用").arg(keys);
    // Both values go in with one arg() call, so a percent sign in the first is not taken for a
    // placeholder.
    return QCoreApplication::translate("tessary::ui::Kbd", "全局快捷键 %1 在这个桌面上不可用 —— %2")
        .arg(keys, reachedAt);
}

// Without keys the action stands alone; a working key gives "Copy (Ctrl+C)" as plain text. A muted
// key gives rich text, which is why action and note are escaped there, and the action is kept from
// wrapping.
QString keyToolTip(const QString& action, const QString& keys, KeyReach reach, const QString& reachedAt)
{
    if (keys.isEmpty())
        return action;
    if (!keyMuted(reach, keys))
        return QStringLiteral("%1 (%2)").arg(action, keys);
    // The key is not named beside the action, as if it worked; the note says why.
    return QStringLiteral("<p style='white-space:pre'>%1</p><p>%2</p>")
        .arg(action.toHtmlEscaped(), mutedKeyNote(keys, reachedAt).toHtmlEscaped());
}

QColor mutedKeyInk()
{
    // Halfway between secondary and disabled text: readable, but plainly not live.
    QColor half = c(Role::TextDisabled);
    half.setAlpha(140);
    return blendOver(c(Role::TextSecondary), half);
}

// The first installed family of the list wins, otherwise the system's fixed-width font stays.
// Looked up once and kept, so it must not be called before the application object exists.
const QFont& Kbd::chipFont()
{
    static const QFont sFont = [] {
        const QStringList families = QFontDatabase::families();
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (const char* name : {"JetBrains Mono", "Cascadia Code", "Consolas"}) {
            if (families.contains(QLatin1String(name), Qt::CaseSensitive)) {
                font = QFont(QLatin1String(name));
                break;
            }
        }
        // Set after the loop, because a match replaces the whole font.
        font.setPixelSize(11);
        return font;
    }();
    return sFont;
}

Kbd::Kbd(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("TvKbd"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    subscribeTheme(this, [this] {
        updateGeometry();
        update();
    });
}

void Kbd::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    applyNote();  // whether a global key is held depends on the key
    updateGeometry();
    update();
}

// Asks the query again even if nothing changed, unlike setText, which returns early for the same
// text.
void Kbd::setReach(KeyReach reach, const QString& reachedAt)
{
    m_reach = reach;
    m_reachedAt = reachedAt;
    applyNote();
    update();
}

// A valid colour selects the look for solid backgrounds; an invalid one goes back to the theme
// colours.
void Kbd::setOnSolid(const QColor& textColor)
{
    m_solidInk = textColor;
    update();
}

void Kbd::applyNote()
{
    const bool wasMuted = m_muted;
    m_muted = keyMuted(m_reach, m_text);
    // Shows the chip only when it stops being muted, so one that its owner has hidden stays hidden
    // when a working key changes.
    if (m_muted)
        hide();
    else if (wasMuted)
        show();
    setToolTip(m_muted && !m_text.isEmpty() ? mutedKeyNote(m_text, m_reachedAt) : QString());
}

QSize Kbd::sizeHint() const
{
    return chipSize(m_text);
}

QSize Kbd::minimumSizeHint() const
{
    return sizeHint();
}

// Leaves 5 pixels on each side of the text and never gets narrower than high: an advance of 7
// gives 20 x 20, one of 38 gives 48 x 20.
QSize Kbd::chipSize(const QString& text)
{
    const int advance = QFontMetrics(chipFont()).horizontalAdvance(text);
    return QSize(qMax(20, advance + 10), 20);
}

void Kbd::paintChip(QPainter* painter, const QRect& rect, const QString& text, bool muted)
{
    if (muted)
        drawChip(painter, rect, text, Qt::transparent, c(Role::TextDisabled), mutedKeyInk(), true);
    else
        drawChip(painter, rect, text, c(Role::SurfaceOverlay), borderStrong(), c(Role::TextSecondary));
}

void Kbd::paintChipOnSolid(QPainter* painter, const QRect& rect, const QString& text,
                           const QColor& textColor, bool muted)
{
    if (muted) {
        QColor ink = textColor;
        ink.setAlphaF(0.6);
        drawChip(painter, rect, text, Qt::transparent, QColor(255, 255, 255, 89), ink, true);
        return;
    }
    // Translucent black and white shade whatever colour lies beneath, so no theme colour is
    // needed.
    drawChip(painter, rect, text, QColor(0, 0, 0, 36), QColor(255, 255, 255, 89), textColor);
}

void Kbd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_solidInk.isValid())
        paintChipOnSolid(&p, rect(), m_text, m_solidInk, m_muted);
    else
        paintChip(&p, rect(), m_text, m_muted);
}

}  // namespace tessary::ui
