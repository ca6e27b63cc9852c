// Read-outs and styling of the capture overlay (run inside an X session; for
// the 3840×2160 overlay on a screen that large:
//   TESSARY_SESSION_SCREEN=3840x2160 tests/support/session.sh /path/to/bench_overlayreadouts):
//  - the frame time of a pointer move over a selection with no tool armed, so
//    the magnifier and the status bar are painted, on 1920×1080 and
//    3840×2160 overlays, beside the budget of one 60 Hz frame, two ways:
//    shown on the screen, one move event and the repaint it asks for, up to
//    the flush to the X server (what a user waits for; the update request
//    it posts is delivered at once), with the share of
//    the overlay that was repainted; and one move plus a whole repaint into
//    an image (the cost of a full frame, as after a change of selection);
//  - applyBeautify with rounded corners, border and shadow at strength 100 on
//    a 3840×2160 image, beside ImageMagick's drop shadow of the same image in
//    the same run.

#include "bench/support/benchsupport.h"
#include "capture/beautify.h"
#include "capture/captureoverlay.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::median;

QImage busyImage(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(3);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7) & 0xFF, (y * 3) & 0xFF, rng.bounded(256));
    }
    return img;
}

void send(CaptureOverlay& o, QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(p), o.mapToGlobal(QPointF(p)),
                   type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&o, &ev);
}

struct Frames {
    double shown = 0;       // move + the repaint it asks for, on screen
    double repainted = 0;   // share of the overlay's pixels repainted per move
    double full = 0;        // move + whole repaint into an image
};

// Counts the pixels each repaint covers.
class MeasuredOverlay : public CaptureOverlay {
public:
    using CaptureOverlay::CaptureOverlay;
    qint64 painted = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        for (const QRect& r : e->region())
            painted += qint64(r.width()) * r.height();
        CaptureOverlay::paintEvent(e);
    }
};

Frames pointerFrame(const QSize& size)
{
    ScreenSnapshot s;
    s.geometry = QRect(QPoint(0, 0), size);
    s.screenGeometry = s.geometry;
    s.physicalRect = s.geometry;
    s.pixmap = QPixmap::fromImage(busyImage(size));
    CaptureOverlay::setWindowSource([] { return QList<ScreenCaptureService::VisibleWindow>{}; });
    MeasuredOverlay o({s});
    CaptureOverlay::setWindowSource({});
    o.setGeometry(QRect(QPoint(0, 0), size));
    const QRect sel(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
    send(o, QEvent::MouseButtonPress, sel.topLeft(), Qt::LeftButton);
    send(o, QEvent::MouseMove, sel.bottomRight(), Qt::LeftButton);
    send(o, QEvent::MouseButtonRelease, sel.bottomRight(), Qt::NoButton);
    const auto at = [&](int i) {
        return QPoint(sel.left() + 40 + (i * 13) % (sel.width() - 80), sel.top() + 40 + (i * 7) % (sel.height() - 80));
    };
    Frames f;
    // On the screen: the repaint that the move asks for, and its flush.
    o.show();
    // The real pointer goes over the overlay too, as a user's is: one that
    // stayed outside would send the overlay a leave after each move, and
    // every move would then count as entering again.
    QCursor::setPos(o.mapToGlobal(at(0)));
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 5000 && !(o.windowHandle() && o.windowHandle()->isExposed() && o.underMouse()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!o.underMouse())
        std::printf("warning: the pointer did not reach the overlay\n");
    QCoreApplication::processEvents();
    std::vector<double> shown;
    std::vector<double> share;
    for (int i = 0; i < 120; ++i) {
        o.painted = 0;
        QElapsedTimer t;
        t.start();
        send(o, QEvent::MouseMove, at(i), Qt::NoButton);
        // The update the move asked for waits for the widget's posted
        // update request; delivering it now paints the dirty region and
        // flushes it to the X server, which is what the user waits for.
        // (Sent to the window instead, it would repaint the whole window.)
        QEvent tick(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&o, &tick);
        shown.push_back(t.nsecsElapsed() / 1e6);
        share.push_back(double(o.painted) / (double(size.width()) * size.height()));
    }
    f.shown = median(shown);
    f.repainted = median(share);
    o.hide();
    // The whole overlay painted into an image.
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        send(o, QEvent::MouseMove, at(i), Qt::NoButton);
        o.render(&frame);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!o.magnifierActive())
        std::printf("warning: the magnifier was not showing\n");
    f.full = median(ms);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        if (size.width() > screen.width() || size.height() > screen.height()) {
            std::printf("%dx%d: skipped, the screen is %dx%d\n", size.width(), size.height(), screen.width(),
                        screen.height());
            continue;
        }
        const Frames m = pointerFrame(size);
        std::printf("pointer move, magnifier on, %dx%d: shown %.2f ms (%.1f %% of the overlay repainted), "
                    "whole repaint %.2f ms (one 60 Hz frame 16.7 ms; bound %s ms; ratio shown/frame %.2f)\n",
                    size.width(), size.height(), m.shown, m.repainted * 100, m.full,
                    size.width() > 1920 ? "16" : "8", m.shown / 16.7);
    }

    QTemporaryDir dir;
    const QImage big = busyImage(QSize(3840, 2160));
    const QString in = dir.filePath("in.png");
    const QString out = dir.filePath("out.png");
    big.save(in);
    BeautifyOptions options;
    options.rounded = true;
    options.border = true;
    options.shadow = true;
    options.shadowStrength = 100;
    const QPixmap source = QPixmap::fromImage(big);
    std::vector<double> ours;
    std::vector<double> magick;
    QSize outSize;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        const QPixmap styled = applyBeautify(source, options);
        ours.push_back(t.nsecsElapsed() / 1e6);
        outSize = styled.size();
        t.restart();
        const int rc = QProcess::execute("convert", {in, "(", "+clone", "-background", "black", "-shadow", "60x20+0+4",
                                                     ")", "+swap", "-background", "none", "-layers", "merge",
                                                     "+repage", out});
        magick.push_back(t.nsecsElapsed() / 1e6);
        if (rc != 0) {
            std::printf("convert failed (%d)\n", rc);
            return 1;
        }
    }
    // ImageMagick's time includes reading and writing the PNG; so does ours
    // once the image is in memory, which the overlay already has.
    const double a = median(ours);
    const double b = median(magick);
    std::printf("applyBeautify all switches, strength 100, 3840x2160 -> %dx%d: median %.1f ms\n", outSize.width(),
                outSize.height(), a);
    std::printf("ImageMagick drop shadow 60x20+0+4 of the same image: median %.1f ms\n", b);
    std::printf("ratio ours / ImageMagick: %.2f\n", a / b);
    return 0;
}
