// The hub's size and place: the first size from the screen, growing to fit a
// page's content (never shrinking, and not while the user has made the window
// smaller), and centring under the pointer when it has never been placed or
// has left every screen. Nothing here is stored between runs.

#include "shell/controlcenter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

const QScreen* screenUnderPointer()
{
    if (const QScreen* s = QGuiApplication::screenAt(QCursor::pos()))
        return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QSize ControlCenter::initialWindowSize(const QScreen* screen)
{
    if (!screen)
        screen = screenUnderPointer();
    if (!screen)
        return {1120, 720};
    const QRect avail = screen->availableGeometry();
    const int w = avail.width();
    const int h = avail.height();
    // Halves away from zero, as lround does.
    const int width = std::min({w, 1600, int(std::lround(0.78 * w))});
    const int height = std::min({h, 902, int(std::lround(0.92 * h))});
    return {width, height};
}

bool ControlCenter::userShrunkWindow() const
{
    return width() < m_autoSize.width() || height() < m_autoSize.height();
}

int ControlCenter::contentWidthDeficit() const
{
    auto* area = qobject_cast<QScrollArea*>(m_stack->currentWidget());
    if (!area || !area->widgetResizable() || !area->widget())
        return 0;
    const QWidget* content = area->widget();
    const int need = std::max(content->minimumSizeHint().width(), content->minimumWidth());
    return std::max(0, need - area->viewport()->width());
}

namespace {

// Its minimum is its content's, so the window's layout keeps the window as
// large as the pages need, as far as the screen's available area less what
// the window shows around it; past that the content scrolls.
class FrameScroll : public QScrollArea {
public:
    FrameScroll(QWidget* window, const QWidget* above) : QScrollArea(window), m_window(window), m_above(above) {}

    QSize minimumSizeHint() const override
    {
        const QWidget* content = widget();
        if (!content)
            return QScrollArea::minimumSizeHint();
        QSize need = content->minimumSizeHint().expandedTo(content->minimumSize());
        if (const QScreen* s = m_window->screen()) {
            const QSize room = s->availableGeometry().size() - QSize(0, m_above->sizeHint().height());
            need = need.boundedTo(room.expandedTo(QSize(0, 0)));
        }
        return need;
    }

private:
    QWidget* m_window;
    const QWidget* m_above;  // the title bar
};

// The scroll area would ask a content with wrapping labels for its height at
// the viewport's width, which adds up the pages' wrapped heights and shows a
// scroll bar for room the window has; the content's minimum is what counts,
// as for the window itself.
class Frame : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return false; }
    int heightForWidth(int) const override { return -1; }
};

}  // namespace

QScrollArea* ControlCenter::makeFrameScroll()
{
    auto* area = new FrameScroll(this, m_titleBar);
    area->setObjectName(QStringLiteral("HubFrameScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    m_frame = new Frame(area);
    m_frame->setObjectName(QStringLiteral("HubFrame"));
    return area;
}

void ControlCenter::growToFitContent(int passes)
{
    if (!isVisible() || userShrunkWindow())
        return;
    const QSize hint = minimumSizeHint();
    int tw = std::max({hint.width(), minimumWidth(), width()}) + contentWidthDeficit();
    int th = std::max({hint.height(), minimumHeight(), height()});
    if (const QScreen* s = screen()) {
        const QSize avail = s->availableGeometry().size();
        tw = std::max(std::min(tw, avail.width()), width());
        th = std::max(std::min(th, avail.height()), height());
    }
    const QSize target(tw, th);
    if (target == size())
        return;
    resize(target);
    m_autoSize = target;
    keepInsideScreen(true);
    if (passes > 0)
        QMetaObject::invokeMethod(this, [this, passes] { growToFitContent(passes - 1); }, Qt::QueuedConnection);
}

void ControlCenter::keepInsideScreen(bool grew)
{
    // A window larger than its screen's area (its first size came before
    // the narrowest was known to be too wide there) takes the area's size;
    // placed before it grew (centred for its first size), a window may run
    // past the right or bottom edge, and moves back. One the user moved
    // partly off the screen stays where it was put.
    if (!isVisible() || isMaximized() || isFullScreen())
        return;
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect a = s->availableGeometry();
    const QSize fits = size().boundedTo(a.size() - (frameGeometry().size() - size()));
    if (fits != size()) {
        resize(fits);
        m_autoSize = fits;
    }
    if (!m_placed || !grew)
        return;
    const QRect frame = frameGeometry();
    QPoint to = frame.topLeft();
    to.setX(std::max(std::min(to.x(), a.right() + 1 - frame.width()), a.left()));
    to.setY(std::max(std::min(to.y(), a.bottom() + 1 - frame.height()), a.top()));
    if (to != frame.topLeft())
        move(to);
}

void ControlCenter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A page attached after the window was placed (idle time attaches them
    // after the first opening) can raise the least size of the window's
    // layout, and Qt then enlarges the window where it stands, past the
    // bottom or right edge of a small screen: that growth is the window's
    // own too.
    const QSize old = event->oldSize();
    if (old.isValid() && (old.width() < minimumWidth() || old.height() < minimumHeight()))
        keepInsideScreen(true);
}

bool ControlCenter::needsPlacement() const
{
    if (!m_placed)
        return true;
    const QRect frame = frameGeometry();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* s : screens) {
        const QRect seen = frame.intersected(s->availableGeometry());
        if (seen.width() >= 80 && seen.height() >= 40)
            return false;
    }
    return true;
}

void ControlCenter::bringToFront()
{
    if (needsPlacement()) {
        if (const QScreen* s = screenUnderPointer()) {
            const QRect a = s->availableGeometry();
            int x = (a.left() + a.right()) / 2 - (width() - 1) / 2;
            int y = (a.top() + a.bottom()) / 2 - (height() - 1) / 2;
            x = std::max(x, a.left());
            y = std::max(y, a.top());
            move(x, y);
        }
        m_placed = true;
    }
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

}  // namespace tessary
