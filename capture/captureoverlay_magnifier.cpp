// Capture overlay: when the magnifier (capture/magnifier) follows the
// pointer, where it goes clear of the bars, and what it reads.
#include "capture/captureoverlay.h"

#include "capture/floatingtoolbar.h"

#include <QPainter>

namespace tessary {

// Off while the pointer is outside the overlay and during drags that draw, move or resize. Where
// it shows otherwise depends on the selection and on whether a tool is armed.
bool CaptureOverlay::magnifierActive() const
{
    if (!m_mouseInside)
        return false;
    if (m_state == DragMode::Drawing || m_state == DragMode::Moving || m_state == DragMode::Resizing)
        return false;
    // While a selection is being dragged out this test is skipped, so the magnifier stays on at
    // the moving corner. Afterwards it shows inside the selection just as long as no tool is
    // armed.
    if (m_state != DragMode::Selecting && !m_selection.isNull() && m_selection.contains(m_cursorPos))
        return !m_toolArmed;
    return true;
}

QColor CaptureOverlay::pickColorAt(const QPoint& p) const
{
    if (p.x() > width() - 1 || p.y() > height() - 1)
        return Qt::black;
    return m_magnifier.colorAt(m_backdrop, p);
}

QPoint CaptureOverlay::magnifierTopLeft() const
{
    return Magnifier::topLeft(m_cursorPos, size(), {m_toolbar, m_beautifyBar});
}

QRect CaptureOverlay::magnifierRect() const
{
    return Magnifier::rect(magnifierTopLeft());
}

void CaptureOverlay::drawMagnifier(QPainter& painter) const
{
    m_magnifier.draw(painter, magnifierTopLeft(), m_cursorPos, m_backdrop, magnifierCoordinates());
}

QString CaptureOverlay::magnifierCoordinates() const
{
    // Uses the same conversion as selectionLabel(), so both read-outs count in the same
    // coordinates.
    const QPoint at = devicePosition(m_cursorPos);
    return QStringLiteral("x:%1 y:%2").arg(at.x()).arg(at.y());
}

}  // namespace tessary
