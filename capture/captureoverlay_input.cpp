// Capture overlay: the selection's geometry (resize, edge snap, bounds) and
// the mouse, wheel and key input that drives it and the annotation tools.
#include "capture/captureoverlay.h"

#include "annotate/tool.h"
#include "annotate/tooltable.h"
#include "capture/cheatsheetdialog.h"
#include "capture/floatingtoolbar.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "platform/clipboardservice.h"
#include "platform/keylevel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Text, counter and callout place editable objects rather than strokes.
bool isObjectTool(const QString& id)
{
    return id == QLatin1String("text") || id == QLatin1String("counter") || id == QLatin1String("callout");
}

}  // namespace

// ---- selection geometry ----

QRect CaptureOverlay::resizedSelection(Handle handle, const QPoint& p) const
{
    // Works from the rectangle saved at the press, not the current one, so snapping done by
    // earlier moves doesn't build up. An edge dragged past its opposite leaves r inverted, which
    // is why the result is rebuilt from its two corners.
    QRect r = m_pressSelection;
    switch (handle) {
    case Handle::TopLeft: r.setTopLeft(p); break;
    case Handle::Top: r.setTop(p.y()); break;
    case Handle::TopRight: r.setTop(p.y()); r.setRight(p.x()); break;
    case Handle::Left: r.setLeft(p.x()); break;
    case Handle::Right: r.setRight(p.x()); break;
    case Handle::BottomLeft: r.setLeft(p.x()); r.setBottom(p.y()); break;
    case Handle::Bottom: r.setBottom(p.y()); break;
    case Handle::BottomRight: r.setBottomRight(p); break;
    case Handle::NoHandle: break;
    }
    return spannedRect(r.topLeft(), r.bottomRight());
}

// Snaps each of the four edges on its own to the nearest line within kSnapDistance, so the size
// may change. Without snap rectangles, or for a null rectangle, the input comes back as it was.
QRect CaptureOverlay::applyEdgeSnap(const QRect& r) const
{
    if (m_hover.snapRects().isEmpty() || r.isNull())
        return r;
    auto snap = [this](int edge, bool horizontal) {
        int best = edge;
        int bestDist = kSnapDistance + 1;
        for (const QRect& c : m_hover.snapRects()) {
            // Both sides of a rectangle are tried for each edge, so the selection's left edge can
            // also stick to a window's right edge.
            const int candidates[2] = {horizontal ? c.left() : c.top(), horizontal ? c.right() : c.bottom()};
            for (int v : candidates) {
                const int d = std::abs(v - edge);
                // The strict comparison keeps the first line found on a tie. For edge 100 with 103
                // and then 98 in reach, the distances 3 and 2 make 98 win.
                if (d <= kSnapDistance && d < bestDist) {
                    best = v;
                    bestDist = d;
                }
            }
        }
        return best;
    };
    QRect out = r;
    const int left = snap(r.left(), true);
    const int right = snap(r.right(), true);
    const int top = snap(r.top(), false);
    const int bottom = snap(r.bottom(), false);
    // An axis is changed only if its snapped edges are still in order. Both may land on the same
    // line, which in QRect's inclusive coordinates is a width of 1.
    if (right >= left) {
        out.setLeft(left);
        out.setRight(right);
    }
    if (bottom >= top) {
        out.setTop(top);
        out.setBottom(bottom);
    }
    return out;
}

// Moves the rectangle and never resizes it. With bounds running from 0 to 1919, one 100 wide at x
// 1900 ends at 1999 and is moved back to x 1820. For one larger than the bounds the right and
// bottom edges win, as they are handled last.
QRect CaptureOverlay::keptInBounds(const QRect& r) const
{
    QRect out = r;
    if (out.left() < m_bounds.left())
        out.moveLeft(m_bounds.left());
    if (out.top() < m_bounds.top())
        out.moveTop(m_bounds.top());
    if (out.right() > m_bounds.right())
        out.moveRight(m_bounds.right());
    if (out.bottom() > m_bounds.bottom())
        out.moveBottom(m_bounds.bottom());
    return out;
}

QPoint CaptureOverlay::heldInOverlay(const QPoint& p)
{
    const QPoint held(std::clamp(p.x(), m_bounds.left(), m_bounds.right()),
                      std::clamp(p.y(), m_bounds.top(), m_bounds.bottom()));
    // The flag is cleared by mousePressEvent, so pushing on against the edge doesn't repeat the
    // toast with each move.
    if (held != p && !m_heldNoticeShown) {
        // Said once a drag: the edge it stops at is the screen's.
        m_heldNoticeShown = true;
        showHudToast(tr("选区留在这块屏幕上 · 另一块屏幕请另外截取"));
    }
    return held;
}

void CaptureOverlay::moveSelectionTo(const QRect& moved)
{
    if (moved == m_selection)
        return;
    // Text still being edited is committed while m_selection has its old origin, before the
    // objects are shifted.
    commitInlineText();
    // Objects are positioned relative to the selection's corner, so they shift opposite to its
    // movement. If the selection goes from x 100 to 110, an object at 50 becomes 40 and stays at x
    // 150 on the image.
    m_objects.shift(m_selection.topLeft() - moved.topLeft());
    m_selection = moved;
    m_selectionSource = QPixmap();
    resetSelectionText();
    // The strokes stay where they were drawn on the frozen image: the layer is
    // replayed at the strokes' anchors under the moved selection.
    if (!m_committedLayer.isNull())
        rebuildCommittedLayer();
}

// Starts a selection from a press this widget didn't receive, given in screen coordinates. It sets
// up the same Selecting state as mousePressEvent, after which the normal move and release handlers
// carry on.
void CaptureOverlay::beginDragFromExternalPress(const QPoint& screenPos)
{
    const QPoint p = mapFromGlobal(screenPos);
    if (!QRect(0, 0, width(), height()).contains(p)) {
        qCDebug(txUi) << "Overlay beginDragFromExternalPress · point" << screenPos << "outside overlay"
                      << geometry() << "— ignore (other overlay will handle)";
        return;
    }
    m_state = DragMode::Selecting;
    m_mouseInside = true;
    m_pressPos = m_cursorPos = p;
    m_selection = QRect(p.x(), p.y(), 0, 0);
    hideBars();
    setMouseTracking(true);
    // The press went elsewhere, so without the grab the moves and the release might not arrive
    // here. m_grabbedMouse tells mouseReleaseEvent to let go again.
    grabMouse();
    m_grabbedMouse = true;
    setFocus(Qt::OtherFocusReason);
    update();
    qCInfo(txUi) << "Overlay · beginDragFromExternalPress · screen =" << screenPos << "· widget =" << p
                 << "· overlay =" << p;
}

// ---- input ----

void CaptureOverlay::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_heldNoticeShown = false;
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        // m_resultSent is shared with the Escape and Enter handling, so a cancel and a picked
        // region can't both be reported from here.
        if (!m_resultSent) {
            m_resultSent = true;
            Q_EMIT cancelled();
            close();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    // With a selection present the order of the tests decides who gets the press: recording
    // actions, the rounding handle, the resize handles, then the inside. Handles come first
    // because they may overlap the inside.
    if (!m_selection.isNull()) {
        if (m_regionPicker && pressRecordingAction(p))
            return;
        if (m_beautify.rounded && roundedHandleRect().contains(p)) {
            m_draggingRadius = true;
            setCursor(Qt::SizeHorCursor);
            return;
        }
        const Handle handle = hitTestHandle(p);
        if (handle != Handle::NoHandle) {
            m_state = DragMode::Resizing;
            m_activeHandle = handle;
            // resizedSelection computes every step of the drag from this copy.
            m_pressSelection = m_selection;
            m_dragStartPos = p;
            hideBars();
            update();
            return;
        }
        if (m_selection.contains(p)) {
            if (!m_regionPicker && !m_toolArmed && !(event->modifiers() & Qt::ControlModifier)
                && pressSelectionText(p))
                return;
            // Moving starts at once when picking a region or with Ctrl held, and Ctrl does so even
            // while a tool is armed. Without either, a press inside must first be told apart from
            // a click.
            if (m_regionPicker || (event->modifiers() & Qt::ControlModifier)) {
                m_state = DragMode::Moving;
                m_pressSelection = m_selection;
                m_dragStartPos = p;
                hideBars();
                update();
                return;
            }
            if (!m_toolArmed) {
                // Undecided between click and drag: mouseMoveEvent turns it into Moving once the
                // pointer has travelled the start-drag distance, and a release before that
                // confirms the selection.
                m_state = DragMode::PressedInside;
                m_pressPos = m_dragStartPos = p;
                m_pressSelection = m_selection;
                update();
                return;
            }
            Tool* tool = m_tools.value(m_activeTool);
            if (!tool)
                return;
            const QPoint rel = p - m_selection.topLeft();
            // Object tools take the press here and don't go through the stroke layers below.
            if (isObjectTool(tool->id())) {
                pressObjectTool(tool->id(), rel);
                return;
            }
            m_state = DragMode::Drawing;
            m_drawing = true;
            // The committed layer is made on the first stroke and kept, while the stroke layer is
            // new for each stroke. The source pixels must be cached before setSource and
            // drawStart, since moving or resizing the selection empties that cache.
            if (m_committedLayer.isNull())
                m_committedLayer = newLayer(m_selection.size());
            if (m_selectionSource.isNull())
                cacheSelectionSource();
            tool->setSource(m_selectionSource);
            m_strokeLayer = newLayer(m_selection.size());
            paintStrokeStep([&](QPainter& painter) { tool->drawStart(rel, painter); });
            // A one-shot tool has its whole mark after drawStart, so the stroke ends on the press
            // without waiting for the release.
            if (tool->isOneShot())
                finishStroke();
            update();
            return;
        }
        // A press outside starts over: everything made so far goes (and
        // comes back with undo).
        discardAnnotations(m_selection);
        m_selection = QRect();
        hideBars();
    }
    resetSelectionText();
    m_state = DragMode::Selecting;
    m_pressPos = p;
    // A QRect of zero width and height is null, so until the first move the overlay still counts
    // as having no selection. A plain click can therefore take the hovered rectangle on release.
    m_selection = QRect(p.x(), p.y(), 0, 0);
    hideBars();
    update();
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_cursorPos = p;
    const bool entered = !m_mouseInside;
    m_mouseInside = true;
    cacheVirtualBackdrop();

    if (m_draggingRadius && !m_selection.isNull()) {
        // The radius is a percentage of the shorter side. On a 200x100 selection a pointer 30
        // pixels right of the left edge gives 30; beyond half the side the offset stops at 50. The
        // lower limit of 2 applies even at the very edge.
        const int side = std::min(m_selection.width(), m_selection.height());
        const int offset = std::max(0, std::min(side / 2, p.x() - m_selection.left()));
        m_beautify.radiusPercent = std::clamp(offset * 100 / std::max(side, 1), 2, 50);
        update();
        return;
    }
    if (m_state == DragMode::MovingObject && !m_selection.isNull()) {
        m_objects.dragTo(p - m_selection.topLeft());
        update();
        return;
    }

    if (m_state == DragMode::PressedInside
        && std::abs(p.x() - m_pressPos.x()) + std::abs(p.y() - m_pressPos.y()) >= QApplication::startDragDistance()) {
        // No return here: the switch below sees the new state, so the event that crosses the
        // threshold already moves the selection.
        m_state = DragMode::Moving;
        hideBars();
    }

    switch (m_state) {
    case DragMode::Selecting:
        // The pointer is held in the overlay first and the rectangle snapped afterwards, so
        // snapping works on a corner that is within the bounds.
        m_selection = applyEdgeSnap(spannedRect(m_pressPos, heldInOverlay(p)));
        update();
        return;
    case DragMode::SelectingText:
        dragSelectionText(p);
        return;
    case DragMode::Drawing:
        if (m_drawing) {
            if (Tool* tool = m_tools.value(m_activeTool))
                paintStrokeStep([&](QPainter& painter) { tool->drawMove(p - m_selection.topLeft(), painter); });
            update();
            return;
        }
        break;
    case DragMode::Moving:
        // The position is the press rectangle plus the total travel, not a sum of small steps.
        // After being stopped at an edge, the selection picks up the pointer again at the same
        // grip point.
        moveSelectionTo(keptInBounds(m_pressSelection.translated(p - m_dragStartPos)));
        update();
        return;
    case DragMode::Resizing: {
        m_selection = applyEdgeSnap(resizedSelection(m_activeHandle, heldInOverlay(p)));
        m_selectionSource = QPixmap();
        if (!m_committedLayer.isNull()) {
            // The layer has the selection's size, so a different size drops the annotations, while
            // an equal size just replays the strokes. The device independent size is compared
            // because raw pixels also depend on the display scale.
            if (m_committedLayer.deviceIndependentSize().toSize() != m_selection.size())
                discardAnnotations(m_pressSelection);
            else
                rebuildCommittedLayer();
        }
        update();
        return;
    }
    default:
        break;
    }

    // Kept for the comparison at the end, which decides between a full repaint and the small one
    // around the pointer.
    const QRect hoverBefore = m_hover.rect();
    const qsizetype chainBefore = m_hover.chain().size();
    if (m_selection.isNull()) {
        m_hover.rebuild(p, p == m_hover.lastPos());
        setCursor(Qt::CrossCursor);
    } else {
        // A selection replaces the hover highlight. The cursor then follows nearly the same
        // priority as a press, so it shows what a click would do.
        m_hover.clear();
        const Handle handle = hitTestHandle(p);
        if (m_regionPicker && hitTestRecordingAction(p) != RecordingAction::None)
            setCursor(Qt::PointingHandCursor);
        else if (handle != Handle::NoHandle)
            setCursor(cursorForHandle(handle));
        else if (m_selection.contains(p) && hoverSelectionText(p)) {
            // over the selection's text layer: the cursor is chosen there
        } else if (m_selection.contains(p))
            setCursor(m_regionPicker ? Qt::SizeAllCursor : (m_toolArmed ? Qt::ArrowCursor : Qt::SizeAllCursor));
        else
            setCursor(Qt::CrossCursor);
    }
    // The pointer moved over a scene that stayed as it was: only the
    // magnifier follows it.
    if (entered || m_hover.rect() != hoverBefore || m_hover.chain().size() != chainBefore)
        update();
    else
        updatePointerArea();
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_draggingRadius) {
        m_draggingRadius = false;
        setCursor(Qt::CrossCursor);
        update();
        return;
    }
    if (m_state == DragMode::MovingObject) {
        m_state = DragMode::Idle;
        setCursor(Qt::ArrowCursor);
        // An undo snapshot is pushed only when endDrag reports true, after the state is back to
        // Idle.
        if (m_objects.endDrag())
            pushObjectsSnapshot();
        update();
        return;
    }
    // The selection's text belongs to the old rectangle, so it is reset before the new one is
    // settled. A text drag is left out, as it doesn't change the rectangle.
    if (m_state == DragMode::Moving || m_state == DragMode::Resizing || m_state == DragMode::Selecting)
        resetSelectionText();
    switch (m_state) {
    case DragMode::SelectingText:
        endSelectionText();
        break;
    case DragMode::Selecting:
        m_state = DragMode::Idle;
        // Too thin in either direction counts as a click. An untouched press gives right - left =
        // -1, and a 2 pixel wide drag gives 1; both take the hovered rectangle. With nothing
        // hovered the selection is dropped.
        if (m_selection.right() - m_selection.left() <= 1 || m_selection.bottom() - m_selection.top() <= 1) {
            if (!m_hover.rect().isNull()) {
                m_selection = m_hover.rect();
            } else {
                m_selection = QRect();
                hideBars();
                update();
                break;
            }
        }
        m_selectionSource = QPixmap();
        if (!m_regionPicker)
            positionToolbar();
        qCDebug(txCapture) << "Overlay · selection made ·" << m_selection;
        update();
        break;
    case DragMode::Moving:
    case DragMode::Resizing:
        m_state = DragMode::Idle;
        m_activeHandle = Handle::NoHandle;
        m_selectionSource = QPixmap();
        if (!m_regionPicker)
            positionToolbar();
        update();
        break;
    case DragMode::PressedInside:
        m_state = DragMode::Idle;
        // Same distance test as in mouseMoveEvent. A release that is already too far away without
        // a move in between doesn't confirm; the selection stays and the toolbar is placed again.
        if (std::abs(p.x() - m_pressPos.x()) + std::abs(p.y() - m_pressPos.y()) < QApplication::startDragDistance()) {
            confirmSelection();
        } else {
            if (!m_regionPicker)
                positionToolbar();
            update();
        }
        break;
    case DragMode::Drawing:
        if (m_drawing) {
            // drawEnd still paints into the running stroke, so it has to come before finishStroke.
            if (Tool* tool = m_tools.value(m_activeTool))
                paintStrokeStep([&](QPainter& painter) { tool->drawEnd(p - m_selection.topLeft(), painter); });
            finishStroke();
            update();
        }
        break;
    default:
        m_state = DragMode::Idle;
        break;
    }
    // Undoes the grab taken by beginDragFromExternalPress; drags begun by a press on this widget
    // leave the flag unset.
    if (m_grabbedMouse) {
        m_grabbedMouse = false;
        releaseMouse();
        qCDebug(txUi) << "Overlay · mouse grab released after drag";
    }
}

void CaptureOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    // On a text or callout of the active tool the editor opens; anything else
    // is a press, so inside the selection without a tool it confirms.
    if (event->button() == Qt::LeftButton && !m_selection.isNull()
        && doubleClickObject(event->position().toPoint() - m_selection.topLeft()))
        return;
    // QWidget's default handler calls mousePressEvent, so the second of two quick clicks isn't
    // lost.
    QWidget::mouseDoubleClickEvent(event);
}

void CaptureOverlay::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    // The wheel steps through the nested rectangles only before a selection exists. When the hover
    // chain doesn't take the step, the event goes on to the base class.
    if (m_selection.isNull() && m_mouseInside && m_hover.wheel(dy)) {
        update();
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void CaptureOverlay::leaveEvent(QEvent* event)
{
    // Makes the next move count as an entry, which forces a full repaint.
    m_mouseInside = false;
    update();
    QWidget::leaveEvent(event);
}

void CaptureOverlay::showCheatsheet()
{
    // The dialog is reused while m_cheatsheet is set, and as a child of the overlay it is deleted
    // along with it at the latest.
    if (!m_cheatsheet) {
        // A window of the overlay's (its transient, which the window manager
        // keeps above it, in its layer); the keyboard comes back to the
        // overlay when the sheet closes.
        m_cheatsheet = new CheatsheetDialog(this);
        connect(m_cheatsheet, &QDialog::finished, this, [this] {
            activateWindow();
            setFocus(Qt::OtherFocusReason);
        });
    }
    m_cheatsheet->show();
    m_cheatsheet->raise();
    m_cheatsheet->activateWindow();
    qCInfo(txUi) << "Overlay · cheat sheet shown";
}

// Tests run from most to least specific, and the first match returns. Placed objects see the key
// first, the keys for closing and confirming come next, then the magnifier, and the editing keys
// and tool letters last.
void CaptureOverlay::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad flag is removed because the shortcuts below compare modifiers exactly; with it, a
    // keypad key would not equal NoModifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool selection = !m_selection.isNull();
    const bool shift = mods & Qt::ShiftModifier;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;

    // Moves by 1 pixel, or 10 with Shift. At the edge of the bounds keptInBounds gives back the
    // same rectangle and moveSelectionTo does nothing.
    auto nudge = [&]() {
        const int step = shift ? 10 : 1;
        QPoint d;
        if (key == Qt::Key_Left)
            d.setX(-step);
        else if (key == Qt::Key_Right)
            d.setX(step);
        else if (key == Qt::Key_Up)
            d.setY(-step);
        else
            d.setY(step);
        moveSelectionTo(keptInBounds(m_selection.translated(d)));
        qCDebug(txCapture) << "Overlay · selection moved by a key ·" << m_selection;
    };

    if (keyObjects(event))
        return;
    // The cheat sheet's own key (F1 by default), which it lists: the sheet
    // opens over the overlay, which stays as it is. A key typed with Shift
    // is compared as its key, however the setting writes it.
    const QKeySequence cheatKey = ConfigManager::instance().cheatsheetHotkey();
    if (!cheatKey.isEmpty() &&
        QKeySequence(keylevel::unshifted(QKeyCombination(mods, Qt::Key(key)), event->nativeScanCode())) ==
            keylevel::unshifted(cheatKey)) {
        showCheatsheet();
        return;
    }
    if (key == Qt::Key_Escape) {
        // The first Escape only clears a text highlight; the overlay is cancelled by the next one.
        if (clearSelectionTextHighlight())
            return;
        if (!m_resultSent) {
            m_resultSent = true;
            Q_EMIT cancelled();
            close();
        }
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selection) {
        if (!m_regionPicker) {
            // When picking a region, Enter instead reports the rectangle in desktop coordinates.
            // Without a selection Enter isn't handled here and falls through to the tests below.
            confirmSelection();
        } else if (!m_resultSent) {
            m_resultSent = true;
            Q_EMIT regionPickedForRecording(widgetRectToDesktopGlobal(m_selection), m_pickerOptions.primaryFormat);
            close();
        }
        return;
    }
    // Placed before the region picker's early exit, so colours can be copied there too. While the
    // magnifier is active, plain C copies the colour and never reaches the tool letters.
    if (magnifierActive()) {
        if (key == Qt::Key_C && mods == Qt::NoModifier) {
            const QString text = Magnifier::formatColor(pickColorAt(m_cursorPos), m_magnifier.format());
            if (ClipboardService::instance().setTextHeld(text))
                showHudToast(QStringLiteral("✓  %1").arg(tr("已复制 %1").arg(text)));
            else
                showHudToast(ClipboardService::refusedText());
            return;
        }
        if (key == Qt::Key_Shift) {
            m_magnifier.nextFormat();
            update();
            return;
        }
    }
    // The picker stops here: apart from nudging, none of the saving, undo or tool keys below apply
    // to it.
    if (m_regionPicker) {
        if (arrow && selection) {
            nudge();
            update();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_C && mods == Qt::ShiftModifier && selection) {
        ocrSelection();
        return;
    }
    if (key == Qt::Key_S && mods == Qt::ControlModifier && selection) {
        saveSelection();
        return;
    }
    if (key == Qt::Key_Z && mods == Qt::ControlModifier) {
        undo();
        return;
    }
    if ((key == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        || (key == Qt::Key_Y && mods == Qt::ControlModifier)) {
        redo();
        return;
    }
    if (arrow && selection) {
        nudge();
        positionToolbar();
        update();
        return;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        // The keys 1 to 9 become the zero-based indexes 0 to 8.
        setActiveTool(key - Qt::Key_1);
        return;
    }
    // Reached only by letters that no shortcut above has taken, so with a selection Shift+C has
    // already gone to ocrSelection.
    if (const QString id = toolForLetter(key, ToolSurface::Capture); !id.isEmpty()) {
        setActiveToolById(id);
        return;
    }
    // Wraps from the last tool to the first: with 5 tools, index 4 goes to 0. The test for an
    // empty list also keeps the modulo from dividing by zero.
    if (key == Qt::Key_Tab && !m_tools.isEmpty()) {
        setActiveTool((m_activeTool + 1) % m_tools.size());
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tessary
