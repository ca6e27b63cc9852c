// Memory and time of the screen-annotation overlay on a 3840 x 2160 overlay:
// 200 corner-to-corner strokes kept as vector data, against the baseline of
// one full-screen layer copy per stroke, measured side by side (the baseline
// with 20 strokes, scaled to 200, so the machine need not hold 6.6 GB).
//
//   tests/support/session.sh <build>/bench/annotate/bench_annotate_memory [runs]

#include "bench/support/benchsupport.h"
#include "annotate/annotateoverlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

// Scales the kernel's kB figure by 1024 to get bytes. The results below divide by 1e6, so a
// printed MB is a decimal one.
qint64 residentBytes()
{
    return qint64(bench::statusKb("VmRSS:")) * 1024;
}

// Delivers the event synchronously: sendEvent returns only once the widget has handled it, so a
// timer around this call covers the handler's work. The event can live on the stack because
// sendEvent takes no ownership.
void send(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButton b, Qt::MouseButtons bs)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Shifts the corners a little with i so that strokes differ yet stay inside 3840 x 2160: i = 0
// runs (20,20), (1900,1000), (3800,2100), and i = 199 runs (219,140), (1900,1199), (3601,1980).
QList<QPoint> strokePoints(int i)
{
    return {{20 + i, 20 + (i % 7) * 40}, {1900, 1000 + i}, {3800 - i, 2100 - (i % 5) * 30}};
}

using tessary::bench::median;

struct Run {
    double heldMb, rssMb, pushMs, undoMs;
};

Run runOverlay(int strokes)
{
    // Taken before the overlay exists, so the growth includes the overlay's own buffers as well as
    // the strokes.
    const qint64 before = residentBytes();
    auto* ov = new AnnotateOverlay(nullptr);
    ov->resize(3840, 2160);
    ov->ensureLayers();
    std::vector<double> pushes;
    // A key goes out before each stroke, cycling through these six; the modulus in the loop must
    // match the length of this list.
    const Qt::Key keys[] = {Qt::Key_P, Qt::Key_H, Qt::Key_L, Qt::Key_A, Qt::Key_R, Qt::Key_O};
    for (int i = 0; i < strokes; ++i) {
        QKeyEvent key(QEvent::KeyPress, keys[i % 6], Qt::NoModifier);
        QCoreApplication::sendEvent(ov, &key);
        const QList<QPoint> pts = strokePoints(i);
        send(ov, QEvent::MouseButtonPress, pts.first(), Qt::LeftButton, Qt::LeftButton);
        for (int k = 1; k < pts.size(); ++k)
            send(ov, QEvent::MouseMove, pts.at(k), Qt::NoButton, Qt::LeftButton);
        // The clock starts after the press and the moves, so a push is the cost of the release
        // alone.
        QElapsedTimer t;
        t.start();
        send(ov, QEvent::MouseButtonRelease, pts.last(), Qt::LeftButton, Qt::NoButton);
        pushes.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> undos;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        ov->commandStack().undo();
        undos.push_back(t.nsecsElapsed() / 1e6);
    }
    // Both memory figures are read after the 20 undos and before the delete.
    Run r{ov->heldBytes() / 1e6, (residentBytes() - before) / 1e6, median(pushes), median(undos)};
    delete ov;
    return r;
}

// One full-screen layer copy per stroke, composited on every rebuild.
Run runBaseline(int strokes)
{
    const qint64 before = residentBytes();
    const QSize size(3840, 2160);
    QList<QPixmap> layers;
    std::vector<double> pushes;
    QPixmap committed(size);
    for (int i = 0; i < strokes; ++i) {
        QPixmap layer(size);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::red, 4));
            const QList<QPoint> pts = strokePoints(i);
            p.drawLine(pts.at(0), pts.at(1));
            p.drawLine(pts.at(1), pts.at(2));
        }
        // Drawing the stroke is left out; the copy and the full recomposition are timed. Push k
        // draws k layers, so the time grows through the loop.
        QElapsedTimer t;
        t.start();
        // copy() duplicates the pixels; appending the pixmap itself would only share them.
        layers.append(layer.copy());
        committed.fill(Qt::transparent);
        QPainter p(&committed);
        for (const QPixmap& l : layers)
            p.drawPixmap(0, 0, l);
        pushes.push_back(t.nsecsElapsed() / 1e6);
    }
    // Four bytes a pixel make 33.2 MB a layer, about 664 MB for 20. The committed pixmap is not in
    // this sum, though it does count in the resident growth.
    qint64 held = 0;
    for (const QPixmap& l : layers)
        held += qint64(l.width()) * l.height() * 4;
    return {held / 1e6, (residentBytes() - before) / 1e6, median(pushes), 0};
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which max raises to one run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<double> held, rss, push, undo, baseHeld, baseRss, basePush;
    for (int r = 0; r < runs; ++r) {
        const Run a = runOverlay(200);
        const Run b = runBaseline(20);
        held.push_back(a.heldMb);
        rss.push_back(a.rssMb);
        push.push_back(a.pushMs);
        undo.push_back(a.undoMs);
        // Memory grows by one layer per stroke, so 20 strokes times 10 stand for 200: 664 MB
        // becomes about 6.6 GB. The push time is not scaled.
        baseHeld.push_back(b.heldMb * 10);
        baseRss.push_back(b.rssMb * 10);
        basePush.push_back(b.pushMs);
    }
    std::printf("200 strokes on 3840x2160, median of %d runs\n", runs);
    std::printf("  vector strokes:   held %.1f MB, resident +%.1f MB, push %.2f ms, undo %.2f ms\n",
                median(held), median(rss), median(push), median(undo));
    std::printf("  full-layer copies (20 measured, x10): held %.1f MB, resident +%.1f MB, push %.2f ms (at 20)\n",
                median(baseHeld), median(baseRss), median(basePush));
    std::printf("  held ratio baseline/vector: %.1fx\n", median(baseHeld) / std::max(median(held), 0.001));
    return 0;
}
