#include "capture/screenclear.h"

#include "core/logging.h"
#include "platform/screencaptureservice.h"
#include "platform/x11mapstate.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <memory>

namespace tessary::screenclear {

namespace {

constexpr int kPollMs = 16;  // about a frame

struct Wait {
    QList<quint64> ids;
    QRect area;  // logical desktop coordinates
    QImage last;
    QElapsedTimer clock;
    std::function<void()> next;
    int boundMs = 0;
    bool holdStill = true;  // the area read until it holds still, too
};

bool allUnmapped(const QList<quint64>& ids)
{
    // A window already destroyed has left the screen.
    for (quint64 id : ids) {
        if (!x11mapstate::offScreen(id).value_or(true))
            return false;
    }
    return true;
}

void waitThen(const QList<QWidget*>& windows, QObject* context, std::function<void()> next, int boundMs,
              bool holdStill)
{
    auto wait = std::make_shared<Wait>();
    wait->next = std::move(next);
    wait->boundMs = boundMs;
    wait->holdStill = holdStill;
    for (QWidget* w : windows) {
        if (!w)
            continue;
        // Only windows that reached the X server have something to wait for.
        if (w->testAttribute(Qt::WA_WState_Created))
            wait->ids << quint64(w->winId());
        // Their geometry is where they show from the start; the frame geometry
        // is only right once the window manager has answered the map, and may
        // read (0,0) before.
        wait->area |= w->geometry();
        w->hide();
    }
    if (wait->ids.isEmpty()) {
        QTimer::singleShot(0, context, [wait] { wait->next(); });
        return;
    }
    wait->clock.start();
    auto* timer = new QTimer(context);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, wait] {
        bool done = allUnmapped(wait->ids);
        if (done && wait->holdStill) {
            // Unmapped; the windows below repaint on their own time, so the
            // area is read until it holds still.
            const QImage now = ScreenCaptureService::instance().grabRect(wait->area).toImage();
            done = !wait->last.isNull() && now == wait->last;
            wait->last = now;
        }
        if (!done && wait->clock.elapsed() >= wait->boundMs) {
            qCWarning(txCapture).noquote()
                << (wait->holdStill ? QStringLiteral("screen clear · still changing after %1 ms, grabbing anyway")
                                    : QStringLiteral("screen clear · our windows still up after %1 ms, going on anyway"))
                       .arg(wait->boundMs);
            done = true;
        }
        if (!done)
            return;
        timer->stop();
        timer->deleteLater();
        wait->next();
    });
    timer->start();
}

}  // namespace

QList<QWidget*> passingWindows()
{
    QList<QWidget*> out;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (!w->isVisible())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || qobject_cast<ToastNotification*>(w))
            out << w;
    }
    return out;
}

void clearThen(const QList<QWidget*>& windows, QObject* context, std::function<void()> next, int boundMs)
{
    waitThen(windows, context, std::move(next), boundMs, true);
}

void unmappedThen(const QList<QWidget*>& windows, QObject* context, std::function<void()> next, int boundMs)
{
    waitThen(windows, context, std::move(next), boundMs, false);
}

}  // namespace tessary::screenclear
