/*
 * Keeps a notice placed along one edge of its host, or of an anchor inside it, and hides it when a
 * timer runs out. Geometry is set by hand in place(), which runs before each showing and again
 * when the event filter sees the host, anchor or notice change.
 */
#include "ui/floatingnotice.h"

#include <QEvent>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tessary::ui {

FloatingNotice::FloatingNotice(QWidget* notice, QWidget* host, Edge edge, int margin)
    : QObject(host), m_notice(notice), m_host(host), m_edge(edge), m_margin(margin)
{
    notice->setParent(host);
    notice->hide();
    m_timer = new QTimer(host);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &FloatingNotice::hide);
    host->installEventFilter(this);
    notice->installEventFilter(this);
}

void FloatingNotice::setAnchor(QWidget* anchor)
{
    // The old anchor's events must stop moving the notice once another one is followed.
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    m_anchor = anchor;
    if (anchor)
        anchor->installEventFilter(this);
    place();
}

void FloatingNotice::showFor(int ms)
{
    if (!m_notice)
        return;
    place();
    m_notice->show();
    m_notice->raise();
    // Starting a running timer restarts it, so a repeated call gives the full time again.
    m_timer->start(ms);
}

void FloatingNotice::hide()
{
    m_timer->stop();
    if (m_notice)
        m_notice->hide();
}

void FloatingNotice::place()
{
    if (!m_notice || !m_host)
        return;
    QRect area = m_host->rect();
    // The anchor may be nested deeper, so its corner is mapped into host coordinates, which the
    // notice's geometry uses.
    if (m_anchor && m_anchor != m_host)
        area = QRect(m_anchor->mapTo(m_host, QPoint(0, 0)), m_anchor->size());
    const int width = std::max(0, area.width() - 2 * m_margin);
    const int height = m_notice->hasHeightForWidth() ? m_notice->heightForWidth(width)
                                                     : m_notice->sizeHint().height();
    const int h = std::max(height, m_notice->minimumSizeHint().height());
    // QRect::bottom() is the last row inside, hence the + 1. A host 300 high with margin 16 and a
    // notice 40 high gives y = 300 - 16 - 40 = 244.
    const int y = m_edge == Edge::Top ? area.top() + m_margin : area.bottom() + 1 - m_margin - h;
    // In an area too short for the notice, its top stays at the area's top and the lower end
    // overflows.
    m_notice->setGeometry(area.left() + m_margin, std::max(area.top(), y), width, h);
}

bool FloatingNotice::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_host || watched == m_anchor) && (type == QEvent::Resize || type == QEvent::Move))
        place();
    else if (watched == m_notice && (type == QEvent::LayoutRequest || type == QEvent::FontChange))
        place();
    return QObject::eventFilter(watched, event);
}

void keepSpaceWhenHidden(QWidget* widget)
{
    if (!widget)
        return;
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace tessary::ui
