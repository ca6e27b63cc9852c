#pragma once

// The text inside a capture's selection: the lines the recogniser read of
// the selection image (asked for once a selection, an answer for an older
// one dropped) and the drag over them that selects characters as in a
// document. The selection image is at the overlay's own scale, so its lines
// map onto the selection rectangle by a plain translation.

#include "capture/textlayer.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace tessary {

class SelectionText {
public:
    const QList<textlayer::Box>& lines() const { return m_lines; }
    // The drag's rectangle in overlay coordinates; null for none.
    QRect rect() const { return m_rect; }

    // Whether the lines of this selection were asked for.
    bool requested() const { return m_requested; }
    void setRequested(bool on) { m_requested = on; }
    // Advanced by every reset: an answer carries the one it was asked under.
    int generation() const { return m_generation; }
    // The answer to a request: false when a reset came in between.
    bool answer(int generation, const QList<textlayer::Box>& lines);
    // A failed request: asked again on the next hover, unless a reset came in between.
    void failed(int generation);
    // The selection moved or changed: its lines lie over other pixels now.
    void reset();

    // The line under p (overlay coordinates), -1 for none.
    int hit(const QPoint& p, const QRect& selection) const;
    QList<textlayer::Segment> selectedSegments(const QRect& selection) const;
    QString selectedText(const QRect& selection) const;

    void begin(const QPoint& p);
    void dragTo(const QPoint& p);
    // Ends the drag: true when it selected text, which stays highlighted;
    // a click or a drag over nothing clears the rectangle.
    bool end(const QRect& selection);
    // False when nothing was highlighted.
    bool clearHighlight();

    void paint(QPainter& painter, const QRect& selection) const;

private:
    QList<textlayer::Box> m_lines;
    bool m_requested = false;
    bool m_selecting = false;
    QRect m_rect;
    QPoint m_anchor;
    int m_generation = 0;
};

}  // namespace tessary
