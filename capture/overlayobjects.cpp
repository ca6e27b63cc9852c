/*
 * Keeps the texts, counters and callouts placed on a capture selection in three lists, with an
 * index into each for the picked item. Positions are relative to the selection's top left corner.
 * A press picks an item or starts a new one, dragTo moves the picked item from where it stood at
 * the press, and endDrag tells whether it really moved. Snapshots copy all three lists, and
 * restoreFrom brings back the one that matches the command stack's applied commands. Hit tests run
 * from the end of a list because painting runs from its start, so the item seen on top is the one
 * that is hit.
 */
#include "capture/overlayobjects.h"

#include "annotate/callouttool.h"
#include "annotate/countertool.h"
#include "annotate/tool.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tessary {

namespace {

const QColor kMarkColor(0x4F, 0xC1, 0xFF);

// Step 0 gives 22 px and step 3 gives 46; negative steps count as 0. The result is even, so
// halving it in counterSquare loses nothing.
int counterDiameter(int sizeStep)
{
    return 8 * std::max(0, sizeStep) + 22;
}

QRect counterSquare(const OverlayObjects::CounterItem& c)
{
    const int d = counterDiameter(c.sizeStep);
    return QRect(c.center.x() - d / 2, c.center.y() - d / 2, d, d);
}

void drawMark(QPainter& painter, const QRect& r)
{
    painter.save();
    // Antialiasing is off to keep the 1 px dashes sharp; the save and restore around it let
    // callers go on painting with their own settings.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kMarkColor, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.restore();
}

// Null for an index outside the list, which covers the -1 of nothing picked. The pointer is good
// only until the list next changes.
template <typename T>
T* itemAt(QList<T>& list, int i)
{
    return i >= 0 && i < list.size() ? &list[i] : nullptr;
}

// The topmost index whose rectangle holds p, -1 for none.
template <typename T, typename Rect>
int hitTopmost(const QList<T>& list, const QPoint& p, Rect rectOf)
{
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        if (rectOf(list.at(i)).contains(p))
            return i;
    }
    return -1;
}

}  // namespace

// ---- geometry and hit tests ----

QFont OverlayObjects::font(int fontPx, int weightStep)
{
    QFont font(QStringLiteral("Segoe UI"));
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, fontPx));
    font.setWeight(toolFontWeight(weightStep));
    return font;
}

QRect OverlayObjects::textRect(const TextItem& item)
{
    const QFontMetrics fm(font(item.fontPx, item.weightStep));
    const QRect br = fm.boundingRect(item.text);
    // Only the size of the measured bounds is used, placed at the item's position, with a 2 px
    // margin that makes thin text easier to hit.
    return QRect(item.pos, br.size()).adjusted(-2, -2, 2, 2);
}

QRect OverlayObjects::calloutBoxRect(const CalloutItem& item)
{
    const QFontMetrics fm(font(item.fontPx, item.weightStep));
    // An empty callout is measured with a placeholder, so its box still has a sensible size to hit
    // and mark.
    const QString measured = item.text.isEmpty() ? QStringLiteral("标注") : item.text;
    // A numbered box gets extra width that grows with the font. With a text 60 px wide and a line
    // height of 20 it is 108 by 32, without the number 80 by 32; 40 by 28 is the least.
    const int w = std::max(40, fm.horizontalAdvance(measured) + (item.numbered ? fm.height() + 28 : 20));
    const int h = std::max(28, fm.height() + 12);
    return QRect(item.box, QSize(w, h));
}

OverlayObjects::TextItem* OverlayObjects::textAt(int i)
{
    return itemAt(m_texts, i);
}

OverlayObjects::CalloutItem* OverlayObjects::calloutAt(int i)
{
    return itemAt(m_callouts, i);
}

int OverlayObjects::hitText(const QPoint& p) const
{
    return hitTopmost(m_texts, p, &textRect);
}

int OverlayObjects::hitCounter(const QPoint& p) const
{
    return hitTopmost(m_counters, p, &counterSquare);
}

int OverlayObjects::hitCalloutTarget(const QPoint& p) const
{
    return hitTopmost(m_callouts, p, [](const CalloutItem& c) {
        const QPoint t = c.target;
        // A 14 px square around the tip, larger than the 8 px handle that paintCallouts draws, so
        // a near miss still grabs it.
        return QRect(QPoint(t.x() - 7, t.y() - 7), QPoint(t.x() + 6, t.y() + 6));
    });
}

int OverlayObjects::hitCalloutBox(const QPoint& p) const
{
    return hitTopmost(m_callouts, p, &calloutBoxRect);
}

void OverlayObjects::setEditing(int text, int callout)
{
    m_editingText = text;
    m_editingCallout = callout;
}

// ---- presses and drags ----

OverlayObjects::Press OverlayObjects::press(const QString& toolId, const QPoint& rel, const Style& style,
                                            int selectionHeight)
{
    m_pressAt = rel;
    if (toolId == QLatin1String("text")) {
        const int i = hitText(rel);
        m_activeText = i;
        // No text is added here: the caller gets NewText and can add the item later through
        // putText.
        if (i < 0)
            return Press::NewText;
        m_drag = Drag::Text;
        m_from = m_texts.at(i).pos;
        return Press::Dragging;
    }
    if (toolId == QLatin1String("counter")) {
        m_activeText = -1;
        const int j = hitCounter(rel);
        if (j < 0) {
            // Unlike a text, a new counter is stored at once and becomes the picked one. No drag
            // starts for it. The style's width serves as its size step.
            m_counters.append({rel, style.width, style.color});
            m_activeCounter = int(m_counters.size()) - 1;
            return Press::NewCounter;
        }
        m_activeCounter = j;
        m_drag = Drag::Counter;
        m_from = m_counters.at(j).center;
        return Press::Dragging;
    }
    if (toolId == QLatin1String("callout")) {
        m_activeText = m_activeCounter = -1;
        // The tips of all callouts are tried before any box, so a tip lying under another
        // callout's box can still be grabbed.
        int hit = hitCalloutTarget(rel);
        const bool target = hit >= 0;
        if (!target)
            hit = hitCalloutBox(rel);
        if (hit >= 0) {
            m_activeCallout = hit;
            m_drag = target ? Drag::CalloutTarget : Drag::Callout;
            // Both points are kept whichever part is dragged, because endDrag compares both.
            m_from = m_callouts.at(hit).box;
            m_targetFrom = m_callouts.at(hit).target;
            return Press::Dragging;
        }
        CalloutItem c;
        c.box = rel;
        // The tip starts 36 px left of the box and 92 px below its top, held 4 px inside the left
        // and bottom edges. A press at 20, 500 in a selection 560 high puts it at 4, 556.
        c.target = QPoint(std::max(4, rel.x() - 36), std::min(rel.y() + 92, selectionHeight - 4));
        c.numbered = true;
        c.fontPx = style.fontPx;
        c.weightStep = style.width;
        c.color = style.color;
        m_callouts.append(c);
        m_activeCallout = int(m_callouts.size()) - 1;
        return Press::NewCallout;
    }
    return Press::None;
}

void OverlayObjects::dragTo(const QPoint& rel)
{
    // The offset is measured from the press, not from the last move, so repeated calls do not add
    // up. An item at 5, 5 pressed at 10, 10 and dragged to 30, 12 lands at 25, 7.
    const QPoint d = rel - m_pressAt;
    switch (m_drag) {
    case Drag::Text:
        if (TextItem* t = textAt(m_activeText))
            t->pos = m_from + d;
        break;
    case Drag::Counter:
        if (CounterItem* c = itemAt(m_counters, m_activeCounter))
            c->center = m_from + d;
        break;
    case Drag::Callout:
        if (CalloutItem* c = calloutAt(m_activeCallout)) {
            c->box = m_from + d;
            c->target = m_targetFrom + d;
        }
        break;
    case Drag::CalloutTarget:
        // Only the tip moves; the box stays where it is.
        if (CalloutItem* c = calloutAt(m_activeCallout))
            c->target = m_targetFrom + d;
        break;
    case Drag::None: break;
    }
}

bool OverlayObjects::endDrag()
{
    // Compares the final place with the start, so a plain click, or a drag that returns to its
    // start, reports false.
    bool moved = false;
    switch (m_drag) {
    case Drag::Text:
        if (const TextItem* t = textAt(m_activeText))
            moved = t->pos != m_from;
        break;
    case Drag::Counter:
        if (const CounterItem* c = itemAt(m_counters, m_activeCounter))
            moved = c->center != m_from;
        break;
    case Drag::Callout:
    case Drag::CalloutTarget:
        if (const CalloutItem* c = calloutAt(m_activeCallout))
            moved = c->box != m_from || c->target != m_targetFrom;
        break;
    case Drag::None: break;
    }
    m_drag = Drag::None;
    return moved;
}

// ---- changes ----

int OverlayObjects::putText(int index, const QString& text, const QPoint& pos, const Style& style)
{
    // An existing item keeps its place and pos is ignored; an index outside the list, such as -1,
    // appends a new item at pos. Callers should go on with the returned index.
    if (TextItem* item = textAt(index)) {
        item->text = text;
        item->fontPx = style.fontPx;
        item->weightStep = style.width;
        item->color = style.color;
        return index;
    }
    m_texts.append(TextItem{pos, text, style.fontPx, style.width, style.color});
    return int(m_texts.size()) - 1;
}

bool OverlayObjects::removePicked()
{
    // One item goes per call, a picked text before a counter and a counter before a callout.
    if (textAt(m_activeText)) {
        m_texts.removeAt(m_activeText);
        m_activeText = -1;
    } else if (itemAt(m_counters, m_activeCounter)) {
        // Counter numbers come from list positions, so removing the second of three makes the
        // third show 2.
        m_counters.removeAt(m_activeCounter);
        m_activeCounter = -1;
    } else if (calloutAt(m_activeCallout)) {
        m_callouts.removeAt(m_activeCallout);
        m_activeCallout = -1;
    } else {
        return false;
    }
    return true;
}

bool OverlayObjects::unpickOne()
{
    // The same precedence as removePicked, so repeated calls let go of one kind at a time.
    if (textAt(m_activeText))
        m_activeText = -1;
    else if (itemAt(m_counters, m_activeCounter))
        m_activeCounter = -1;
    else if (calloutAt(m_activeCallout))
        m_activeCallout = -1;
    else
        return false;
    return true;
}

void OverlayObjects::setPickedColor(const QColor& c, bool text)
{
    // The flag can leave a picked text alone, while a picked counter and callout change either
    // way.
    if (TextItem* t = text ? textAt(m_activeText) : nullptr)
        t->color = c;
    if (CounterItem* n = itemAt(m_counters, m_activeCounter))
        n->color = c;
    if (CalloutItem* k = calloutAt(m_activeCallout))
        k->color = c;
}

void OverlayObjects::setPickedWeight(int w, bool text)
{
    if (TextItem* t = text ? textAt(m_activeText) : nullptr)
        t->weightStep = w;
    // For a counter the same value sets the badge size, not a font weight.
    if (CounterItem* n = itemAt(m_counters, m_activeCounter))
        n->sizeStep = w;
    if (CalloutItem* k = calloutAt(m_activeCallout))
        k->weightStep = w;
}

void OverlayObjects::setPickedFontPx(int px, bool text)
{
    // Counters are left out, since their size comes from the size step alone.
    if (TextItem* t = text ? textAt(m_activeText) : nullptr)
        t->fontPx = px;
    if (CalloutItem* k = calloutAt(m_activeCallout))
        k->fontPx = px;
}

// ---- snapshots ----

std::shared_ptr<OverlayObjects::Snapshot> OverlayObjects::snapshot(const QPoint& anchor) const
{
    auto s = std::make_shared<Snapshot>();
    s->texts = m_texts;
    s->counters = m_counters;
    s->callouts = m_callouts;
    // The anchor records where the selection stood, so that restoreFrom can allow for a selection
    // that has moved since.
    s->anchor = anchor;
    return s;
}

void OverlayObjects::restoreFrom(const CommandStack& commands, const QPoint& selectionTopLeft)
{
    std::shared_ptr<Snapshot> found;
    const auto& list = commands.commands();
    // Searches back from the newest applied command and skips those that are not snapshots. A
    // snapshot on the stack must therefore hold the state after its change, and the stack must
    // already be undone or redone when this runs.
    for (int i = commands.appliedCount() - 1; i >= 0 && !found; --i)
        found = std::dynamic_pointer_cast<Snapshot>(list.at(i));
    if (!found)
        found = m_base;
    if (found) {
        m_texts = found->texts;
        m_counters = found->counters;
        m_callouts = found->callouts;
        // Keeps items over the same part of the desktop. With an anchor of 100, 100 and the
        // selection now at 120, 90 the shift is -20, 10, so an item at 30, 30 moves to 10, 40.
        shift(found->anchor - selectionTopLeft);
    } else {
        m_texts.clear();
        m_counters.clear();
        m_callouts.clear();
    }
    // The picked indices referred to the lists just replaced and could now point at other items.
    unpick();
}

void OverlayObjects::shift(const QPoint& delta)
{
    if (delta.isNull())
        return;
    for (TextItem& t : m_texts)
        t.pos += delta;
    for (CounterItem& c : m_counters)
        c.center += delta;
    for (CalloutItem& c : m_callouts) {
        c.box += delta;
        c.target += delta;
    }
}

void OverlayObjects::clear()
{
    m_texts.clear();
    m_counters.clear();
    m_callouts.clear();
    unpick();
    // Without this the next restoreFrom could bring the old items back from the base snapshot.
    m_base.reset();
}

// ---- painting ----

void OverlayObjects::paintTexts(QPainter& painter, int active) const
{
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < m_texts.size(); ++i) {
        if (i == m_editingText)
            continue;  // the editor shows it
        const TextItem& item = m_texts.at(i);
        if (!item.text.isEmpty()) {
            const QFont f = font(item.fontPx, item.weightStep);
            painter.setFont(f);
            painter.setPen(item.color);
            // drawText places the baseline, so the ascent is added to make the item's position the
            // top of the line.
            painter.drawText(QPoint(item.pos.x(), item.pos.y() + QFontMetrics(f).ascent()), item.text);
        }
        if (i == active)
            drawMark(painter, textRect(item));
    }
}

void OverlayObjects::paintCounters(QPainter& painter, int active) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < m_counters.size(); ++i) {
        const CounterItem& item = m_counters.at(i);
        const QRect sq = counterSquare(item);
        // The number is the position in the list plus one and is not stored in the item.
        CounterTool::paintBadge(painter, sq, item.color, i + 1);
        if (i == active)
            drawMark(painter, sq.adjusted(-2, -2, 2, 2));
    }
}

void OverlayObjects::paintCallouts(QPainter& painter, int active) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < m_callouts.size(); ++i) {
        const CalloutItem& item = m_callouts.at(i);
        const bool editing = i == m_editingCallout;
        // While a callout is being edited its text moves from the text argument to the last one;
        // box, tip and number are passed as usual.
        CalloutTool::renderCallout(painter, item.box, item.target, editing ? QString() : item.text, item.numbered,
                                   i + 1, item.fontPx, item.weightStep, item.color, editing ? item.text : QString());
        if (i == active) {
            drawMark(painter, calloutBoxRect(item).adjusted(-2, -2, 2, 2));
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(kMarkColor);
            const QPoint t = item.target;
            painter.drawEllipse(QRect(QPoint(t.x() - 4, t.y() - 4), QPoint(t.x() + 3, t.y() + 3)));
            painter.restore();
        }
    }
}

void OverlayObjects::paint(QPainter& painter, bool marks) const
{
    // Texts come first and callouts last, so callouts cover the others where they overlap. Each
    // painter leaves its pen, font and hints changed, hence the save and restore around it.
    // Without marks the index passed is -1, which matches no item, so nothing is drawn as picked.
    if (!m_texts.isEmpty()) {
        painter.save();
        paintTexts(painter, marks ? m_activeText : -1);
        painter.restore();
    }
    if (!m_counters.isEmpty()) {
        painter.save();
        paintCounters(painter, marks ? m_activeCounter : -1);
        painter.restore();
    }
    if (!m_callouts.isEmpty()) {
        painter.save();
        paintCallouts(painter, marks ? m_activeCallout : -1);
        painter.restore();
    }
}

}  // namespace tessary
