/*
 * Puts two groups of controls on one line and stacks them when the holder gets too narrow.
 * splitInHalves builds the line and its two halves, while besideOrUnder takes a finished line;
 * both leave a Wrapper on the holder. The Wrapper watches the holder's events, measures both items
 * each time and turns the box layout when the answer changes.
 */
#include "ui/halvesrow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace tessary::ui {

namespace {

// Switches a box layout of two items between side by side and one under
// the other as its holder's width changes.
class Wrapper : public QObject {
public:
    // Being the holder's child, the object is deleted with it, so callers drop the pointer. The
    // second item's alignment at this moment is the one restored whenever the line is whole again.
    Wrapper(QWidget* holder, QBoxLayout* line, QLayoutItem* first, QLayoutItem* second, Qt::Alignment under,
            std::function<int()> firstNeeds)
        : QObject(holder),
          m_holder(holder),
          m_line(line),
          m_first(first),
          m_second(second),
          m_beside(second->alignment()),
          m_under(under),
          m_firstNeeds(std::move(firstNeeds))
    {
        holder->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A LayoutRequest arrives when the content's size needs change, as after a new text, so
        // the choice is made again without a resize.
        if (watched == m_holder && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
                                    event->type() == QEvent::Show || event->type() == QEvent::StyleChange))
            apply();
        // Returning true would keep the event from the holder and its layout.
        return false;
    }

private:
    void apply()
    {
        const QMargins m = m_line->contentsMargins();
        // Narrower than both side by side is allowed: that is when they wrap.
        m_holder->setMinimumWidth(std::max(m_first->minimumSize().width(), m_second->minimumSize().width()) +
                                  m.left() + m.right());
        // With needs of 100 and 150 and a spacing of 8 the line takes 258 px: a holder of 258
        // keeps one line, 257 wraps.
        const int beside = m_firstNeeds() + m_line->spacing() + m_second->sizeHint().width() + m.left() + m.right();
        const bool oneLine = m_holder->width() >= beside;
        const QBoxLayout::Direction direction = oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Turning the layout causes another LayoutRequest, which leads back here; this return ends
        // the round.
        if (m_line->direction() == direction)
            return;
        m_line->setDirection(direction);
        // When stacked, the horizontal part comes from m_under and the vertical part is kept:
        // right and centred with an `under` of left becomes left and centred.
        m_second->setAlignment(oneLine ? m_beside : m_under | (m_beside & Qt::AlignVertical_Mask));
        // Setting an item's alignment does not tell its layout, so the cached geometry is dropped
        // by hand.
        m_line->invalidate();
    }

    QWidget* m_holder;
    QBoxLayout* m_line;
    QLayoutItem* m_first;
    QLayoutItem* m_second;
    Qt::Alignment m_beside;
    Qt::Alignment m_under;
    std::function<int()> m_firstNeeds;
};

}  // namespace

HalvesRow splitInHalves(QWidget* holder, int spacing, Qt::Alignment under)
{
    HalvesRow row;
    // Holder must not have a layout yet, as Qt refuses a second one.
    auto* halves = new QBoxLayout(QBoxLayout::LeftToRight, holder);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(spacing);
    row.first = new QWidget(holder);
    row.second = new QWidget(holder);
    for (QWidget* half : {row.first, row.second})
        half->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    halves->addWidget(row.first, 0, Qt::AlignLeft | Qt::AlignVCenter);
    halves->addStretch(1);
    halves->addWidget(row.second, 0, Qt::AlignRight | Qt::AlignVCenter);
    row.firstRow = new QHBoxLayout(row.first);
    row.secondRow = new QHBoxLayout(row.second);
    for (QHBoxLayout* line : {row.firstRow, row.secondRow}) {
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(spacing);
    }
    QLayoutItem* first = halves->itemAt(0);
    // Index 1 is the stretch, so the second half is item 2. The first half counts at its preferred
    // width, so the line wraps before either half is squeezed.
    new Wrapper(holder, halves, first, halves->itemAt(2), under, [first] { return first->sizeHint().width(); });
    return row;
}

void besideOrUnder(QWidget* holder, QBoxLayout* line, Qt::Alignment under, std::function<int()> firstNeeds)
{
    // Both items must already be in the line with their alignment set, since the Wrapper reads it
    // at once.
    QLayoutItem* first = line->itemAt(0);
    if (!firstNeeds)
        firstNeeds = [first] { return first->minimumSize().width(); };
    new Wrapper(holder, line, first, line->itemAt(1), under, std::move(firstNeeds));
}

}  // namespace tessary::ui
