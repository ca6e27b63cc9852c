// Recording timings (run inside an X session, e.g.
// tests/support/session.sh /path/to/bench_recording [--quick]):
//  - the built-in GIF encoder against ImageMagick's convert -delay 10 -loop 0
//    on the same 100 frames of 800x600 desktop-like content: time and size;
//  - the PNG dump sink at 1920x1080: frames written per second;
//  - the frame timer at 10, 15 and 30 fps over 10 s each: median deviation of
//    the recording's frame intervals from the nominal one, beside a bare
//    precise QTimer ticking in the same event loop;
//  - --fullhd [runs]: a 10 s GIF recording of the whole 1920x1080 screen at
//    10 fps through gifski while a terminal scrolls on the upper half and a
//    picture as busy as a photo changes ten times a second on the lower one
//    (ImageMagick's animate of plasma fractals), as a user records a video:
//    frames kept (100 wanted), the frame rate measured, and the time from
//    stop to the finished file (the frames' flush, then gifski). Run it on
//    two cores, with gifski on the PATH:
//      PATH=<build>/bin:$PATH taskset -c 0,1 tests/support/session.sh \
//        <build>/bench/recording/bench_recording --fullhd 7

#include "bench/support/benchsupport.h"
#include "core/configmanager.h"
#include "recording/gifencoder.h"
#include "recording/recordingservice.h"
#include "recording/videosink.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

using tessary::bench::median;

// A desktop: a gradient wallpaper, two windows with title bars, a terminal
// whose text scrolls by one line per frame, a few icons.
QImage desktopFrame(int w, int h, int n)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 60, 110));
    g.setColorAt(1, QColor(120, 70, 140));
    p.fillRect(img.rect(), g);
    // Hues run from 0 to 300 in steps of 60, within the 0 to 359 that fromHsv accepts.
    for (int i = 0; i < 6; ++i)
        p.fillRect(20, 20 + i * 70, 48, 48, QColor::fromHsv(i * 60, 160, 220));
    // The layout scales with the frame. At 800x600 the terminal is 440x420, which gives 26 text
    // rows of 16 pixels, and the document beside it is 221x360, which leaves 20 pixels free at the
    // right edge.
    const QRect term(100, 40, w * 55 / 100, h * 70 / 100);
    p.fillRect(term.adjusted(0, -24, 0, 0), QColor(60, 60, 60));
    p.fillRect(term, Qt::black);
    p.setPen(QColor(200, 255, 200));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(13);
    p.setFont(mono);
    // Every number in a row depends on line + n alone, so row 5 of frame 0 reappears as row 4 of
    // frame 1. Nothing outside the terminal uses n, so the rest of the picture stays the same from
    // frame to frame.
    for (int line = 0; line < term.height() / 16; ++line)
        p.drawText(term.left() + 6, term.top() + 14 + line * 16,
                   QStringLiteral("%1  build step %2: compiling module_%3.cpp ... ok")
                       .arg(line + n, 4).arg((line + n) * 7 % 97).arg((line + n) * 13 % 251));
    const QRect doc(term.right() + 20, 80, w - term.right() - 40, h * 60 / 100);
    p.fillRect(doc.adjusted(0, -24, 0, 0), QColor(220, 220, 225));
    p.fillRect(doc, Qt::white);
    p.setPen(Qt::black);
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(12);
    p.setFont(sans);
    for (int line = 0; line < doc.height() / 18; ++line)
        p.drawText(doc.left() + 8, doc.top() + 16 + line * 18, QStringLiteral("Paragraph text, line %1").arg(line));
    p.fillRect(0, h - 32, w, 32, QColor(40, 40, 40));
    return img;
}

// The frames are drawn and saved before any clock starts, so neither encoder is charged for making
// them. The built-in encoder then reads the images from memory, while convert has to start up and
// decode the PNG files within its measured time.
void benchGif(int frames, int runs)
{
    QTemporaryDir dir;
    std::vector<QImage> images;
    QStringList pngs;
    for (int i = 0; i < frames; ++i) {
        images.push_back(desktopFrame(800, 600, i));
        const QString png = dir.filePath(QStringLiteral("f%1.png").arg(i, 4, 10, QLatin1Char('0')));
        images.back().save(png);
        pngs << png;
    }
    std::vector<double> ours, theirs;
    qint64 oursSize = 0, theirsSize = 0;
    for (int r = 0; r < runs; ++r) {
        const QString a = dir.filePath(QStringLiteral("ours.gif"));
        QElapsedTimer t;
        t.start();
        {
            // The inner block destroys the encoder before the clock is read, so its clean-up
            // counts too. The 100 ms per frame equals convert's -delay 10, which counts in
            // hundredths of a second.
            GifEncoder enc(a, 800, 600);
            enc.open();
            for (const QImage& img : images)
                enc.addFrame(img, 100);
            enc.close();
        }
        ours.push_back(t.nsecsElapsed() / 1e6);
        oursSize = QFileInfo(a).size();

        const QString b = dir.filePath(QStringLiteral("im.gif"));
        QStringList args = {QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("-loop"), QStringLiteral("0")};
        args += pngs;
        args << b;
        // Calling start again resets the clock, so building the argument list is left out of
        // convert's time.
        t.start();
        QProcess::execute(QStringLiteral("convert"), args);
        theirs.push_back(t.nsecsElapsed() / 1e6);
        theirsSize = QFileInfo(b).size();
    }
    // Times are medians over the runs, but the sizes are those of the last run. A speed ratio
    // above 1 means the built-in encoder was faster, and a size ratio below 1 means its file was
    // smaller.
    const double mo = median(ours), mt = median(theirs);
    std::printf("GIF, %d frames 800x600, median of %d runs:\n", frames, runs);
    std::printf("  GifEncoder          %8.0f ms  %9lld bytes\n", mo, (long long)oursSize);
    std::printf("  convert -delay 10   %8.0f ms  %9lld bytes\n", mt, (long long)theirsSize);
    std::printf("  speed ratio (convert / ours) %.2f, size ratio (ours / convert) %.2f\n", mt / mo,
                double(oursSize) / double(theirsSize));
}

// Four different frames are prepared and written in turn, so drawing stays out of the timing and
// memory stays bounded however many frames are asked for. The directory is declared before the
// sink, so it is removed only after the sink is gone.
void benchPngDump(int frames)
{
    QTemporaryDir dir;
    std::vector<QImage> images;
    for (int i = 0; i < 4; ++i)
        images.push_back(desktopFrame(1920, 1080, i * 3));
    std::unique_ptr<VideoSink> sink = makePngDumpSink(dir.path());
    sink->open(nullptr);
    std::vector<double> each;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer t;
        t.start();
        sink->writeFrame(images[size_t(i) % images.size()], 100);
        each.push_back(t.nsecsElapsed() / 1e6);
    }
    // Taken before close, so the rate covers the writeFrame calls and not the closing work.
    // Dividing by 1e9 gives seconds here, while the single frames are kept in milliseconds.
    const double total = all.nsecsElapsed() / 1e9;
    sink->close(nullptr);
    std::printf("PNG dump, %d frames 1920x1080: median %.1f ms per frame, %.1f frames/s (nominal 10)\n",
                frames, median(each), frames / total);
}

// Compares the time stamps the service reports for its frames with the ticks of a plain timer in
// the same event loop. Delays in the loop hit both, so the plain timer shows how much of the
// deviation comes from the machine rather than from the recording.
void benchTimer(int fps, int seconds)
{
    ConfigManager::instance().setRecordingFps(fps);
    RecordingService svc;
    std::vector<double> recDev, bareDev;
    qint64 lastRec = -1;
    // Kept as a fraction, because 15 fps means 66.67 ms. The plain timer takes whole milliseconds
    // and is set to 66, so about 0.67 ms of its deviation at 15 fps is rounding; at 10 fps the
    // interval is exactly 100.
    const double nominal = 1000.0 / fps;
    QObject::connect(&svc, &RecordingService::recordingProgress, [&](int, int ms) {
        // The first report only sets the starting point, as -1 means there is no earlier frame. So
        // n reports give n - 1 intervals.
        if (lastRec >= 0)
            recDev.push_back(std::abs((ms - lastRec) - nominal));
        lastRec = ms;
    });
    QTimer bare;
    bare.setTimerType(Qt::PreciseTimer);
    bare.setInterval(1000 / fps);
    QElapsedTimer bareClock;
    qint64 lastBare = -1;
    QObject::connect(&bare, &QTimer::timeout, [&] {
        const qint64 now = bareClock.elapsed();
        if (lastBare >= 0)
            bareDev.push_back(std::abs((now - lastBare) - nominal));
        lastBare = now;
    });
    QTemporaryDir dir;
    bareClock.start();
    bare.start();
    svc.start(QRect(100, 100, 320, 240), dir.filePath(QStringLiteral("t.gif")));
    QElapsedTimer wait;
    wait.start();
    // The ticks of both timers are delivered from this loop, so it has to keep handling events for
    // the whole period.
    while (wait.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    svc.stop();
    bare.stop();
    bool done = false;
    QObject::connect(&svc, &RecordingService::recordingFinished, [&] { done = true; });
    QObject::connect(&svc, &RecordingService::recordingFailed, [&] { done = true; });
    // Failure ends the wait as well, since the intervals are already collected and the file itself
    // is not looked at. Returning sooner would destroy the service and the directory while the
    // recording is still being finished.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("Frame timer %2d fps over %d s: median deviation %.1f ms over %zu intervals "
                "(bare precise QTimer beside it: %.1f ms)\n",
                fps, seconds, median(recDev), recDev.size(), median(bareDev));
}

// Result of one full-screen recording. Both times count from the same moment just before stop, so
// their difference is the export: ready after 400 ms and a file after 1900 ms mean 1500 ms of
// export. The figures count only when ok is true.
struct FullHdRun {
    int frames = 0;
    int fps = 0;
    double stopToFileMs = 0;
    double stopToReadyMs = 0;
    bool ok = false;
};

// Records the screen once and follows the service through its signals: after stop,
// recordingReadyForTrim brings the frame count and rate and starts the export, and
// recordingFinished then marks the run as good. Unlike benchTimer it uses the shared service
// instance, which lives on after this call.
FullHdRun recordFullHd(int seconds)
{
    FullHdRun run;
    ConfigManager::instance().setRecordingFps(10);
    ConfigManager::instance().setGifMaxWidth(0);
    RecordingService& svc = RecordingService::instance();
    QTemporaryDir dir;
    QElapsedTimer sinceStop;
    bool done = false;
    QMetaObject::Connection ready = QObject::connect(
        &svc, &RecordingService::recordingReadyForTrim, [&](const QString&, int n, int fps, const QString&) {
            run.frames = n;
            run.fps = fps;
            // The time is read before the export is requested, so it holds only the flush of the
            // frames. The export is requested here at once, with no trimming step in between,
            // because the wait below ends only on recordingFinished or recordingFailed.
            run.stopToReadyMs = sinceStop.nsecsElapsed() / 1e6;
            svc.exportSegments({});
        });
    QMetaObject::Connection finished = QObject::connect(&svc, &RecordingService::recordingFinished, [&] {
        run.stopToFileMs = sinceStop.nsecsElapsed() / 1e6;
        run.ok = true;
        done = true;
    });
    // Leaves ok false but still sets done, otherwise the wait for the file would never end.
    QMetaObject::Connection failed = QObject::connect(&svc, &RecordingService::recordingFailed, [&](const QString& why) {
        std::fprintf(stderr, "recording failed: %s\n", qPrintable(why));
        done = true;
    });
    if (!svc.start(QRect(0, 0, 1920, 1080), dir.filePath(QStringLiteral("r.gif")))) {
        std::fprintf(stderr, "recording did not start\n");
        return run;
    }
    if (!svc.usesGifski())
        std::fprintf(stderr, "gifski not found: the built-in encoder records (put the build's bin on PATH)\n");
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The clock starts before stop is called, so time spent inside stop counts too, and the
    // handlers find a running clock even if a signal arrives during that call.
    sinceStop.start();
    svc.stop();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The handlers refer to local variables of this call while the service lives on. Left
    // connected, they would write to variables that no longer exist when the next run's signals
    // arrive, and would request a second export.
    QObject::disconnect(ready);
    QObject::disconnect(finished);
    QObject::disconnect(failed);
    return run;
}

// Starts the two moving programs once and keeps them running across all the runs, so each
// recording sees the same kind of content. Runs that fail are left out of the medians.
void benchFullHd(int runs)
{
    // Something that changes every frame, as a terminal does.
    QProcess term;
    // The shell loop has no end of its own; the terminal runs until it is killed after the last
    // recording.
    term.start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("200x60+0+0"), QStringLiteral("-e"),
                                         QStringLiteral("sh -c 'while :; do ls -la /usr/lib/x86_64-linux-gnu; done'")});
    term.waitForStarted(5000);
    // A started process does not yet have its window on the screen. The pause gives it time to
    // appear, so that the first recording does not catch an empty desktop.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Three busy pictures, shown in turn beneath the terminal.
    QTemporaryDir pictures;
    // A delay of 10 hundredths of a second changes the picture about once per frame at 10 fps. The
    // offset of 540 puts the 1920x540 pictures on the lower half of a 1080 pixel high screen.
    QStringList animateArgs{QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("-geometry"),
                            QStringLiteral("+0+540")};
    // Fixed seeds 1 to 3 repeat the same plasma settings each time the program is run, which keeps
    // results comparable. The pictures are made before recording begins, so convert does not
    // compete with it for the processor.
    for (int i = 0; i < 3; ++i) {
        const QString f = pictures.filePath(QStringLiteral("p%1.png").arg(i));
        QProcess::execute(QStringLiteral("convert"),
                          {QStringLiteral("-seed"), QString::number(i + 1), QStringLiteral("-size"),
                           QStringLiteral("1920x540"), QStringLiteral("plasma:fractal"), f});
        animateArgs << f;
    }
    QProcess video;
    video.start(QStringLiteral("animate"), animateArgs);
    video.waitForStarted(5000);
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<double> frames, fps, stop, flush;
    for (int r = 0; r < runs; ++r) {
        // 10 s at the 10 fps set in recordFullHd is where the 100 wanted frames come from.
        const FullHdRun one = recordFullHd(10);
        if (!one.ok)
            continue;
        frames.push_back(one.frames);
        fps.push_back(one.fps);
        stop.push_back(one.stopToFileMs);
        flush.push_back(one.stopToReadyMs);
        std::printf("  run %d: %d frames, measured %d fps, stop to file %.0f ms (frames flushed after %.0f ms)\n",
                    r + 1, one.frames, one.fps, one.stopToFileMs, one.stopToReadyMs);
    }
    // Neither program ends by itself, so both are killed and waited for. This comes before the
    // check for an empty result, so they are stopped even when no run succeeded.
    video.kill();
    video.waitForFinished(3000);
    term.kill();
    term.waitForFinished(3000);
    // With no good run there is nothing to take a median of. The four lists grow together, so
    // checking one is enough, and its size is the number of good runs printed below.
    if (frames.empty())
        return;
    std::printf("10 s GIF recording of 1920x1080 at 10 fps (gifski), %zu runs on %u cores: median %.0f frames "
                "kept (100 wanted), measured %.0f fps, stop to file %.0f ms, of which the frames' flush %.0f ms\n",
                frames.size(), QThread::idealThreadCount(), median(frames), median(fps), median(stop),
                median(flush));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ConfigManager::instance().load();
    // The run count is the argument after --fullhd, or 7 if none follows. Text that is not a
    // number converts to 0 and is raised to 1, so "--fullhd --quick" makes one run. This mode
    // returns without the other measurements.
    if (const int at = int(app.arguments().indexOf(QStringLiteral("--fullhd"))); at >= 0) {
        benchFullHd(qMax(1, app.arguments().value(at + 1, QStringLiteral("7")).toInt()));
        return 0;
    }
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    benchGif(quick ? 20 : 100, quick ? 1 : 3);
    benchPngDump(quick ? 10 : 40);
    // Each rate gets a service of its own inside benchTimer. Ten seconds at 10 fps give about 100
    // intervals for the median, the 2 s of a quick run only about 20.
    for (int fps : {10, 15, 30})
        benchTimer(fps, quick ? 2 : 10);
    return 0;
}
