/*
 * Gives the tool classes their default behaviour. A drag tool sends both moves and the release to
 * drawTo, and a path tool lets drawTo add one segment before painting the whole path through
 * paintPath.
 */
#include "annotate/tool.h"

#include "annotate/tooltable.h"

#include <algorithm>

namespace tessary {

Tool::Tool(QObject* parent) : QObject(parent) {}

QString Tool::name() const
{
    const ToolEntry* entry = toolEntry(id());
    return entry ? QString::fromUtf8(entry->label) : id();
}

QIcon Tool::icon() const
{
    return {};
}

void Tool::cancel() {}

bool Tool::isOneShot() const
{
    return false;
}

int Tool::effectiveWidth() const
{
    return m_width;
}

void DragTool::drawStart(const QPoint& point, QPainter&)
{
    m_start = point;
}

void DragTool::drawMove(const QPoint& point, QPainter& painter)
{
    drawTo(point, painter);
}

void DragTool::drawEnd(const QPoint& point, QPainter& painter)
{
    drawTo(point, painter);
}

void PathTool::drawStart(const QPoint& point, QPainter& painter)
{
    DragTool::drawStart(point, painter);
    // Without a fresh path a second stroke made with the same tool would go on from the end of the
    // first.
    m_path = QPainterPath();
    m_path.moveTo(point);
    paintPath(painter);
}

void PathTool::drawTo(const QPoint& point, QPainter& painter)
{
    m_path.lineTo(point);
    paintPath(painter);
}

QRect spannedRect(const QPoint& a, const QPoint& b)
{
    // A drag from (5,2) to (1,8) gives the corners (1,2) and (5,8), so 5 by 7 pixels.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QFont::Weight toolFontWeight(int step)
{
    if (step <= 1)
        return QFont::Light;
    if (step == 2)
        return QFont::Normal;
    if (step == 3)
        return QFont::DemiBold;
    if (step <= 5)
        return QFont::Bold;
    return QFont::Black;
}

}  // namespace tessary
