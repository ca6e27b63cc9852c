// Capture overlay: the editable text, counter and callout objects, their two
// inline editors, the objects' undo snapshots and the toolbar's attribute
// choices reaching tools, editor and objects.
#include "capture/captureoverlay.h"

#include "annotate/callouttool.h"
#include "annotate/tool.h"
#include "capture/floatingtoolbar.h"
#include "core/logging.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace tessary {

namespace {

const QColor kObjectMarkColor(0x4F, 0xC1, 0xFF);

QFont objectFont(int fontPx, int weightStep)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(std::max(1, fontPx));
    font.setWeight(toolFontWeight(weightStep));
    return font;
}

int counterDiameter(int sizeStep)
{
    return 8 * std::max(0, sizeStep) + 22;
}

QRect counterSquare(const CaptureOverlay::CounterItem& c)
{
    const int d = counterDiameter(c.sizeStep);
    return QRect(c.center.x() - d / 2, c.center.y() - d / 2, d, d);
}

void drawMark(QPainter& painter, const QRect& r)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kObjectMarkColor, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.restore();
}

Tool* toolById(const QList<Tool*>& tools, const char* id)
{
    for (Tool* t : tools) {
        if (t->id() == QLatin1String(id))
            return t;
    }
    return nullptr;
}

// Widens a line edit to its text (or its placeholder) within its limits.
void fitToText(QLineEdit* editor)
{
    const QFontMetrics fm(editor->font());
    const QString shown = editor->text().isEmpty() ? editor->placeholderText() : editor->text();
    const int w = std::clamp(fm.horizontalAdvance(shown) + 24, editor->minimumWidth(), editor->maximumWidth());
    editor->resize(w, editor->sizeHint().height());
}

}  // namespace

// ---- geometry and hit tests ----

QRect CaptureOverlay::textItemRect(const TextItem& item) const
{
    const QFontMetrics fm(objectFont(item.fontPx, item.weightStep));
    const QRect br = fm.boundingRect(item.text);
    return QRect(item.pos, br.size()).adjusted(-2, -2, 2, 2);
}

QRect CaptureOverlay::calloutBoxRect(const CalloutItem& item) const
{
    const QFontMetrics fm(objectFont(item.fontPx, item.weightStep));
    const QString measured = item.text.isEmpty() ? QStringLiteral("标注") : item.text;
    const int w = std::max(40, fm.horizontalAdvance(measured) + (item.numbered ? fm.height() + 28 : 20));
    const int h = std::max(28, fm.height() + 12);
    return QRect(item.box, QSize(w, h));
}

int CaptureOverlay::hitTestTextItem(const QPoint& p) const
{
    for (int i = int(m_textItems.size()) - 1; i >= 0; --i) {
        if (textItemRect(m_textItems.at(i)).contains(p))
            return i;
    }
    return -1;
}

int CaptureOverlay::hitTestCounterItem(const QPoint& p) const
{
    for (int i = int(m_counterItems.size()) - 1; i >= 0; --i) {
        if (counterSquare(m_counterItems.at(i)).contains(p))
            return i;
    }
    return -1;
}

int CaptureOverlay::hitTestCalloutTarget(const QPoint& p) const
{
    for (int i = int(m_calloutItems.size()) - 1; i >= 0; --i) {
        const QPoint t = m_calloutItems.at(i).target;
        if (QRect(QPoint(t.x() - 7, t.y() - 7), QPoint(t.x() + 6, t.y() + 6)).contains(p))
            return i;
    }
    return -1;
}

int CaptureOverlay::hitTestCalloutBox(const QPoint& p) const
{
    for (int i = int(m_calloutItems.size()) - 1; i >= 0; --i) {
        if (calloutBoxRect(m_calloutItems.at(i)).contains(p))
            return i;
    }
    return -1;
}

// ---- painting ----

void CaptureOverlay::paintTextItems(QPainter& painter, int activeIndex) const
{
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < m_textItems.size(); ++i) {
        if (i == m_editingTextIndex)
            continue;  // the editor shows it
        const TextItem& item = m_textItems.at(i);
        if (!item.text.isEmpty()) {
            const QFont font = objectFont(item.fontPx, item.weightStep);
            painter.setFont(font);
            painter.setPen(item.color);
            painter.drawText(QPoint(item.pos.x(), item.pos.y() + QFontMetrics(font).ascent()), item.text);
        }
        if (i == activeIndex)
            drawMark(painter, textItemRect(item));
    }
}

void CaptureOverlay::paintCounterItems(QPainter& painter, int activeIndex) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < m_counterItems.size(); ++i) {
        const CounterItem& item = m_counterItems.at(i);
        const QRect sq = counterSquare(item);
        const int d = sq.width();
        const int outline = d <= 40 ? 2 : (d / 2) / 7;
        painter.setPen(QPen(Qt::white, outline, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(item.color);
        painter.drawEllipse(sq);
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(7 * d / 12);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(sq, Qt::AlignCenter, QString::number(i + 1));
        if (i == activeIndex)
            drawMark(painter, sq.adjusted(-2, -2, 2, 2));
    }
}

void CaptureOverlay::paintCalloutItems(QPainter& painter, int activeIndex) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < m_calloutItems.size(); ++i) {
        const CalloutItem& item = m_calloutItems.at(i);
        const bool editing = m_editingCallout && i == m_editingCalloutIndex;
        CalloutTool::renderCallout(painter, item.box, item.target, editing ? QString() : item.text, item.numbered,
                                   i + 1, item.fontPx, item.weightStep, item.color,
                                   editing ? item.text : QString());
        if (i == activeIndex) {
            drawMark(painter, calloutBoxRect(item).adjusted(-2, -2, 2, 2));
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(kObjectMarkColor);
            const QPoint t = item.target;
            painter.drawEllipse(QRect(QPoint(t.x() - 4, t.y() - 4), QPoint(t.x() + 3, t.y() + 3)));
            painter.restore();
        }
    }
}

void CaptureOverlay::paintObjects(QPainter& painter, bool marks) const
{
    if (!m_textItems.isEmpty()) {
        painter.save();
        paintTextItems(painter, marks ? m_activeTextItem : -1);
        painter.restore();
    }
    if (!m_counterItems.isEmpty()) {
        painter.save();
        paintCounterItems(painter, marks ? m_activeCounter : -1);
        painter.restore();
    }
    if (!m_calloutItems.isEmpty()) {
        painter.save();
        paintCalloutItems(painter, marks ? m_activeCallout : -1);
        painter.restore();
    }
}

// ---- presses, drags, double clicks, keys ----

bool CaptureOverlay::pressObjectTool(const QString& toolId, const QPoint& rel)
{
    Tool* tool = m_tools.value(m_activeTool);
    if (toolId == QLatin1String("text")) {
        // An open editor is committed first, so the indexes below are final.
        if (m_inlineEditor)
            commitInlineText();
        const int i = hitTestTextItem(rel);
        if (i < 0) {
            m_activeTextItem = -1;
            spawnInlineTextEditor(rel, -1);
            return true;
        }
        m_activeTextItem = i;
        m_state = DragMode::MovingText;
        m_objectPressPos = rel;
        m_textItemOrigin = m_textItems.at(i).pos;
        setCursor(Qt::SizeAllCursor);
        update();
        return true;
    }
    if (toolId == QLatin1String("counter")) {
        if (m_inlineEditor)
            commitInlineText();
        const int j = hitTestCounterItem(rel);
        if (j < 0) {
            CounterItem c;
            c.center = rel;
            c.sizeStep = tool ? tool->width() : 3;
            c.color = tool ? tool->color() : QColor(0xFF, 0x3B, 0x30);
            m_counterItems.append(c);
            m_activeTextItem = -1;
            m_activeCounter = int(m_counterItems.size()) - 1;
            pushObjectsSnapshot();
            update();
            return true;
        }
        m_activeCounter = j;
        m_activeTextItem = -1;
        m_state = DragMode::MovingCounter;
        m_counterPressPos = rel;
        m_counterOrigin = m_counterItems.at(j).center;
        setCursor(Qt::SizeAllCursor);
        update();
        return true;
    }
    if (toolId == QLatin1String("callout")) {
        commitInlineText();
        int hit = hitTestCalloutTarget(rel);
        bool target = hit >= 0;
        if (!target)
            hit = hitTestCalloutBox(rel);
        if (hit >= 0) {
            m_activeCallout = hit;
            m_activeTextItem = m_activeCounter = -1;
            m_state = target ? DragMode::MovingCalloutTarget : DragMode::MovingCallout;
            m_calloutPressPos = rel;
            m_calloutBoxOrigin = m_calloutItems.at(hit).box;
            m_calloutTargetOrigin = m_calloutItems.at(hit).target;
            setCursor(target ? Qt::CrossCursor : Qt::SizeAllCursor);
            update();
            return true;
        }
        CalloutItem c;
        c.box = rel;
        c.target = QPoint(std::max(4, rel.x() - 36), std::min(rel.y() + 92, m_selection.height() - 4));
        c.numbered = true;
        const QVariant px = tool ? tool->property("fontPx") : QVariant();
        c.fontPx = px.isValid() ? px.toInt() : 16;
        c.weightStep = tool ? tool->width() : 3;
        c.color = tool ? tool->color() : QColor(0xFF, 0x3B, 0x30);
        m_calloutItems.append(c);
        m_activeTextItem = m_activeCounter = -1;
        m_activeCallout = int(m_calloutItems.size()) - 1;
        spawnCalloutTextEditor(m_activeCallout);  // its commit records the snapshot
        return true;
    }
    return false;
}

bool CaptureOverlay::doubleClickObject(const QPoint& rel)
{
    Tool* tool = m_tools.value(m_activeTool);
    if (!tool)
        return false;
    if (tool->id() == QLatin1String("callout")) {
        const int i = hitTestCalloutBox(rel);
        if (i < 0)
            return false;
        if (m_state == DragMode::MovingCallout || m_state == DragMode::MovingCalloutTarget) {
            m_state = DragMode::Idle;
            setCursor(Qt::ArrowCursor);
        }
        m_activeCallout = i;
        spawnCalloutTextEditor(i);
        return true;
    }
    if (tool->id() == QLatin1String("text")) {
        const int i = hitTestTextItem(rel);
        if (i < 0)
            return false;
        if (m_state == DragMode::MovingText) {
            m_state = DragMode::Idle;
            setCursor(Qt::ArrowCursor);
        }
        m_activeTextItem = i;
        spawnInlineTextEditor(m_textItems.at(i).pos, i);
        return true;
    }
    return false;
}

bool CaptureOverlay::moveObjectDrag(const QPoint& rel)
{
    switch (m_state) {
    case DragMode::MovingText:
        if (m_activeTextItem >= 0 && m_activeTextItem < m_textItems.size())
            m_textItems[m_activeTextItem].pos = m_textItemOrigin + (rel - m_objectPressPos);
        break;
    case DragMode::MovingCounter:
        if (m_activeCounter >= 0 && m_activeCounter < m_counterItems.size())
            m_counterItems[m_activeCounter].center = m_counterOrigin + (rel - m_counterPressPos);
        break;
    case DragMode::MovingCallout:
        if (m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size()) {
            const QPoint d = rel - m_calloutPressPos;
            m_calloutItems[m_activeCallout].box = m_calloutBoxOrigin + d;
            m_calloutItems[m_activeCallout].target = m_calloutTargetOrigin + d;
        }
        break;
    case DragMode::MovingCalloutTarget:
        if (m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size())
            m_calloutItems[m_activeCallout].target = m_calloutTargetOrigin + (rel - m_calloutPressPos);
        break;
    default:
        return false;
    }
    update();
    return true;
}

bool CaptureOverlay::releaseObjectDrag()
{
    bool moved = false;
    switch (m_state) {
    case DragMode::MovingText:
        moved = m_activeTextItem >= 0 && m_activeTextItem < m_textItems.size()
                && m_textItems.at(m_activeTextItem).pos != m_textItemOrigin;
        break;
    case DragMode::MovingCounter:
        moved = m_activeCounter >= 0 && m_activeCounter < m_counterItems.size()
                && m_counterItems.at(m_activeCounter).center != m_counterOrigin;
        break;
    case DragMode::MovingCallout:
    case DragMode::MovingCalloutTarget:
        moved = m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size()
                && (m_calloutItems.at(m_activeCallout).box != m_calloutBoxOrigin
                    || m_calloutItems.at(m_activeCallout).target != m_calloutTargetOrigin);
        break;
    default:
        return false;
    }
    m_state = DragMode::Idle;
    setCursor(Qt::ArrowCursor);
    if (moved)
        pushObjectsSnapshot();
    update();
    return true;
}

bool CaptureOverlay::keyObjects(QKeyEvent* event)
{
    if (m_inlineEditor)
        return false;
    const int key = event->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (m_activeTextItem >= 0 && m_activeTextItem < m_textItems.size()) {
            m_textItems.removeAt(m_activeTextItem);
            m_activeTextItem = -1;
        } else if (m_activeCounter >= 0 && m_activeCounter < m_counterItems.size()) {
            m_counterItems.removeAt(m_activeCounter);
            m_activeCounter = -1;
        } else if (m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size()) {
            m_calloutItems.removeAt(m_activeCallout);
            m_activeCallout = -1;
        } else {
            return false;
        }
        pushObjectsSnapshot();
        update();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (m_activeTextItem >= 0 && m_activeTextItem < m_textItems.size())
            m_activeTextItem = -1;
        else if (m_activeCounter >= 0 && m_activeCounter < m_counterItems.size())
            m_activeCounter = -1;
        else if (m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size())
            m_activeCallout = -1;
        else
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
    const QString css = callout ? QStringLiteral("QLineEdit{background-color:rgba(255,255,255,40);border:1px dashed "
                                                 "#4FC1FF;color:%1;padding:0px 2px;}")
                                : QStringLiteral("QLineEdit{background-color:rgba(255,255,255,40);border:1px dashed "
                                                 "#4FC1FF;color:%1;padding:2px 4px;}");
    m_inlineEditor->setStyleSheet(css.arg(c.name()));
}

void CaptureOverlay::spawnInlineTextEditor(const QPoint& pos, int index)
{
    if (m_inlineEditor)
        commitInlineText();
    const bool existing = index >= 0 && index < m_textItems.size();
    m_editingTextIndex = existing ? index : -1;
    m_inlineTextPos = pos;
    const QPoint at = m_selection.topLeft() + pos;

    int fontPx = 18;
    int weight = 3;
    QColor color = m_tools.value(m_activeTool) ? m_tools.value(m_activeTool)->color() : QColor(0xFF, 0x3B, 0x30);
    if (existing) {
        const TextItem& item = m_textItems.at(index);
        fontPx = item.fontPx;
        weight = item.weightStep;
        color = item.color;
    } else if (Tool* text = toolById(m_tools, "text")) {
        const QVariant px = text->property("fontPx");
        fontPx = px.isValid() ? px.toInt() : 18;
        weight = text->width();
    }

    m_inlineEditor = new QLineEdit(this);
    m_inlineEditor->setFont(objectFont(fontPx, weight));
    styleEditor(color, false);
    m_inlineEditor->setMinimumWidth(120);
    m_inlineEditor->setMaximumWidth(std::max(120, width() - at.x() - 4));
    m_inlineEditor->setPlaceholderText(tr("输入文字"));
    if (existing)
        m_inlineEditor->setText(m_textItems.at(index).text);
    m_inlineEditor->move(at);
    fitToText(m_inlineEditor);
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
    m_inlineEditor->installEventFilter(this);
    update();
}

void CaptureOverlay::spawnCalloutTextEditor(int index)
{
    if (m_inlineEditor)
        commitInlineText();
    if (index < 0 || index >= m_calloutItems.size())
        return;
    m_editingCallout = true;
    m_editingCalloutIndex = index;
    const CalloutItem& item = m_calloutItems.at(index);
    m_calloutTextBefore = item.text;

    const QFont font = objectFont(item.fontPx, item.weightStep);
    const QFontMetrics fm(font);
    const QRect box = calloutBoxRect(item);
    const int x = item.box.x() + 10 + (item.numbered ? fm.height() + 8 : 0);
    const int y = (box.top() + box.bottom()) / 2 - fm.height() / 2;
    const QPoint at = m_selection.topLeft() + QPoint(x, y);

    m_inlineEditor = new QLineEdit(this);
    m_inlineEditor->setFont(font);
    styleEditor(item.color, true);
    m_inlineEditor->setMinimumWidth(80);
    m_inlineEditor->setMaximumWidth(std::max(80, width() - at.x() - 4));
    m_inlineEditor->setPlaceholderText(tr("输入标注文字"));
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
    connect(editor, &QLineEdit::textChanged, this, [this, editor](const QString& text) {
        fitToText(editor);
        if (m_inlineEditor != editor || !m_editingCallout)
            return;
        if (m_editingCalloutIndex >= 0 && m_editingCalloutIndex < m_calloutItems.size())
            m_calloutItems[m_editingCalloutIndex].text = text;
        update();
    });
    m_inlineEditor->show();
    m_inlineEditor->raise();
    m_inlineEditor->setFocus(Qt::OtherFocusReason);
    m_inlineEditor->installEventFilter(this);
    update();
}

void CaptureOverlay::commitInlineText()
{
    if (!m_inlineEditor)
        return;
    if (m_editingCallout) {
        commitCalloutText();
        return;
    }
    const QString t = m_inlineEditor->text().trimmed();
    const bool existing = m_editingTextIndex >= 0 && m_editingTextIndex < m_textItems.size();
    if (!t.isEmpty()) {
        int fontPx = 18;
        int weight = 3;
        QColor color = m_tools.value(m_activeTool) ? m_tools.value(m_activeTool)->color() : QColor(0xFF, 0x3B, 0x30);
        if (Tool* text = toolById(m_tools, "text")) {
            const QVariant px = text->property("fontPx");
            fontPx = px.isValid() ? px.toInt() : 18;
            weight = text->width();
            color = text->color();
        }
        int index = m_editingTextIndex;
        if (!existing) {
            m_textItems.append(TextItem{m_inlineTextPos, t, fontPx, weight, color});
            index = int(m_textItems.size()) - 1;
        } else {
            TextItem& item = m_textItems[index];
            item.text = t;
            item.fontPx = fontPx;
            item.weightStep = weight;
            item.color = color;
        }
        m_activeTextItem = index;
        pushObjectsSnapshot();
    } else if (existing) {
        m_textItems.removeAt(m_editingTextIndex);
        m_activeTextItem = -1;
        pushObjectsSnapshot();
    }
    discardInlineText();
    update();
}

void CaptureOverlay::commitCalloutText()
{
    if (!m_inlineEditor)
        return;
    const QString t = m_inlineEditor->text().trimmed();
    int a = m_editingCalloutIndex;
    if (a >= 0 && a < m_calloutItems.size()) {
        if (!t.isEmpty()) {
            CalloutItem& item = m_calloutItems[a];
            item.text = t;
            if (Tool* callout = toolById(m_tools, "callout")) {
                const QVariant px = callout->property("fontPx");
                if (px.isValid())
                    item.fontPx = px.toInt();
                item.weightStep = callout->width();
                item.color = callout->color();
            }
        } else {
            m_calloutItems.removeAt(a);
            a = -1;
        }
        m_activeCallout = a;
        pushObjectsSnapshot();
    }
    discardInlineText();
    update();
}

bool CaptureOverlay::cancelActiveEdit()
{
    if (!m_inlineEditor)
        return false;
    if (m_editingCallout && m_editingCalloutIndex >= 0 && m_editingCalloutIndex < m_calloutItems.size()) {
        if (!m_calloutTextBefore.isEmpty()) {
            m_calloutItems[m_editingCalloutIndex].text = m_calloutTextBefore;
        } else {
            m_calloutItems.removeAt(m_editingCalloutIndex);
            m_activeCallout = -1;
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
    m_editingCallout = false;
    m_editingTextIndex = -1;
    m_editingCalloutIndex = -1;
    editor->hide();
    editor->deleteLater();
    update();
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
        if (key->key() == Qt::Key_Escape) {
            cancelActiveEdit();
            return true;
        }
        if (key->key() == Qt::Key_Z && (key->modifiers() & Qt::ControlModifier)
            && !(key->modifiers() & Qt::ShiftModifier) && m_inlineEditor->text().isEmpty()) {
            cancelActiveEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- undo snapshots ----

void CaptureOverlay::pushObjectsSnapshot()
{
    auto snapshot = std::make_shared<ObjectsCommand>();
    snapshot->texts = m_textItems;
    snapshot->counters = m_counterItems;
    snapshot->callouts = m_calloutItems;
    snapshot->anchor = m_selection.topLeft();
    m_commands.push(snapshot);
}

void CaptureOverlay::restoreObjectsFromStack()
{
    std::shared_ptr<ObjectsCommand> found;
    const auto& commands = m_commands.commands();
    for (int i = m_commands.appliedCount() - 1; i >= 0 && !found; --i)
        found = std::dynamic_pointer_cast<ObjectsCommand>(commands.at(i));
    if (!found)
        found = m_objectsBase;
    if (found) {
        m_textItems = found->texts;
        m_counterItems = found->counters;
        m_calloutItems = found->callouts;
        // Back over the pixels they were placed on, wherever the selection is now.
        shiftObjects(found->anchor - m_selection.topLeft());
    } else {
        m_textItems.clear();
        m_counterItems.clear();
        m_calloutItems.clear();
    }
    m_activeTextItem = m_activeCounter = m_activeCallout = -1;
}

void CaptureOverlay::shiftObjects(const QPoint& delta)
{
    if (delta.isNull())
        return;
    for (TextItem& t : m_textItems)
        t.pos += delta;
    for (CounterItem& c : m_counterItems)
        c.center += delta;
    for (CalloutItem& c : m_calloutItems) {
        c.box += delta;
        c.target += delta;
    }
}

void CaptureOverlay::clearObjects()
{
    discardInlineText();
    m_textItems.clear();
    m_counterItems.clear();
    m_calloutItems.clear();
    m_activeTextItem = m_activeCounter = m_activeCallout = -1;
    m_objectsBase.reset();
}

void CaptureOverlay::undo()
{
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
    restoreObjectsFromStack();
    update();
}

bool CaptureOverlay::restoreDiscardedWork()
{
    if (m_discarded.isEmpty() || m_state != DragMode::Idle)
        return false;
    DiscardedWork work = m_discarded.takeLast();
    hideBars();
    resetSelectionText();
    discardInlineText();
    m_selection = work.selection;
    m_selectionSource = QPixmap();
    m_strokeLayer = QPixmap();
    m_drawing = false;
    m_droppedLayer = work.droppedLayer;
    m_textItems = work.texts;
    m_counterItems = work.counters;
    m_calloutItems = work.callouts;
    m_objectsBase = work.objectsBase;
    m_activeTextItem = m_activeCounter = m_activeCallout = -1;
    // Replayed onto the selection it was drawn on.
    m_commands.restore(std::move(work.commands), work.applied);
    updateUndoButton();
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
    if (m_toolbar)
        m_toolbar->setUndoEnabled(m_commands.canUndo() || !m_discarded.isEmpty());
}

void CaptureOverlay::redo()
{
    if (m_inlineEditor)
        commitInlineText();
    m_commands.redo();
    restoreObjectsFromStack();
    update();
}

// ---- toolbar choices ----

void CaptureOverlay::setToolColor(const QColor& c)
{
    for (Tool* t : m_tools)
        t->setColor(c);
    if (m_inlineEditor)
        styleEditor(c, false);
    else if (m_activeTextItem >= 0 && m_activeTextItem < m_textItems.size())
        m_textItems[m_activeTextItem].color = c;
    if (m_activeCounter >= 0 && m_activeCounter < m_counterItems.size())
        m_counterItems[m_activeCounter].color = c;
    if (m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size())
        m_calloutItems[m_activeCallout].color = c;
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
        fitToText(m_inlineEditor);
    } else if (m_activeTextItem >= 0 && m_activeTextItem < m_textItems.size()) {
        m_textItems[m_activeTextItem].weightStep = w;
    }
    if (m_activeCounter >= 0 && m_activeCounter < m_counterItems.size())
        m_counterItems[m_activeCounter].sizeStep = w;
    if (m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size())
        m_calloutItems[m_activeCallout].weightStep = w;
    update();
}

void CaptureOverlay::setToolFontSize(int px)
{
    for (Tool* t : m_tools) {
        if (t->id() == QLatin1String("text") || t->id() == QLatin1String("callout"))
            t->setProperty("fontPx", px);
    }
    if (m_inlineEditor) {
        QFont f = m_inlineEditor->font();
        f.setPixelSize(std::max(1, px));
        m_inlineEditor->setFont(f);
        fitToText(m_inlineEditor);
    } else if (m_activeTextItem >= 0 && m_activeTextItem < m_textItems.size()) {
        m_textItems[m_activeTextItem].fontPx = px;
    }
    if (m_activeCallout >= 0 && m_activeCallout < m_calloutItems.size())
        m_calloutItems[m_activeCallout].fontPx = px;
    update();
}

}  // namespace tessary
