#include "ui/halvesrow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QWidget>

#include <algorithm>

namespace tessary::ui {

namespace {

class Wrapper : public QObject {
public:
    Wrapper(QWidget* holder, QBoxLayout* halves, HalvesRow row, Qt::Alignment under)
        : QObject(holder), m_holder(holder), m_halves(halves), m_row(row), m_under(under)
    {
        holder->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_holder && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
                                    event->type() == QEvent::Show || event->type() == QEvent::StyleChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        const QMargins m = m_halves->contentsMargins();
        const int first = m_row.first->sizeHint().width();
        const int second = m_row.second->sizeHint().width();
        // Narrower than both side by side is allowed: that is when they wrap.
        m_holder->setMinimumWidth(std::max(m_row.first->minimumSizeHint().width(),
                                           m_row.second->minimumSizeHint().width()) +
                                  m.left() + m.right());
        const bool oneLine = m_holder->width() >= first + m_halves->spacing() + second + m.left() + m.right();
        const QBoxLayout::Direction direction = oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_halves->direction() == direction)
            return;
        m_halves->setDirection(direction);
        m_halves->setAlignment(m_row.second, (oneLine ? Qt::AlignRight : m_under) | Qt::AlignVCenter);
    }

    QWidget* m_holder;
    QBoxLayout* m_halves;
    HalvesRow m_row;
    Qt::Alignment m_under;
};

}  // namespace

HalvesRow splitInHalves(QWidget* holder, int spacing, Qt::Alignment under)
{
    HalvesRow row;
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
    new Wrapper(holder, halves, row, under);
    return row;
}

}  // namespace tessary::ui
