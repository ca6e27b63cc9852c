// Capture overlay: its side of the editable objects (capture/overlayobjects):
// the tool presses and drags that reach them, the two inline editors, undo
// and redo over strokes, objects and cleared work, and the toolbar's
// attribute choices reaching tools, editor and objects.
#include "capture/captureoverlay.h"

#include "annotate/tool.h"
#include "capture/floatingtoolbar.h"
#include "core/logging.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace tessary {

namespace {

// The fallback when no tool can supply a colour: a null tool in styleOf(), or no active tool when
// a text editor opens or commits.
const QColor kDefaultObjectColor(0xFF, 0x3B, 0x30);

// The first tool with the id wins. Null means there is none, which the callers test before using
// the result.
Tool* toolById(const QList<Tool*>& tools, const char* id)
{
    for (Tool* t : tools) {
        if (t->id() == QLatin1String(id))
            return t;
    }
    return nullptr;
}

// What a tool gives a new object: its colour, its width (a text's weight, a
// counter's size) and its font size.
OverlayObjects::Style styleOf(const Tool* tool, int defaultFontPx)
{
    // A null tool gets exactly these values back: the default colour, width 3 and the caller's
    // font size.
    OverlayObjects::Style style{kDefaultObjectColor, 3, defaultFontPx};
    if (!tool)
        return style;
    style.color = tool->color();
    style.width = tool->width();
    // QObject::property() gives an invalid variant for a property that was never set, so a tool
    // without fontPx keeps the caller's default.
    const QVariant px = tool->property("fontPx");
    if (px.isValid())
        style.fontPx = px.toInt();
    return style;
}

// Widens a line edit to its text (or its placeholder) within its limits.
void fitToText(QLineEdit* editor)
{
    const QFontMetrics fm(editor->font());
    const QString shown = editor->text().isEmpty() ? editor->placeholderText() : editor->text();
    // The 24 px leave room for frame, padding and cursor. std::clamp needs a minimum no greater
    // than the maximum, which both spawn methods ensure when they set the limits. In a text editor
    // with a minimum of 120, a text 50 px wide asks for 74 and gets 120.
    const int w = std::clamp(fm.horizontalAdvance(shown) + 24, editor->minimumWidth(), editor->maximumWidth());
    editor->resize(w, editor->sizeHint().height());
}

}  // namespace

// ---- presses, drags, double clicks, keys ----

bool CaptureOverlay::pressObjectTool(const QString& toolId, const QPoint& rel)
{
    // An open editor is committed first, so the indexes below are final.
    commitInlineText();
    // The style comes from the active tool. Without one it is the default colour, width 3 and font
    // size 16.
    const OverlayObjects::Press press =
        m_objects.press(toolId, rel, styleOf(m_tools.value(m_activeTool), 16), m_selection.height());
    // False means no object took the press. Of the other outcomes, just a new counter records an
    // undo step here: a new text or callout gets its step when its editor commits, and a drag has
    // only begun.
    switch (press) {
    case OverlayObjects::Press::None: return false;
    case OverlayObjects::Press::Dragging:
        m_state = DragMode::MovingObject;
        setCursor(m_objects.drag() == OverlayObjects::Drag::CalloutTarget ? Qt::CrossCursor : Qt::SizeAllCursor);
        update();
        return true;
    // The index -1 asks for a new text rather than the editing of an existing one.
    case OverlayObjects::Press::NewText: spawnInlineTextEditor(rel, -1); return true;
    case OverlayObjects::Press::NewCounter:
        // A counter needs no editor and is complete at once, so its step is recorded now.
        pushObjectsSnapshot();
        update();
        return true;
    case OverlayObjects::Press::NewCallout:
        spawnCalloutTextEditor(m_objects.activeCallout());  // its commit records the snapshot
        return true;
    }
    return false;
}

// Reopens the text or callout under the pointer. The active tool decides which kind is looked for,
// so the text tool does not open a callout, nor the callout tool a text. False means nothing was
// opened.
bool CaptureOverlay::doubleClickObject(const QPoint& rel)
{
    Tool* tool = m_tools.value(m_activeTool);
    if (!tool)
        return false;
    const bool callout = tool->id() == QLatin1String("callout");
    if (!callout && tool->id() != QLatin1String("text"))
        return false;
    const int i = callout ? m_objects.hitCalloutBox(rel) : m_objects.hitText(rel);
    if (i < 0)
        return false;
    // A drag still under way is called off first, so the editor opens with the state back at Idle
    // and the object not following the pointer.
    if (m_state == DragMode::MovingObject) {
        m_objects.cancelDrag();
        m_state = DragMode::Idle;
        setCursor(Qt::ArrowCursor);
    }
    if (callout) {
        m_objects.setActiveCallout(i);
        spawnCalloutTextEditor(i);
    } else {
        // The text's stored position is passed on, not the point that was clicked, because the
        // commit hands that position back to putText().
        m_objects.setActiveText(i);
        spawnInlineTextEditor(m_objects.texts().at(i).pos, i);
    }
    return true;
}

bool CaptureOverlay::keyObjects(QKeyEvent* event)
{
    // Delete, Backspace and Escape belong to the open editor, so picked objects must not react to
    // them.
    if (m_inlineEditor)
        return false;
    const int key = event->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        // With nothing picked the key is reported as unhandled and no empty undo step is pushed.
        if (!m_objects.removePicked())
            return false;
        pushObjectsSnapshot();
        update();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Dropping a pick changes no object, so unlike a removal it records no step.
        if (!m_objects.unpickOne())
            return false;
        update();
        return true;
    }
    return false;
}

// ---- editors ----

void CaptureOverlay::styleEditor(const QColor& c, bool callout)
{
    if (!m_inlineEditor)
        return;
    // The two sheets differ in padding: a callout's editor has none above and below, as it is
    // placed by the font height inside the callout's box. name() gives the colour as #rrggbb,
    // without its alpha.
    const QString css = callout ? QStringLiteral("QLineEdit{background-color:rgba(255,255,255,40);border:1px dashed "
                                                 "#4FC1FF;color:%1;padding:0px 2px;}")
                                : QStringLiteral("QLineEdit{background-color:rgba(255,255,255,40);border:1px dashed "
                                                 "#4FC1FF;color:%1;padding:2px 4px;}");
    m_inlineEditor->setStyleSheet(css.arg(c.name()));
}

void CaptureOverlay::spawnInlineTextEditor(const QPoint& pos, int index)
{
    // Replacing the pointer while an editor is open would leave the old one on screen with its
    // text unrecorded, so that edit is committed first.
    if (m_inlineEditor)
        commitInlineText();
    // An index outside the list, such as the -1 from pressObjectTool(), means a new text.
    const bool existing = index >= 0 && index < m_objects.texts().size();
    // The first argument is the text being edited, the second the callout. At most one is set at a
    // time, and commitInlineText() relies on this to choose its path.
    m_objects.setEditing(existing ? index : -1, -1);
    m_inlineTextPos = pos;
    // The stored position stays relative to the selection, while the widget needs overlay
    // coordinates. With the selection at (100, 50), a text at (20, 30) puts the editor at (120,
    // 80).
    const QPoint at = m_selection.topLeft() + pos;

    int fontPx = 18;
    int weight = 3;
    QColor color = m_tools.value(m_activeTool) ? m_tools.value(m_activeTool)->color() : kDefaultObjectColor;
    // An existing text opens in its own size, weight and colour. A new one takes size and weight
    // from the text tool, but its colour from whichever tool is active.
    if (existing) {
        const OverlayObjects::TextItem& item = m_objects.texts().at(index);
        fontPx = item.fontPx;
        weight = item.weightStep;
        color = item.color;
    } else if (Tool* text = toolById(m_tools, "text")) {
        const QVariant px = text->property("fontPx");
        fontPx = px.isValid() ? px.toInt() : 18;
        weight = text->width();
    }

    m_inlineEditor = new QLineEdit(this);
    m_inlineEditor->setFont(OverlayObjects::font(fontPx, weight));
    styleEditor(color, false);
    m_inlineEditor->setMinimumWidth(120);
    // Keeps the editor 4 px short of the overlay's right edge, yet never below its minimum width.
    // On an overlay 1920 wide, an editor at x 1850 would have 66 px left and gets 120.
    m_inlineEditor->setMaximumWidth(std::max(120, width() - at.x() - 4));
    m_inlineEditor->setPlaceholderText(tr("输入文字"));
    if (existing)
        m_inlineEditor->setText(m_objects.texts().at(index).text);
    m_inlineEditor->move(at);
    fitToText(m_inlineEditor);
    // The lambdas capture this pointer and not the member. A closed editor lives on until
    // deleteLater() takes effect, and the comparison below keeps a late signal from it from
    // committing its successor.
    QLineEdit* editor = m_inlineEditor;
    connect(editor, &QLineEdit::textChanged, editor, [editor] { fitToText(editor); });
    connect(editor, &QLineEdit::returnPressed, this, [this, editor] {
        if (m_inlineEditor == editor)
            commitInlineText();
    });
    m_inlineEditor->show();
    m_inlineEditor->raise();
    m_inlineEditor->setFocus(Qt::OtherFocusReason);
    if (existing)
        m_inlineEditor->selectAll();
    // Lets eventFilter() see Return, Escape and Ctrl+Z before the line edit handles them.
    m_inlineEditor->installEventFilter(this);
    qCDebug(txCapture) << "Overlay · text editor open · text =" << index;
    update();
}

void CaptureOverlay::spawnCalloutTextEditor(int index)
{
    if (m_inlineEditor)
        commitInlineText();
    // Tested after the commit above, because committing an emptied text removes its callout and
    // shortens the list.
    if (index < 0 || index >= m_objects.callouts().size())
        return;
    m_objects.setEditing(-1, index);
    const OverlayObjects::CalloutItem& item = m_objects.callouts().at(index);
    // Typing writes straight into the callout, so cancelActiveEdit() needs the earlier text to put
    // back. If it was empty, cancelling removes the callout instead.
    m_calloutTextBefore = item.text;

    const QFont font = OverlayObjects::font(item.fontPx, item.weightStep);
    const QFontMetrics fm(font);
    const QRect box = OverlayObjects::calloutBoxRect(item);
    // The text starts 10 px inside the box. A numbered callout leaves a further line height plus 8
    // px: with a font 20 px high that makes 38.
    const int x = item.box.x() + 10 + (item.numbered ? fm.height() + 8 : 0);
    // Centres one line of text on the box. A box from 100 to 139 and a font 20 px high give 119 -
    // 10 = 109.
    const int y = (box.top() + box.bottom()) / 2 - fm.height() / 2;
    const QPoint at = m_selection.topLeft() + QPoint(x, y);

    m_inlineEditor = new QLineEdit(this);
    m_inlineEditor->setFont(font);
    styleEditor(item.color, true);
    m_inlineEditor->setMinimumWidth(80);
    m_inlineEditor->setMaximumWidth(std::max(80, width() - at.x() - 4));
    m_inlineEditor->setPlaceholderText(tr("输入标注文字"));
    // Filled before textChanged is connected below, so loading the old text does not count as
    // typing.
    if (!item.text.isEmpty()) {
        m_inlineEditor->setText(item.text);
        m_inlineEditor->selectAll();
    }
    m_inlineEditor->move(at);
    fitToText(m_inlineEditor);
    QLineEdit* editor = m_inlineEditor;
    connect(editor, &QLineEdit::returnPressed, this, [this, editor] {
        if (m_inlineEditor == editor)
            commitInlineText();
    });
    // Each change goes into the callout at once, so what is painted follows the typing; the undo
    // step waits for the commit. The callout is looked up by index every time, as a kept pointer
    // could outlive a change of the list.
    connect(editor, &QLineEdit::textChanged, this, [this, editor](const QString& text) {
        fitToText(editor);
        if (m_inlineEditor != editor || !isEditingCallout())
            return;
        if (OverlayObjects::CalloutItem* c = m_objects.calloutAt(m_objects.editingCallout()))
            c->text = text;
        update();
    });
    m_inlineEditor->show();
    m_inlineEditor->raise();
    m_inlineEditor->setFocus(Qt::OtherFocusReason);
    m_inlineEditor->installEventFilter(this);
    qCDebug(txCapture) << "Overlay · callout editor open · callout =" << index;
    update();
}

void CaptureOverlay::commitInlineText()
{
    // Makes the call harmless without an editor, so pressObjectTool() can make it unconditionally.
    if (!m_inlineEditor)
        return;
    if (isEditingCallout()) {
        commitCalloutText();
        return;
    }
    const QString t = m_inlineEditor->text().trimmed();
    const int editing = m_objects.editingText();
    // Tells an existing text that was emptied, which is removed with an undo step, from a new one
    // left empty, which vanishes without a step.
    const bool existing = m_objects.textAt(editing) != nullptr;
    if (!t.isEmpty()) {
        // Stands in when there is no text tool. Otherwise the text tool's present colour, width
        // and size are handed to putText(), for a reopened text as well.
        OverlayObjects::Style style{
            m_tools.value(m_activeTool) ? m_tools.value(m_activeTool)->color() : kDefaultObjectColor, 3, 18};
        if (Tool* text = toolById(m_tools, "text"))
            style = styleOf(text, 18);
        m_objects.setActiveText(m_objects.putText(editing, t, m_inlineTextPos, style));
        pushObjectsSnapshot();
    } else if (existing) {
        m_objects.removeText(editing);
        m_objects.setActiveText(-1);
        pushObjectsSnapshot();
    }
    // Comes last because it drops the editor and resets the editing indexes, both of which are
    // read above.
    discardInlineText();
    update();
}

void CaptureOverlay::commitCalloutText()
{
    if (!m_inlineEditor)
        return;
    const QString t = m_inlineEditor->text().trimmed();
    int a = m_objects.editingCallout();
    if (OverlayObjects::CalloutItem* item = m_objects.calloutAt(a)) {
        if (!t.isEmpty()) {
            item->text = t;
            // A reopened callout also takes on the tool's present size, weight and colour when it
            // is committed, not just a new one.
            if (Tool* callout = toolById(m_tools, "callout")) {
                const QVariant px = callout->property("fontPx");
                if (px.isValid())
                    item->fontPx = px.toInt();
                item->weightStep = callout->width();
                item->color = callout->color();
            }
        } else {
            // A callout without text is not kept, and -1 then leaves none active. The step below
            // covers this removal as well as a change.
            m_objects.removeCallout(a);
            a = -1;
        }
        m_objects.setActiveCallout(a);
        pushObjectsSnapshot();
    }
    discardInlineText();
    update();
}

// Ends an edit without recording a step; the result tells whether an editor was open. A text needs
// nothing put back, since what was typed stays in the editor until it is committed.
bool CaptureOverlay::cancelActiveEdit()
{
    if (!m_inlineEditor)
        return false;
    const int editing = m_objects.editingCallout();
    if (OverlayObjects::CalloutItem* item = m_objects.calloutAt(editing)) {
        // A callout reading "A" that was typed on to "AB" goes back to "A". One that had no text
        // before the edit is removed.
        if (!m_calloutTextBefore.isEmpty()) {
            item->text = m_calloutTextBefore;
        } else {
            m_objects.removeCallout(editing);
            m_objects.setActiveCallout(-1);
        }
    }
    discardInlineText();
    update();
    return true;
}

void CaptureOverlay::discardInlineText()
{
    if (!m_inlineEditor)
        return;
    QLineEdit* editor = m_inlineEditor;
    editor->removeEventFilter(this);
    m_inlineEditor = nullptr;  // before hiding: losing focus must not re-enter
    m_objects.setEditing(-1, -1);
    editor->hide();
    // This can run inside the editor's own returnPressed signal or key event, so the object must
    // survive until control is back in the event loop.
    editor->deleteLater();
    update();
    // Brings the keyboard back to the overlay, whose own shortcuts would otherwise get no keys.
    setFocus(Qt::OtherFocusReason);
}

bool CaptureOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (m_inlineEditor && watched == m_inlineEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A line edit passes Return on to its parent after announcing it,
        // where it would confirm the whole capture: it ends the edit here.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commitInlineText();
            return true;
        }
        // Consumed here, so Escape ends just the edit and does not travel on to the overlay.
        if (key->key() == Qt::Key_Escape) {
            cancelActiveEdit();
            return true;
        }
        // In an empty editor Ctrl+Z calls off the edit. Once there is text, the key falls through
        // to the line edit's own undo. Ctrl+Shift+Z is left out of this.
        if (key->key() == Qt::Key_Z && (key->modifiers() & Qt::ControlModifier)
            && !(key->modifiers() & Qt::ShiftModifier) && m_inlineEditor->text().isEmpty()) {
            cancelActiveEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- undo ----

void CaptureOverlay::pushObjectsSnapshot()
{
    // The selection's corner goes into the snapshot. undo() and redo() pass restoreFrom() the
    // corner as it is then, since the selection may have moved in between.
    m_commands.push(m_objects.snapshot(m_selection.topLeft()));
    logObjects("step");
}

// What the objects are after a step, an undo or a redo: the sign an
// end-to-end script waits on before its next key.
void CaptureOverlay::logObjects(const char* what) const
{
    qCDebug(txCapture).nospace() << "Overlay · " << what << " · texts = " << m_objects.texts().size()
                                 << " · counters = " << m_objects.counters().size()
                                 << " · callouts = " << m_objects.callouts().size();
}

void CaptureOverlay::clearObjects()
{
    // The editor goes first and without a commit, so that no edit is left pointing at an index in
    // the emptied lists.
    discardInlineText();
    m_objects.clear();
}

void CaptureOverlay::undo()
{
    // A blank editor is closed and that is the whole undo. One with text is committed first, which
    // records a step, and the undo below then takes that step back.
    if (m_inlineEditor) {
        if (m_inlineEditor->text().trimmed().isEmpty()) {
            cancelActiveEdit();
            return;
        }
        commitInlineText();
    }
    // Nothing left to undo here: the work a new selection cleared comes back.
    if (!m_commands.canUndo() && restoreDiscardedWork())
        return;
    m_commands.undo();
    // Reads the objects from the command stack, so the stack has to step back before this.
    m_objects.restoreFrom(m_commands, m_selection.topLeft());
    logObjects("undo");
    update();
}

bool CaptureOverlay::restoreDiscardedWork()
{
    // Refused during a drag, which would otherwise go on with a different selection under it.
    if (m_discarded.isEmpty() || m_state != DragMode::Idle)
        return false;
    // The work discarded last comes back first and leaves the list, so repeated undos walk back
    // through earlier selections.
    DiscardedWork work = m_discarded.takeLast();
    hideBars();
    resetSelectionText();
    discardInlineText();
    m_selection = work.selection;
    // These pictures belong to the selection being replaced. paintEvent() skips a null stroke
    // layer.
    m_selectionSource = QPixmap();
    m_strokeLayer = QPixmap();
    m_drawing = false;
    m_droppedLayer = work.droppedLayer;
    m_objects = work.objects;
    m_objects.unpick();
    // Replayed onto the selection it was drawn on.
    m_commands.restore(std::move(work.commands), work.applied);
    // Called after the list and the stack have both changed, since the button's state depends on
    // both.
    updateUndoButton();
    // The region picker has its painted button row in place of the toolbar.
    if (!m_regionPicker)
        positionToolbar();
    showHudToast(tr("已找回之前的选区和标注"));
    qCInfo(txCapture) << "Overlay · work of an earlier selection restored · selection =" << m_selection
                      << "· steps =" << m_commands.commands().size();
    update();
    return true;
}

void CaptureOverlay::updateUndoButton()
{
    // With no step left the button stays enabled as long as discarded work waits, because undo()
    // then brings that back.
    if (m_toolbar)
        m_toolbar->setUndoEnabled(m_commands.canUndo() || !m_discarded.isEmpty());
}

void CaptureOverlay::redo()
{
    // What was typed becomes a step of its own instead of staying open over objects that redo is
    // about to replace.
    if (m_inlineEditor)
        commitInlineText();
    m_commands.redo();
    m_objects.restoreFrom(m_commands, m_selection.topLeft());
    logObjects("redo");
    update();
}

// ---- toolbar choices ----

void CaptureOverlay::setToolColor(const QColor& c)
{
    // Every tool gets the colour, so it stays the same when the user switches tools.
    for (Tool* t : m_tools)
        t->setColor(c);
    if (m_inlineEditor)
        styleEditor(c, false);
    // The flag is true when no editor is open. During an edit, the commit that keeps the text
    // pushes the snapshot.
    m_objects.setPickedColor(c, !m_inlineEditor);
    update();
}

void CaptureOverlay::setToolThickness(int w)
{
    for (Tool* t : m_tools)
        t->setWidth(w);
    if (m_inlineEditor) {
        QFont f = m_inlineEditor->font();
        f.setWeight(toolFontWeight(w));
        m_inlineEditor->setFont(f);
        // A heavier font makes the same text wider, so the editor has to be fitted again.
        fitToText(m_inlineEditor);
    }
    m_objects.setPickedWeight(w, !m_inlineEditor);
    update();
}

void CaptureOverlay::setToolFontSize(int px)
{
    for (Tool* t : m_tools) {
        // The property set here is what styleOf() and the editors read back for new and committed
        // texts.
        if (t->id() == QLatin1String("text") || t->id() == QLatin1String("callout"))
            t->setProperty("fontPx", px);
    }
    if (m_inlineEditor) {
        QFont f = m_inlineEditor->font();
        // QFont accepts no pixel size of zero or less.
        f.setPixelSize(std::max(1, px));
        m_inlineEditor->setFont(f);
        fitToText(m_inlineEditor);
    }
    m_objects.setPickedFontPx(px, !m_inlineEditor);
    update();
}

}  // namespace tessary
