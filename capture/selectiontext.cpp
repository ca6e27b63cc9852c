/*
 * Keeps the recognised lines of one selection and the drag that picks characters from them. The
 * caller sends a request with the current generation, and answer() or failed() takes effect only
 * if no reset() came in between. A drag runs begin(), dragTo(), end(), and its rectangle stays as
 * the highlight if it caught text. The geometry itself is left to textlayer.
 */
#include "capture/selectiontext.h"

#include <QColor>
#include <QPainter>
#include <QSizeF>

namespace tessary {

namespace {

const QColor kAccent(0xFF, 0x9F, 0x45);

}  // namespace

bool SelectionText::answer(int generation, const QList<textlayer::Box>& lines)
{
    if (generation != m_generation)
        return false;
    // The requested flag stays set, so even an empty answer is not asked for again before a reset.
    m_lines = lines;
    return true;
}

void SelectionText::failed(int generation)
{
    // A late failure must not clear the flag of a newer request.
    if (generation == m_generation)
        m_requested = false;
}

void SelectionText::reset()
{
    ++m_generation;
    m_requested = false;
    m_lines.clear();
    m_selecting = false;
    m_rect = QRect();
}

int SelectionText::hit(const QPoint& p, const QRect& selection) const
{
    for (int i = int(m_lines.size()) - 1; i >= 0; --i) {
        if (m_lines.at(i).rect.translated(selection.topLeft()).contains(p))
            return i;
    }
    return -1;
}

QList<textlayer::Segment> SelectionText::selectedSegments(const QRect& selection) const
{
    // Content and logical size are the same, so the scale is 1 and the result agrees with hit().
    return textlayer::selectedSegments(m_lines, selection, QSizeF(selection.size()), m_rect);
}

QString SelectionText::selectedText(const QRect& selection) const
{
    return textlayer::joinedText(selectedSegments(selection));
}

void SelectionText::begin(const QPoint& p)
{
    m_selecting = true;
    m_anchor = p;
    m_rect = QRect(p, QSize(1, 1));
}

void SelectionText::dragTo(const QPoint& p)
{
    // Both corners count: from x = 10 to x = 13 the width is 4, just enough for isDragSelection().
    m_rect = QRect(m_anchor, p).normalized();
}

bool SelectionText::end(const QRect& selection)
{
    m_selecting = false;
    if (textlayer::isDragSelection(m_rect) && !selectedText(selection).isEmpty())
        return true;
    m_rect = QRect();
    return false;
}

bool SelectionText::clearHighlight()
{
    if (m_rect.isNull())
        return false;
    m_rect = QRect();
    m_selecting = false;
    return true;
}

void SelectionText::paint(QPainter& p, const QRect& selection) const
{
    if (!m_rect.isValid() || m_lines.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    QColor hl = kAccent;
    // About a quarter opaque, so the text stays readable beneath.
    hl.setAlpha(64);
    for (const textlayer::Segment& s : selectedSegments(selection))
        p.fillRect(s.rect, hl);
    if (m_selecting) {
        QColor fill = kAccent;
        fill.setAlpha(14);
        p.setBrush(fill);
        p.setPen(QPen(kAccent, 1, Qt::DashLine));
        p.drawRect(m_rect);
    }
    p.restore();
    // The painter is handed back with antialiasing on, whatever it was before save().
    p.setRenderHint(QPainter::Antialiasing, true);
}

}  // namespace tessary
