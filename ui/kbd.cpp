#include "ui/kbd.h"

#include "ui/palette.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace tessary::ui {

namespace {

void drawChip(QPainter* p, const QRect& rect, const QString& text, const QColor& fill,
              const QColor& edge, const QColor& ink)
{
    if (!p || text.isEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRectF s = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(s, 4, 4);
    p->setPen(QPen(edge, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(s, 4, 4);
    // The thicker bottom edge is what makes it read as a key cap.
    p->setPen(QPen(edge, 2));
    p->drawLine(QPointF(s.left() + 4, s.bottom()), QPointF(s.right() - 4, s.bottom()));
    p->setPen(ink);
    p->setFont(Kbd::chipFont());
    p->drawText(rect.translated(0, -1), Qt::AlignCenter, text);
    p->restore();
}

}  // namespace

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
    updateGeometry();
    update();
}

QSize Kbd::sizeHint() const
{
    return chipSize(m_text);
}

QSize Kbd::minimumSizeHint() const
{
    return sizeHint();
}

QSize Kbd::chipSize(const QString& text)
{
    const int advance = QFontMetrics(chipFont()).horizontalAdvance(text);
    return QSize(qMax(20, advance + 10), 20);
}

void Kbd::paintChip(QPainter* painter, const QRect& rect, const QString& text)
{
    drawChip(painter, rect, text, c(Role::SurfaceOverlay), borderStrong(), c(Role::TextSecondary));
}

void Kbd::paintChipOnSolid(QPainter* painter, const QRect& rect, const QString& text,
                           const QColor& textColor)
{
    drawChip(painter, rect, text, QColor(0, 0, 0, 36), QColor(255, 255, 255, 89), textColor);
}

void Kbd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintChip(&p, rect(), m_text);
}

}  // namespace tessary::ui
