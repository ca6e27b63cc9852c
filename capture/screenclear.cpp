#include "capture/screenclear.h"

#include "core/logging.h"
#include "platform/screencaptureservice.h"
#include "platform/winquery.h"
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
};

bool allUnmapped(const QList<quint64>& ids)
{
    for (quint64 id : ids) {
        if (winquery::isWindowMapped(id))
            return false;
    }
    return true;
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
    auto wait = std::make_shared<Wait>();
    wait->next = std::move(next);
    wait->boundMs = boundMs;
    for (QWidget* w : windows) {
        if (!w)
            continue;
        // Only windows that reached the X server have something to wait for.
        if (w->testAttribute(Qt::WA_WState_Created))
            wait->ids << quint64(w->winId());
        // These windows have no frame; their frame geometry is only right once
        // the window manager has answered the map, and may read (0,0) before.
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
        bool done = false;
        if (allUnmapped(wait->ids)) {
            // Unmapped; the windows below repaint on their own time, so the
            // area is read until it holds still.
            const QImage now = ScreenCaptureService::instance().grabRect(wait->area).toImage();
            done = !wait->last.isNull() && now == wait->last;
            wait->last = now;
        }
        if (!done && wait->clock.elapsed() >= wait->boundMs) {
            qCWarning(txCapture).noquote()
                << QStringLiteral("screen clear · still changing after %1 ms, grabbing anyway").arg(wait->boundMs);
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

}  // namespace tessary::screenclear
