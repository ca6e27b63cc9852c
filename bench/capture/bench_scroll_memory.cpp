// Memory of a 4K scroll capture from the first frame to the saved result:
// a region of 1800 × 1080 at scale 2 (frames of 3600 × 2160 device pixels)
// scrolled 20 times by 800 rows, finished, and handed to the capture
// manager as the program does (copied to the clipboard, saved, recorded in
// the history), then pasted once by another program (xclip). Per run: the
// peak resident memory above the run's start (by the end of the stitching,
// of the saving and of the paste), and what is still resident once
// everything has settled; medians of 7 runs, against the result's own size.
// Each run is a process of its own (the bench runs
// itself with --one), as a tray just started makes it.
//
//   tests/support/session.sh <build>/bench/capture/bench_scroll_memory
#include "bench/support/benchsupport.h"
#include "capture/capturemanager.h"
#include "capture/scrollcaptureservice.h"
#include "core/configmanager.h"
#include "history/historymanager.h"
#include "history/storageservice.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;
using SCS = ScrollCaptureService;

namespace {


// Row y of a page of text that never repeats (word blocks of dark pixels on
// a light ground, in lines of 22 rows), without the page in memory: each
// frame is painted as the screen would show it.
void paintRow(uchar* line, int width, int y)
{
    auto* px = reinterpret_cast<QRgb*>(line);
    const QRgb ground = qRgb(250, 250, 248);
    for (int x = 0; x < width; ++x)
        px[x] = ground;
    const int inLine = y % 22;
    if (inLine < 3 || inLine >= 17)
        return;
    quint32 words = quint32(y / 22) * 2654435761u + 99;
    int x = 12 + int(words % 30);
    const int end = width - 60 - int((words >> 8) % quint32(width / 3));
    quint32 dots = quint32(y) * 40503u + 7;
    while (x < end) {
        words = words * 1664525u + 1013904223u;
        const int w = 12 + int((words >> 9) % 70);
        for (int xx = x; xx < std::min(x + w, width); ++xx) {
            dots = dots * 1103515245u + 12345u;
            if ((dots >> 16) & 3)
                px[xx] = qRgb(30 + int((dots >> 20) % 40), 30 + int((dots >> 12) % 40), 40 + int((dots >> 4) % 40));
        }
        x += w + 8;
    }
}

QImage frameAt(int top, int width, int height)
{
    QImage f(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        paintRow(f.scanLine(y), width, top + y);
    f.setDevicePixelRatio(2.0);
    return f;
}

// Lets queued work run: the background save, the history commit, the
// clipboard's answers.
void settle(CaptureManager& capture)
{
    capture.finishBackgroundWork();
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Freed blocks go back to the system, so RSS says what is still held.
    malloc_trim(0);
}

// One capture in a fresh process, as in a tray just started: prints
// "RESULT <width> <height> <peak MiB> <kept MiB>" on standard output.
int runOnce(QApplication& app)
{
    ConfigManager::instance().load();
    ConfigManager::instance().setCopyAfterCapture(true);
    ConfigManager::instance().setSaveAfterCapture(true);
    auto* history = new HistoryManager(&app);
    history->initialize();
    if (!StorageService::instance().isReady())
        std::fprintf(stderr, "warning: no history store\n");
    CaptureManager capture(CaptureManager::PinHooks{}, history);
    capture.setTrayMessage([](const QString&, const QString&) {});

    constexpr int kWidth = 3600;
    constexpr int kHeight = 2160;
    constexpr int kStep = 800;
    constexpr int kSteps = 20;
    SCS& svc = SCS::instance();
    int top = 0;
    svc.setFrameSource([&](const QRect&) { return frameAt(top, kWidth, kHeight); });
    QSize size;
    QObject::connect(&svc, &SCS::finishedWithImage, &app, [&](const QPixmap& p) {
        size = p.size();
        capture.publishCapturedPixmap(p, QStringLiteral("scroll"));
    });
    settle(capture);
    const long before = bench::statusKb("VmRSS:");
    bench::resetPeakMemory();
    svc.start(QRect(0, 0, kWidth / 2, kHeight / 2));
    for (int i = 0; i < kSteps; ++i) {
        top += kStep;
        svc.captureNow();
    }
    const long stitchedPeak = bench::statusKb("VmHWM:");
    svc.finish();
    settle(capture);
    const long savedPeak = bench::statusKb("VmHWM:");
    // Another program pastes it.
    QProcess paste;
    paste.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    paste.closeWriteChannel();
    qint64 pasted = 0;
    QElapsedTimer wait;
    wait.start();
    while (paste.state() != QProcess::NotRunning && wait.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        paste.waitForFinished(5);
        pasted += paste.readAllStandardOutput().size();
    }
    pasted += paste.readAllStandardOutput().size();
    settle(capture);
    const long peak = bench::statusKb("VmHWM:");
    const long after = bench::statusKb("VmRSS:");
    svc.setFrameSource({});
    std::fprintf(stderr, "one run: %dx%d, peak +%.1f MiB (stitching +%.1f, saving +%.1f), kept +%.1f MiB, pasted %lld bytes\n",
                 size.width(), size.height(), (peak - before) / 1024.0, (stitchedPeak - before) / 1024.0,
                 (savedPeak - before) / 1024.0, (after - before) / 1024.0, static_cast<long long>(pasted));
    std::printf("RESULT %d %d %.3f %.3f %.3f %.3f\n", size.width(), size.height(), (peak - before) / 1024.0,
                (after - before) / 1024.0, (stitchedPeak - before) / 1024.0, (savedPeak - before) / 1024.0);
    return pasted > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::isolateUserFolders();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (app.arguments().contains(QStringLiteral("--one")))
        return runOnce(app);

    std::vector<double> peaks, kept, peakRatio, keptRatio, stitching, saving;
    QSize size;
    for (int run = 0; run < 7; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one")});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            continue;
        }
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.value(0) != "RESULT" || f.size() < 7)
                continue;
            size = QSize(f.at(1).toInt(), f.at(2).toInt());
            const double imageMb = double(size.width()) * size.height() * 4 / 1048576.0;
            peaks.push_back(f.at(3).toDouble());
            kept.push_back(f.at(4).toDouble());
            peakRatio.push_back(peaks.back() / imageMb);
            keptRatio.push_back(kept.back() / imageMb);
            stitching.push_back(f.at(5).toDouble());
            saving.push_back(f.at(6).toDouble());
        }
    }
    const double imageMb = double(size.width()) * size.height() * 4 / 1048576.0;
    std::printf("4K scroll capture %dx%d (%.1f MiB of pixels), copied, saved, recorded and pasted once, in a fresh "
                "process each (%zu runs): peak above the start median %.1f MiB (%.2f x the image), kept after median "
                "%.1f MiB (%.2f x the image)\n",
                size.width(), size.height(), imageMb, peaks.size(), bench::median(peaks), bench::median(peakRatio),
                bench::median(kept), bench::median(keptRatio));
    std::printf("  peak by the end of each step, medians: stitched %.1f MiB (%.2f x), saved and recorded %.1f MiB "
                "(%.2f x), pasted %.1f MiB (%.2f x)\n",
                bench::median(stitching), bench::median(stitching) / imageMb, bench::median(saving),
                bench::median(saving) / imageMb, bench::median(peaks), bench::median(peaks) / imageMb);
    return 0;
}
