// Capture overlay timings on the real screen (run inside an X session, e.g.
// tests/support/session.sh /path/to/bench_capture):
//  - request to first paint: grab every screen, build the overlay, show it,
//    until its first paint has finished;
//  - the frame time of a selection drag: one pointer move plus the repaint.
// Each figure is a median, printed beside a baseline measured in the same run:
// a bare full-screen window that only draws the same frozen image.

#include "bench/support/benchsupport.h"
#include "capture/captureoverlay.h"
#include "platform/screencaptureservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::median;

bool g_painted = false;

class TimedOverlay : public CaptureOverlay {
public:
    using CaptureOverlay::CaptureOverlay;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        CaptureOverlay::paintEvent(e);
        g_painted = true;
    }
};

class Baseline : public QWidget {
public:
    explicit Baseline(QPixmap pm) : m_pm(std::move(pm))
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_DeleteOnClose, true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, m_pm);
        g_painted = true;
    }

private:
    QPixmap m_pm;
};

void waitPainted()
{
    QElapsedTimer t;
    t.start();
    while (!g_painted && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void move(QWidget* w, const QPoint& p, Qt::MouseButtons buttons)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = 15;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("screen %dx%d, %d runs each\n", screen.width(), screen.height(), runs);

    std::vector<double> grabMs, constructMs, overlayMs, baselineMs;
    for (int i = 0; i < runs; ++i) {
        // Overlay: the whole request.
        QElapsedTimer t;
        t.start();
        QList<ScreenSnapshot> shots = ScreenCaptureService::instance().grabAllScreens(false);
        const double grabbed = t.nsecsElapsed() / 1e6;
        g_painted = false;
        QElapsedTimer c;
        c.start();
        auto* o = new TimedOverlay(shots);
        constructMs.push_back(c.nsecsElapsed() / 1e6);
        o->show();
        waitPainted();
        overlayMs.push_back(t.nsecsElapsed() / 1e6);
        grabMs.push_back(grabbed);
        o->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        // Baseline: the same grab, a bare window painting only the image.
        QElapsedTimer b;
        b.start();
        QList<ScreenSnapshot> again = ScreenCaptureService::instance().grabAllScreens(false);
        g_painted = false;
        auto* w = new Baseline(again.value(0).pixmap);
        w->setGeometry(again.value(0).geometry);
        w->show();
        waitPainted();
        baselineMs.push_back(b.nsecsElapsed() / 1e6);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    const double ov = median(overlayMs), bl = median(baselineMs);
    std::printf("request to first paint: overlay %.1f ms (grab %.1f ms, construction %.1f ms), bare window %.1f ms, "
                "ratio %.2f\n",
                ov, median(grabMs), median(constructMs), bl, bl > 0 ? ov / bl : 0);

    // Selection drag: frames of a press-and-drag across the screen.
    QList<ScreenSnapshot> shots = ScreenCaptureService::instance().grabAllScreens(false);
    auto* o = new TimedOverlay(shots);
    o->show();
    g_painted = false;
    waitPainted();
    auto* base = new Baseline(shots.value(0).pixmap);
    base->setGeometry(shots.value(0).geometry);
    base->show();
    g_painted = false;
    waitPainted();

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), o->mapToGlobal(QPointF(100, 100)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(o, &press);
    std::vector<double> frame, bareFrame;
    const int frames = 200;
    for (int i = 1; i <= frames; ++i) {
        const QPoint p(100 + i * 7 % (screen.width() - 120), 100 + i * 4 % (screen.height() - 120));
        QElapsedTimer t;
        t.start();
        move(o, p, Qt::LeftButton);
        o->repaint();
        frame.push_back(t.nsecsElapsed() / 1e6);
        QElapsedTimer b;
        b.start();
        base->repaint();
        bareFrame.push_back(b.nsecsElapsed() / 1e6);
    }
    const double fr = median(frame), bf = median(bareFrame);
    std::printf("selection drag frame: overlay %.2f ms, bare window repaint %.2f ms, ratio %.2f (%d frames)\n", fr, bf,
                bf > 0 ? fr / bf : 0, frames);
    o->close();
    base->close();
    return 0;
}
