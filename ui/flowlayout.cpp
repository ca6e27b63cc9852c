/*
 * Places items left to right at their size hints and starts a new line where the next would not
 * fit. Measuring and placing share doLayout, so the height reported for a width follows the same
 * wrapping that setGeometry applies. The layout owns its items until takeAt hands one out.
 */
#include "ui/flowlayout.h"

#include <QWidget>

namespace tessary::ui {

namespace {
constexpr int kDefaultSpacing = 4;
}

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent),
      m_hSpacing(hSpacing < 0 ? kDefaultSpacing : hSpacing),
      m_vSpacing(vSpacing < 0 ? kDefaultSpacing : vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::minimumSize() const
{
    // Room for the widest and the tallest single item plus margins; the height of wrapped lines is
    // reported by heightForWidth instead.
    QSize size(0, 0);
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

int FlowLayout::doLayout(const QRect& rect, bool measureOnly) const
{
    const QMargins m = contentsMargins();
    const int lineStart = rect.left() + m.left();
    const int usableRight = rect.right() - m.right();
    int x = lineStart;
    int y = rect.top() + m.top();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        // A line height of 0 marks a line with nothing on it yet, so an item wider than the layout
        // stays there instead of leaving an empty line. With width 100, no margins, spacing 4 and
        // three 40x20 items, the third would end at 128, so it moves to y = 24 and the total
        // height is 44.
        if (x + hint.width() > usableRight && lineHeight != 0) {
            x = lineStart;
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
        }
        if (!measureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_hSpacing;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.top() + m.bottom();
}

}  // namespace tessary::ui
