/*
 * Draws the dashed ring around a recorded region in a frameless window that takes neither focus
 * nor input. showOnRegion sizes the window from the region, and the mask is cut again on each
 * resize; setPaused only changes the colour.
 */
#include "recording/recordingframe.h"

#include <QPainter>
#include <QRegion>

namespace tessary {

RecordingFrame::RecordingFrame(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("RecordingFrame"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
}

void RecordingFrame::showOnRegion(const QRect& region)
{
    m_region = region;
    setGeometry(region.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    // Called here as well as from resizeEvent, which Qt does not send when the size stays the same
    // and delays while the window is hidden.
    updateRingMask();
    show();
    raise();
    update();
}

void RecordingFrame::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    update();
}

void RecordingFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateRingMask();
}

void RecordingFrame::updateRingMask()
{
    // Only the outer stroke band belongs to the window; the recorded region and
    // the gap around it are not ours.
    const QRect outer = rect();
    // A 100 × 100 region gives a 112 × 112 window: 3 pixels of ring, then 3 of gap, then the
    // region. A window too small for an inner rectangle stays whole.
    const QRect inner = outer.adjusted(kStroke, kStroke, -kStroke, -kStroke);
    setMask(inner.isValid() ? QRegion(outer).subtracted(QRegion(inner)) : QRegion(outer));
}

void RecordingFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_paused ? pausedColor() : activeColor(), kStroke);
    pen.setDashPattern({6, 4});
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, width() - 3, height() - 3));
}

}  // namespace tessary
