/*
 * Marks one action on the desktop with a small frameless window: a frame and a label for a
 * rectangle, the label alone for a point. The public calls set the state and texts, then
 * relayoutAndShow works out the geometry in desktop coordinates, stores it as window-local
 * rectangles, masks the window to them and paints at once. paintEvent only reads what was stored.
 * One single-shot timer hides the window after a result, and a new action or a pause stops it
 * first.
 */
#include "mcp/aiactionoverlay.h"

#include "core/logging.h"
#include "ui/palette.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QTimer>

namespace tessary {

namespace {

// Used both to measure the label in relayoutAndShow and to draw it in paintEvent; with two
// different fonts the text would be cut or leave a gap.
QFont labelFont(const QFont& base)
{
    QFont f(base);
    f.setPointSizeF(9.5);
    f.setWeight(QFont::Bold);
    return f;
}

QRect availableAreaAt(const QPoint& p)
{
    if (QScreen* s = QGuiApplication::screenAt(p))
        return s->availableGeometry();
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    // With no screen at all, x runs from 0 to 1919. The height of one pixel has no effect, as
    // relayoutAndShow reads only the top, left and right edges.
    return QRect(QPoint(0, 0), QPoint(1919, 0));
}

QPainterPath labelPath(const QRect& label)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(label.left(), label.top(), label.width(), label.height()), 6, 6);
    return path;
}

}  // namespace

AiActionOverlay::AiActionOverlay(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus |
                          // The widget attribute below only stops Qt's own
                          // delivery; X11 needs an empty input shape too, or
                          // the click lands on us instead of the target.
                          Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("AiActionOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

AiActionOverlay::~AiActionOverlay() { qCDebug(txService) << "AiActionOverlay · deleted"; }

void AiActionOverlay::showAction(const QRect& rect, const QString& title, const QString& detail)
{
    m_target = rect;
    m_title = title;
    m_detail = detail.left(kDetailMax);
    m_note.clear();
    m_state = Running;
    // A timer still running from the last result would hide this new action.
    m_hideTimer->stop();
    relayoutAndShow();
}

void AiActionOverlay::showActionAt(const QPoint& point, const QString& title, const QString& detail)
{
    const QPoint p = point == QPoint(0, 0) ? QCursor::pos() : point;
    // A rectangle of size 0 is not valid to Qt, which makes relayoutAndShow leave out the frame.
    showAction(QRect(p, QSize(0, 0)), title, detail);
}

void AiActionOverlay::markResult(bool ok, const QString& note)
{
    if (!isVisible())
        return;
    m_state = ok ? Ok : Failed;
    m_note = note.left(kNoteMax);
    relayoutAndShow();
    m_hideTimer->start(kResultHideMs);
}

void AiActionOverlay::setYielding(bool on, int seconds)
{
    if (!on) {
        // Ending a pause hides only the pause label; an action or result shown since then stays.
        if (m_state == Yielding)
            hideNow();
        return;
    }
    m_state = Yielding;
    m_yieldSeconds = seconds;
    m_hideTimer->stop();
    // An empty target, from a point action or from no action yet, moves to the mouse; a framed
    // target stays where it is.
    if (m_target.width() == 0 && m_target.height() == 0)
        m_target = QRect(QCursor::pos(), QSize(0, 0));
    relayoutAndShow();
}

void AiActionOverlay::hideNow()
{
    m_hideTimer->stop();
    hide();
}

bool AiActionOverlay::hideTimerActive() const { return m_hideTimer->isActive(); }

QString AiActionOverlay::labelText() const
{
    if (m_state == Yielding) {
        return m_yieldSeconds > 0 ? tr("你正在操作 · AI 已暂停 %1s").arg(m_yieldSeconds)
                                  : tr("你正在操作 · AI 已暂停");
    }
    QString text = m_title;
    if (!m_detail.isEmpty())
        text += QStringLiteral(" · ") + m_detail;
    if (!m_note.isEmpty())
        text += QStringLiteral(" — ") + m_note;
    return text;
}

QColor AiActionOverlay::accentColorFor(int state)
{
    switch (state) {
    case Ok:
        return QColor(0x37, 0xb3, 0x4a);
    case Failed:
        return QColor(0xe5, 0x48, 0x4d);
    case Yielding:
        return QColor(0xf5, 0xa5, 0x24);
    default:
        return QColor(0xff, 0x9f, 0x45);
    }
}

QColor AiActionOverlay::accentColor() const { return accentColorFor(m_state); }

void AiActionOverlay::relayoutAndShow()
{
    const QFontMetrics fm(labelFont(font()));
    // The 28 pixels are the 18 before the text and the 10 after it in paintEvent, so the three
    // numbers must change together.
    const int labelWidth = fm.horizontalAdvance(labelText()) + 28;

    const bool hasFrame = m_target.isValid();
    const QRect frame = hasFrame ? m_target.adjusted(-3, -3, 3, 3) : QRect(m_target.topLeft(), QSize(0, 0));

    const QRect area = availableAreaAt(frame.center());
    // The label is 26 high and sits 6 above the frame, hence 32, if that still fits under the
    // area's top. With the area at 0, a frame top of 32 puts the label at 0, while a top of 31
    // sends it below the frame.
    const int labelTop = frame.top() - 31 > area.top() ? frame.top() - 32 : frame.bottom() + 6;
    QRect label(frame.left(), labelTop, labelWidth, 26);
    if (label.right() > area.right())
        label.moveRight(area.right());
    // The left edge is corrected last, so a label wider than the area keeps its beginning in view.
    if (label.left() < area.left())
        label.moveLeft(area.left());

    const QRect geometry = hasFrame ? frame.united(label) : label;
    setGeometry(geometry);
    m_frameLocal = hasFrame ? frame.translated(-geometry.topLeft()) : QRect();
    m_labelLocal = label.translated(-geometry.topLeft());
    updateShape();
    show();
    raise();
    // repaint() draws before it returns, where update() would wait for the event loop.
    repaint();
}

// Only the ring and the label belong to the window: without a compositing
// manager the transparent rest would otherwise cover the screen in black.
void AiActionOverlay::updateShape()
{
    QRegion shape(labelPath(m_labelLocal).toFillPolygon().toPolygon());
    shape += m_labelLocal.adjusted(6, 0, -6, 0);
    if (m_frameLocal.isValid()) {
        QRegion ring(m_frameLocal);
        // An inset of 4 on each side leaves an interior only above 8 pixels. A target of 1 by 1
        // gives a frame of 7 by 7, which stays in the mask whole.
        if (m_frameLocal.width() > 8 && m_frameLocal.height() > 8)
            ring -= QRegion(m_frameLocal.adjusted(4, 4, -4, -4));
        shape += ring;
    }
    setMask(shape);
}

void AiActionOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor();

    if (m_frameLocal.isValid()) {
        QPen pen(accent, 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(m_frameLocal.left() + 1, m_frameLocal.top() + 1, m_frameLocal.width() - 2,
                                 m_frameLocal.height() - 2),
                          4, 4);
    }

    const QPainterPath path = labelPath(m_labelLocal);
    QColor fill = ui::Color::SurfaceGlass;
    fill.setAlpha(242);
    p.fillPath(path, fill);
    p.setPen(QPen(accent, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);

    const int c = (m_labelLocal.top() + m_labelLocal.bottom()) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QRect(QPoint(m_labelLocal.left() + 8, c - 2), QPoint(m_labelLocal.left() + 11, c + 1)));

    p.setFont(labelFont(font()));
    p.setPen(ui::Color::TextPrimary);
    p.drawText(QRect(QPoint(m_labelLocal.left() + 18, m_labelLocal.top()),
                     QPoint(m_labelLocal.right() - 10, m_labelLocal.bottom())),
               Qt::AlignLeft | Qt::AlignVCenter, labelText());
}

}  // namespace tessary
