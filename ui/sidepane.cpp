/*
 * Gives a frame a preferred width that is also its maximum, and a separate minimum.
 */
#include "ui/sidepane.h"

namespace tessary::ui {

SidePane::SidePane(int width, int minimumWidth, QWidget* parent) : QFrame(parent), m_width(width)
{
    setMinimumWidth(minimumWidth);
    setMaximumWidth(width);
}

QSize SidePane::sizeHint() const
{
    return {m_width, QFrame::sizeHint().height()};
}

}  // namespace tessary::ui
