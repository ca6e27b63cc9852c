// The editor window's input: mouse press dispatch, panning, window drag,
// wheel zoom, the key bindings and the context menu event.
#include "annotate/editorwindow.h"
#include "annotate/tooltable.h"

#include "capture/floatingtoolbar.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tessary {

// Records the pan and the pointer at the press. mouseMoveEvent() works from these two values until
// mouseReleaseEvent() clears m_panning.
void EditorWindow::beginPan(const QPoint& p)
{
    m_panAtPress = m_pan;
    m_panPressPoint = p;
    m_panning = true;
    setCursor(Qt::ClosedHandCursor);
}

void EditorWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && isOnCloseButton(p)) {
        close();
        return;
    }
    // Each press on the title bar ends in this block whatever its button, so the bar can't start a
    // pan or a stroke.
    if (isOnTitleBar(p)) {
        if (event->button() == Qt::LeftButton) {
            if (isMaximized())
                toggleMaximize();
            m_draggingWindow = true;
            // The offset from the frame's corner to the pointer stays fixed for the whole drag. A
            // press at global (500, 300) on a frame at (400, 280) stores (100, 20), and moving to
            // (520, 310) then puts the frame at (420, 290).
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        if (isOnCanvas(p))
            beginPan(p);
        return;
    }
    // Every path through this block returns, so the left button pan at the end of the function
    // belongs to the other mode.
    if (m_mode == Edit) {
        if (event->button() != Qt::LeftButton || !isOnCanvas(p))
            return;
        // A held Space has to be tested before the tools, otherwise the press would draw or open a
        // text editor instead of panning.
        if (m_spaceHeld) {
            beginPan(p);
            return;
        }
        if (activeToolId() == QLatin1String("text")) {
            spawnTextEditor(p, toImagePoint(p));
            return;
        }
        beginStroke(toImagePoint(p));
        return;
    }
    if (event->button() == Qt::LeftButton)
        beginPan(p);
}

void EditorWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_draggingWindow && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    // Both buttons are accepted because beginPan() is reached from the left and from the middle
    // button.
    if (m_panning && (event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
        // The pan is rebuilt from the press values, not added up move by move. With m_panAtPress
        // (10, 0), a press at (100, 100) and the pointer now at (130, 90), it becomes (40, -10)
        // before clampPan() limits it.
        m_pan = m_panAtPress + QPointF(p - m_panPressPoint);
        clampPan();
        update();
        return;
    }
    if (m_drawing && (event->buttons() & Qt::LeftButton)) {
        moveStroke(toImagePoint(p));
        return;
    }
    if (isOnCloseButton(p))
        setCursor(Qt::PointingHandCursor);
    else if (m_mode == View && !isOnTitleBar(p))
        setCursor(Qt::OpenHandCursor);
    else if (m_mode == Edit && m_spaceHeld && isOnCanvas(p))
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void EditorWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_draggingWindow) {
        m_draggingWindow = false;
        return;
    }
    if (m_panning) {
        m_panning = false;
        // A pan can end while Space is still down. The open hand then stays, since the next left
        // press on the canvas would pan again.
        setCursor(m_mode == View || m_spaceHeld ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    if (m_drawing)
        endStroke(toImagePoint(event->position()));
}

// Qt delivers this event in place of the second press, so a tool would miss every quick second
// click if Edit mode did not pass it on.
void EditorWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (isOnTitleBar(p)) {
        toggleMaximize();
        return;
    }
    if (m_mode == Edit) {
        // A quick second click with a tool is another click (a second
        // counter badge), not a zoom.
        mousePressEvent(event);
        return;
    }
    if (!m_fitMode) {
        fitToWindow();
        update();
    } else {
        setZoom(1.0, p);
    }
}

void EditorWindow::wheelEvent(QWheelEvent* event)
{
    if (isOnTitleBar(event->position().toPoint())) {
        event->ignore();
        return;
    }
    // The steps multiply, so one notch in and one notch out ask for the same zoom again: 1.0 to
    // 1.15 and back to 1.0.
    setZoom(event->angleDelta().y() > 0 ? m_zoom * 1.15 : m_zoom / 1.15, event->position());
    event->accept();
}

void EditorWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: setZoom(m_zoom * 1.25); return;
        case Qt::Key_Minus: setZoom(m_zoom / 1.25); return;
        case Qt::Key_0: setZoom(1.0); return;
        case Qt::Key_C: doCopyToClipboard(); return;
        case Qt::Key_L: rotateBy(-90); return;
        case Qt::Key_O: doOpenFile(); return;
        case Qt::Key_R: rotateBy(90); return;
        case Qt::Key_S: doSaveAs(); return;
        case Qt::Key_Z:
            if (mods & Qt::ShiftModifier)
                m_stack.redo();
            else
                m_stack.undo();
            return;
        case Qt::Key_Y: m_stack.redo(); return;
        // Other Ctrl combinations are not swallowed here; they go on to the checks below.
        default: break;
        }
    }
    if (m_mode == Edit && key == Qt::Key_Space) {
        // Holding the key makes the system repeat the press. Only the first one sets m_spaceHeld
        // and the cursor.
        if (event->isAutoRepeat()) {
            QWidget::keyPressEvent(event);
            return;
        }
        m_spaceHeld = true;
        if (!m_panning)
            setCursor(Qt::OpenHandCursor);
        return;
    }
    if (m_mode == View) {
        if (key == Qt::Key_Delete) {
            deleteCurrentToTrash();
            return;
        }
        // Shift does not block these keys, but Ctrl and Alt do. Space moves to the next picture
        // here, while in Edit mode it was already taken above for panning.
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            switch (key) {
            case Qt::Key_Space:
            case Qt::Key_Right:
            case Qt::Key_Down:
            case Qt::Key_PageDown: navigateRelative(+1); return;
            case Qt::Key_Backspace:
            case Qt::Key_Left:
            case Qt::Key_Up:
            case Qt::Key_PageUp: navigateRelative(-1); return;
            case Qt::Key_Home: navigateTo(0); return;
            case Qt::Key_End: navigateTo(int(m_playlist.size()) - 1); return;
            default: break;
            }
        }
    }
    switch (key) {
    case Qt::Key_Escape:
        if (m_mode == View)
            close();
        else
            setViewMode(View);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: doCopyToClipboard(); return;
    case Qt::Key_F3: doPin(); return;
    case Qt::Key_E: setViewMode(Edit); return;
    case Qt::Key_F:
        fitToWindow();
        update();
        return;
    default: break;
    }
    // E and F have returned by now, so toolForLetter() can't assign them to a tool. An empty
    // result means the key belongs to no tool.
    if (const QString tool = toolForLetter(key, ToolSurface::Editor); !tool.isEmpty()) {
        setActiveToolById(tool);
        return;
    }
    // Digits pick a tool by position, counted from zero: key 3 gives index 2.
    if (m_mode == Edit && key >= Qt::Key_1 && key <= Qt::Key_9) {
        setActiveTool(key - Qt::Key_1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_spaceHeld) {
        m_spaceHeld = false;
        // Escape can leave Edit mode while Space is down, so the cursor follows the mode at
        // release. During a pan the closed hand stays and mouseReleaseEvent() sets the next
        // cursor.
        if (!m_panning)
            setCursor(m_mode == View ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void EditorWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (isOnTitleBar(event->pos()))
        return;
    showContextMenu(event->globalPos());
}

}  // namespace tessary
