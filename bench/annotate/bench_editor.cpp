// The image editor on a 6000 x 4000 JPEG: from the file to the editor's
// first paint (the steps of openFileInEditor: read upright, new window,
// show) against `convert x.jpg null:` run side by side; then the resident
// memory after 300 rectangle strokes, against 8 x the image's pixel bytes
// plus the bytes the strokes' crops hold.
//
//   tests/support/session.sh <build>/bench/annotate/bench_editor [runs]

#include "bench/support/benchsupport.h"
#include "annotate/editorwindow.h"
#include "annotate/editorwindow_p.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

qint64 residentBytes()
{
    return qint64(bench::statusKb("VmRSS:")) * 1024;
}

using tessary::bench::median;

// Notes the first paint without swallowing it: the base filter returns false, so the widget still
// gets the event. The flag is set just before the widget paints, but the waiting loop sees it only
// after processEvents returns, when that painting is done.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};

// With a non-null keep the caller receives the window and must delete it; with null it is deleted
// here, after the time has been taken.
double openToFirstPaintMs(const QString& path, EditorWindow** keep)
{
    QElapsedTimer t;
    t.start();
    const QPixmap pixmap = QPixmap::fromImage(EditorWindow::readImageFile(path));
    auto* w = new EditorWindow(pixmap, path);
    FirstPaint watch;
    // Installed before show(), so that no paint can come before the watch is in place.
    w->installEventFilter(&watch);
    w->show();
    w->raise();
    w->activateWindow();
    // Events are pumped by hand because no event loop is running. A window that never paints ends
    // the wait after 60 s, and the result is then about 60000 ms, not an error value.
    while (!watch.painted && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    // The watch dies with this function, while a kept window lives on.
    w->removeEventFilter(&watch);
    if (keep)
        *keep = w;
    else
        delete w;
    return ms;
}

// Wall time of the whole child process, its start included. The null: target writes no picture, so
// the work is mainly reading and decoding.
double convertMs(const QString& path)
{
    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("convert"), {path, QStringLiteral("null:")});
    return t.nsecsElapsed() / 1e6;
}

void send(QWidget* w, QEvent::Type type, const QPointF& p, Qt::MouseButton b, Qt::MouseButtons bs)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), b, bs, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString jpg = dir.filePath(QStringLiteral("x.jpg"));
    // A photo-like picture: a gradient with noise, so the JPEG is not trivial.
    if (QProcess::execute(QStringLiteral("convert"),
                          {QStringLiteral("-size"), QStringLiteral("6000x4000"), QStringLiteral("gradient:#c07030-#204080"),
                           QStringLiteral("-attenuate"), QStringLiteral("0.4"), QStringLiteral("+noise"),
                           QStringLiteral("Gaussian"), QStringLiteral("-quality"), QStringLiteral("90"), jpg})
        != 0) {
        // execute returns a negative value when convert cannot start or crashes, and its exit code
        // otherwise, so a missing tool also stops the bench here.
        std::fprintf(stderr, "convert could not make the test picture\n");
        return 1;
    }
    std::printf("6000 x 4000 JPEG, %.1f MB on disk, %d runs\n", QFile(jpg).size() / 1e6, runs);

    // Warm both sides once (file cache, fonts, the first window).
    openToFirstPaintMs(jpg, nullptr);
    convertMs(jpg);
    std::vector<double> editor, convert;
    // The two sides alternate within each run, so a change in machine load falls on both.
    for (int i = 0; i < runs; ++i) {
        editor.push_back(openToFirstPaintMs(jpg, nullptr));
        convert.push_back(convertMs(jpg));
        // Nothing here enters exec(), so objects handed to deleteLater are destroyed by this
        // explicit call; otherwise they could pile up from run to run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double me = median(editor), mc = median(convert);
    std::printf("open to first paint: editor %.0f ms, convert x.jpg null: %.0f ms, ratio %.2f (target <= 1.5)\n", me,
                mc, me / mc);

    // Memory after 300 strokes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Read after the timing runs, so what they left resident is not counted as growth; the new
    // window, its picture and the strokes are.
    const qint64 before = residentBytes();
    EditorWindow* w = nullptr;
    openToFirstPaintMs(jpg, &w);
    w->setViewMode(EditorWindow::Edit);
    const QRectF r = w->imageRectOnWidget();
    QElapsedTimer strokes;
    strokes.start();
    for (int i = 0; i < 300; ++i) {
        // Spread over the picture, each 160 to 400 image pixels across.
        const QPointF from = r.topLeft() + QPointF(100 + (i * 197) % 5400, 100 + (i * 131) % 3400) * w->zoom();
        // This offset is in widget pixels, 40 to 99 by 30 to 69, and is not multiplied by the zoom
        // as the start point is. At a zoom of 0.25, 40 widget pixels span 160 image pixels.
        const QPointF to = from + QPointF(40 + i % 60, 30 + i % 40);
        send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        // Lets pending repaints run at i = 0, 20, up to 280; the call after the loop handles the
        // rest, still inside the stroke time.
        if (i % 20 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double strokeMs = strokes.nsecsElapsed() / 1e6;
    qint64 crops = 0;
    // The cast is unchecked, so it holds only while every command on this stack is an
    // EditorStroke.
    for (const auto& c : w->commandStack().commands())
        crops += static_cast<const editor::EditorStroke*>(c.get())->data().byteSize();
    const qint64 after = residentBytes();
    // 6000 x 4000 x 4 is 96 MB, so the limit is 768 MB plus the crops.
    const qint64 pixelBytes = qint64(6000) * 4000 * 4;
    const qint64 limit = 8 * pixelBytes + crops;
    // The verdict is only printed: going over the limit does not change the exit code.
    std::printf("300 strokes in %.0f ms (%d on the undo stack); resident growth %.0f MB; "
                "limit 8 x %.0f MB + crops %.1f MB = %.0f MB; %s\n",
                strokeMs, int(w->commandStack().commands().size()), (after - before) / 1e6, pixelBytes / 1e6,
                crops / 1e6, limit / 1e6, after - before < limit ? "within" : "OVER");
    delete w;
    return 0;
}
