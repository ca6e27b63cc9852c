// Screen grabbing and the window list, timed inside the private desktop:
//   tests/support/session.sh <build>/bench/platform/bench_platform [runs]
// Prints the median of each over the runs (50 by default), and the full grab
// against a raw XGetImage of the same root window, measured side by side.
#include "bench/support/benchsupport.h"
#include "platform/screencaptureservice.h"
#include "platform/winquery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::median;

double timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    // A few real windows so the list has something to read.
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start("xmessage", {"-title", QStringLiteral("bench-%1").arg(i), "-geometry",
                              QStringLiteral("300x100+%1+%2").arg(60 + i * 120).arg(80 + i * 90),
                              "bench"});
        clients.push_back(std::move(p));
    }
    QElapsedTimer settle;
    settle.start();
    while (winquery::listVisibleWindows().size() < 5 && settle.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 50);

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    const int w = g.width();
    const int h = g.height();

    std::vector<double> grab, raw, list, topFirst;
    int listed = 0;
    for (int i = 0; i < runs; ++i) {
        // Interleaved so both see the same machine state.
        raw.push_back(timeMs([&] {
            XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
            if (img)
                XDestroyImage(img);
        }));
        grab.push_back(timeMs([&] {
            const auto snaps = ScreenCaptureService::instance().grabAllScreens(false);
            if (snaps.isEmpty())
                std::fprintf(stderr, "grab failed\n");
        }));
        list.push_back(timeMs([&] { listed = int(winquery::listVisibleWindows().size()); }));
        topFirst.push_back(timeMs([&] { ScreenCaptureService::instance().listVisibleWindows(); }));
    }
    XCloseDisplay(dpy);

    const double mGrab = median(grab);
    const double mRaw = median(raw);
    std::printf("screen %dx%d, %d runs, %d windows listed\n", w, h, runs, listed);
    std::printf("grabAllScreens (full screen)        median %8.3f ms\n", mGrab);
    std::printf("raw XGetImage (baseline)            median %8.3f ms\n", mRaw);
    std::printf("grab / raw                          ratio  %8.2f\n", mGrab / mRaw);
    std::printf("winquery::listVisibleWindows        median %8.3f ms\n", median(list));
    std::printf("listVisibleWindows (topmost first)  median %8.3f ms\n", median(topFirst));

    for (auto& p : clients) {
        p->kill();
        p->waitForFinished(2000);
    }
    return 0;
}
