#pragma once

// The editable objects of a capture's selection, beside its strokes: texts,
// numbered counters and callouts. It keeps which of each is picked, the drag
// that moves one and the snapshots that put the lists on the undo stack; the
// capture overlay keeps the editors that type into them. Coordinates are
// selection-relative; a counter's or callout's number is its list position + 1.

#include "annotate/commandstack.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;

namespace tessary {

class OverlayObjects {
public:
    struct TextItem {
        QPoint pos;  // top-left; the baseline is one ascent below
        QString text;
        int fontPx = 18;
        int weightStep = 3;
        QColor color;
    };
    struct CounterItem {
        QPoint center;
        int sizeStep = 3;  // diameter 8 × max(0, sizeStep) + 22
        QColor color;
    };
    struct CalloutItem {
        QPoint box;  // top-left of the box
        QPoint target;
        QString text;
        bool numbered = true;
        int fontPx = 16;
        int weightStep = 3;
        QColor color;
    };
    // A snapshot of the three lists on the undo stack. Like a stroke it
    // remembers where the selection stood, so replaying it after the
    // selection moved puts the objects back over the pixels they were placed on.
    class Snapshot : public Command {
    public:
        QList<TextItem> texts;
        QList<CounterItem> counters;
        QList<CalloutItem> callouts;
        QPoint anchor;  // the selection's top-left when it was taken
        QString id() const override { return QStringLiteral("objects"); }
        void apply(QPainter&) const override {}
    };
    // The attributes of the active tool a new object takes.
    struct Style {
        QColor color;
        int width = 3;
        int fontPx = 16;
    };
    // What a press of an object tool did.
    enum class Press { None, Dragging, NewText, NewCounter, NewCallout };
    enum class Drag { None, Text, Counter, Callout, CalloutTarget };

    static QFont font(int fontPx, int weightStep);
    static QRect textRect(const TextItem& item);
    static QRect calloutBoxRect(const CalloutItem& item);

    const QList<TextItem>& texts() const { return m_texts; }
    const QList<CounterItem>& counters() const { return m_counters; }
    const QList<CalloutItem>& callouts() const { return m_callouts; }
    bool isEmpty() const { return m_texts.isEmpty() && m_counters.isEmpty() && m_callouts.isEmpty(); }
    // Null where the index names no object.
    TextItem* textAt(int i);
    CalloutItem* calloutAt(int i);

    // Topmost first; -1 for none.
    int hitText(const QPoint& p) const;
    int hitCounter(const QPoint& p) const;
    int hitCalloutTarget(const QPoint& p) const;
    int hitCalloutBox(const QPoint& p) const;

    // The picked object of each kind, -1 for none.
    int activeText() const { return m_activeText; }
    int activeCounter() const { return m_activeCounter; }
    int activeCallout() const { return m_activeCallout; }
    void setActiveText(int i) { m_activeText = i; }
    void setActiveCallout(int i) { m_activeCallout = i; }
    void unpick() { m_activeText = m_activeCounter = m_activeCallout = -1; }

    // The objects an editor covers: a text under its editor is not painted,
    // a callout keeps its box for the text being typed. -1 for none.
    int editingText() const { return m_editingText; }
    int editingCallout() const { return m_editingCallout; }
    void setEditing(int text, int callout);

    // A press of the tool `toolId` at `rel`: picks and starts dragging the
    // object under it, or adds a counter or callout there, or asks for a new
    // text. `selectionHeight` keeps a new callout's target inside.
    Press press(const QString& toolId, const QPoint& rel, const Style& style, int selectionHeight);
    Drag drag() const { return m_drag; }
    void dragTo(const QPoint& rel);
    // Ends the drag: true when it moved its object.
    bool endDrag();
    void cancelDrag() { m_drag = Drag::None; }

    // A new text, or new contents for an existing one; the index it has.
    int putText(int index, const QString& text, const QPoint& pos, const Style& style);
    void removeText(int i) { m_texts.removeAt(i); }
    void removeCallout(int i) { m_callouts.removeAt(i); }
    // Delete on the picked object (texts first, then counters, callouts):
    // true when one went.
    bool removePicked();
    // Escape on the picked object: true when one was unpicked.
    bool unpickOne();
    // The toolbar's choices reach the picked objects; the picked text only
    // when `text` (no editor holds it).
    void setPickedColor(const QColor& c, bool text);
    void setPickedWeight(int w, bool text);
    void setPickedFontPx(int px, bool text);

    std::shared_ptr<Snapshot> snapshot(const QPoint& anchor) const;
    // The newest snapshot that fell off the undo stack: what the objects are
    // when every remaining snapshot is undone.
    void setBase(std::shared_ptr<Snapshot> base) { m_base = std::move(base); }
    // The lists of the newest applied snapshot on the stack (else the base,
    // else none), moved back over the pixels they were placed on wherever
    // the selection stands now; nothing picked.
    void restoreFrom(const CommandStack& commands, const QPoint& selectionTopLeft);
    void shift(const QPoint& delta);
    // Everything gone, the base too.
    void clear();

    // Painted at selection-relative coordinates; `marks`: the picked ones framed.
    void paint(QPainter& painter, bool marks) const;

private:
    void paintTexts(QPainter& painter, int active) const;
    void paintCounters(QPainter& painter, int active) const;
    void paintCallouts(QPainter& painter, int active) const;

    QList<TextItem> m_texts;
    QList<CounterItem> m_counters;
    QList<CalloutItem> m_callouts;
    int m_activeText = -1;
    int m_activeCounter = -1;
    int m_activeCallout = -1;
    int m_editingText = -1;
    int m_editingCallout = -1;
    // The drag of the picked object of its kind: where it was pressed and
    // where the object (a callout's box and target) stood then.
    Drag m_drag = Drag::None;
    QPoint m_pressAt;
    QPoint m_from;
    QPoint m_targetFrom;
    std::shared_ptr<Snapshot> m_base;
};

}  // namespace tessary
