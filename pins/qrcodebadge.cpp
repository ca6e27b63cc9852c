// The QR-code badge: label, size and the dark pill it paints in both themes
// (it sits on the image, not on a themed surface).

#include "pins/qrcodebadge.h"

#include "ui/palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

// Both sizeHint() and paintEvent() take their font from here, so the measured width fits the drawn
// text. A different font in either place would cut the label or leave a gap.
QFont labelFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(11);
    return f;
}

}  // namespace

QrCodeBadge::QrCodeBadge(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QrCodeBadge"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground, true);
    retranslate();
}

void QrCodeBadge::retranslate()
{
    setToolTip(tr("识别到二维码 · 点击打开/复制"));
}

void QrCodeBadge::setCodeCount(int count)
{
    // An unchanged count stops here, which spares the layout and a repaint.
    if (count == m_codeCount)
        return;
    m_codeCount = count;
    // The count changes the label's length and with it sizeHint(), so the layout has to be told as
    // well as the painter.
    updateGeometry();
    update();
}

QString QrCodeBadge::label() const
{
    // Counts of 0 and 1 share the plain wording; the number shows from 2 on.
    return m_codeCount < 2 ? tr("二维码") : tr("%1 个码").arg(m_codeCount);
}

void QrCodeBadge::changeEvent(QEvent* event)
{
    // The label is drawn from label(); the pin sizes the badge anew.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QSize QrCodeBadge::sizeHint() const
{
    // The 40 px beyond the text make room for the glyph on the left and the margin on the right.
    // Change them together with the text rectangle in paintEvent().
    return QSize(QFontMetrics(labelFont(this)).horizontalAdvance(label()) + 40, 24);
}

void QrCodeBadge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // QWidget ignores the press, so a right click travels on to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
    event->accept();
}

void QrCodeBadge::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release that follows a left press on the badge counts. leaveEvent() clears m_pressed,
    // so a release after it is no click.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    update();
    event->accept();
    // Letting go outside the badge cancels the click. The signal comes last, when the pressed
    // state is already reset and no member is used any more.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void QrCodeBadge::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void QrCodeBadge::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    m_pressed = false;
    update();
}

void QrCodeBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the 1 px outline on whole pixels. At a height of 24 the shape is
    // 23 high with a radius of 11.5, which makes the ends half circles.
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    const qreal radius = r.height() / 2;

    QColor fill = m_hovered ? ui::Color::SurfaceOverlay : ui::Color::SurfaceGlass;
    fill.setAlpha(m_pressed ? 255 : 242);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_hovered ? ui::Color::BrandBright : ui::Color::WarmEdge, 1));
    p.drawRoundedRect(r, radius, radius);

    // A tiny QR glyph: three finder squares and two dots.
    const qreal y0 = (height() - 14) / 2.0;
    // The glyph is 14 px high and centred: at a height of 24, y0 is 5, the lower square starts at
    // 14.5 and ends at 19.
    const QPointF finders[] = {{9, y0}, {18.5, y0}, {9, y0 + 9.5}};
    for (const QPointF& at : finders) {
        p.setPen(QPen(ui::Color::TextPrimary, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(at, QSizeF(4.5, 4.5)));
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Color::TextPrimary);
        p.drawRect(QRectF(at + QPointF(1.5, 1.5), QSizeF(1.5, 1.5)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Color::BrandBright);
    p.drawRect(QRectF(19, y0 + 10, 1.7, 1.7));
    p.drawRect(QRectF(16, y0 + 10.6, 1.5, 1.5));

    p.setPen(ui::Color::TextPrimary);
    p.setFont(labelFont(this));
    // The text starts at 29, clear of the glyph, whose right edge is at 23.
    p.drawText(QRectF(QPointF(29, 0), QPointF(width() - 12, height() - 1)),
               Qt::AlignLeft | Qt::AlignVCenter, label());
}

}  // namespace tessary
