// Scroll stitching: the time per frame for full-HD frames and for a 4K frame
// at scale 2, the overlap search beside OpenCV's matchTemplate (TM_SQDIFF, run
// by bench_scroll_cv.py in the same run over the same window and frame), what
// comparing every row of the overlap adds to a step, the share of the
// stitching corpus that comes out exact with the search alone and with the
// whole overlap compared, and the peak memory of a 20-frame session against
// the final image's size; a 20-pixel-wide region against a 480-pixel one.
//
//   tests/support/session.sh <build>/bench/capture/bench_scroll [python script]
// Needs python3-opencv for the peer.
#include "bench/support/benchsupport.h"
#include "capture/scrollcaptureservice.h"
#include "tests/capture/scrollcorpus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace tessary;
using SCS = ScrollCaptureService;

namespace {

// A page of text: dark word blocks on a light background in lines with gaps,
// a little noise, like a terminal or a web page.
QImage textPage(int width, int height, quint32 seed)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(qRgb(250, 250, 248));
    std::mt19937 rng(seed);
    const int lineH = 22;
    for (int top = 6; top + lineH < height; top += lineH) {
        int x = 12 + int(rng() % 30);
        const int end = width - 60 - int(rng() % (width / 3));
        while (x < end) {
            const int w = 12 + int(rng() % 70);
            for (int y = top + 3; y < top + 17; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int xx = x; xx < std::min(x + w, width); ++xx)
                    if ((rng() & 3) != 0)
                        line[xx] = qRgb(30 + int(rng() % 40), 30 + int(rng() % 40), 40 + int(rng() % 40));
            }
            x += w + 8;
        }
    }
    return img;
}

using tessary::bench::median;

// Per-frame time of one session of `frames` frames of w × h device pixels,
// stepping `step` rows each time. Returns the median of every frame.
double sessionFrameMs(int w, int h, qreal dpr, int frames, int step, const QImage& page)
{
    SCS& svc = SCS::instance();
    int top = 0;
    svc.setFrameSource([&](const QRect&) {
        QImage f = page.copy(0, top, w, h);
        f.setDevicePixelRatio(dpr);
        return f;
    });
    svc.start(QRect(0, 0, int(w / dpr), int(h / dpr)));
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 1; i < frames; ++i) {
        top += step;
        // The copy out of the page stands for the grab; it is timed apart.
        QElapsedTimer g;
        g.start();
        QImage probe = page.copy(0, top, w, h);
        const double grabMs = g.nsecsElapsed() / 1e6;
        (void)probe;
        t.start();
        svc.captureNow();
        ms.push_back(t.nsecsElapsed() / 1e6 - grabMs);
    }
    if (svc.frameCount() != frames)
        std::fprintf(stderr, "warning: %d of %d frames stitched\n", svc.frameCount(), frames);
    svc.cancel();
    svc.setFrameSource({});
    return median(ms);
}

quint64 rowSad(const QImage& a, int ra, const QImage& b, int rb, int cols)
{
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(ra));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(rb));
    quint64 sum = 0;
    for (int x = 0; x < cols; ++x)
        sum += quint64(std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                       std::abs(qBlue(pa[x]) - qBlue(pb[x])));
    return sum;
}

// The stitcher with the overlap search alone: its answer is taken as it
// is, and a frame whose rows each differ a little from the last one's is
// "no motion". The baseline the corpus is measured against.
struct SearchAloneStitcher {
    QImage canvas;
    QImage last;
    bool lost = false;

    void start(const QImage& first)
    {
        canvas = first.copy();
        last = first;
        lost = false;
    }

    void step(const QImage& frame, bool isFinal)
    {
        const int h = frame.height();
        const int cols = std::max(1, frame.width() - 24);
        if (!isFinal && last.size() == frame.size()) {
            bool same = true;
            for (int i = 0; i < h && same; ++i)
                same = rowSad(last, i, frame, i, cols) <= quint64(3 * cols + 3060);
            last = frame;
            if (same)
                return;
        }
        last = frame;
        const int m = isFinal ? 0 : 32;
        const int y = SCS::findOverlapOffsetImpl(canvas, frame, 32, m);
        if (y < 0) {
            // Only a frame lost in the stitchable range counts as told; one
            // found inside the bottom margin waits for the next.
            if (isFinal || SCS::findOverlapOffsetImpl(canvas, frame, 32, 0) < 0)
                lost = true;
            return;
        }
        const int W = std::min({canvas.height(), 128, std::max(h - 32 - m, 0)});
        if (y + W >= h)
            return;
        QImage grown(canvas.width(), canvas.height() - W + h - y, QImage::Format_RGB32);
        for (int r = 0; r < canvas.height() - W; ++r)
            std::memcpy(grown.scanLine(r), canvas.constScanLine(r), size_t(canvas.bytesPerLine()));
        for (int r = y; r < h; ++r)
            std::memcpy(grown.scanLine(canvas.height() - W + r - y), frame.constScanLine(r),
                        size_t(frame.bytesPerLine()));
        canvas = grown;
    }
};

scrollcorpus::Outcome searchAlone(const scrollcorpus::Session& session)
{
    const scrollcorpus::Page page = scrollcorpus::page(session.content);
    SearchAloneStitcher st;
    st.start(scrollcorpus::frame(page, 0, session.height));
    int top = 0;
    for (int t : scrollcorpus::tops(session)) {
        top = t;
        st.step(scrollcorpus::frame(page, top, session.height), false);
    }
    st.step(scrollcorpus::frame(page, top, session.height), true);
    return scrollcorpus::judge(session, st.canvas, st.lost, false);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString script = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(TESSARY_BENCH_DIR "/bench_scroll_cv.py");

    // 1. processFrame per frame.
    const QImage hd = textPage(1920, 1080 + 20 * 400, 3);
    const QImage uhd = textPage(3840, 2160 + 20 * 800, 4);
    std::vector<double> hdRuns, uhdRuns;
    for (int r = 0; r < 3; ++r) {
        hdRuns.push_back(sessionFrameMs(1920, 1080, 1.0, 20, 400, hd));
        uhdRuns.push_back(sessionFrameMs(3840, 2160, 2.0, 20, 800, uhd));
    }
    std::printf("processFrame 1920x1080: median %.2f ms per frame\n", median(hdRuns));
    std::printf("processFrame 3840x2160 (DPR 2 region): median %.2f ms per frame\n", median(uhdRuns));

    // 2. The overlap search beside matchTemplate over the same window and frame.
    QTemporaryDir dir;
    const QImage acc = hd.copy(0, 0, 1920, 1080);
    const QImage next = hd.copy(0, 400, 1920, 1080);
    const int W = 128;
    const int cols = 1920 - 24;
    acc.copy(0, 1080 - W, cols, W).save(dir.filePath(QStringLiteral("window.png")));
    // Candidates 32 … h − 32 − W, as the search with both margins.
    next.copy(0, 32, cols, 1080 - 64).save(dir.filePath(QStringLiteral("frame.png")));
    std::vector<double> ours;
    int found = -1;
    for (int r = 0; r < 31; ++r) {
        QElapsedTimer t;
        t.start();
        found = SCS::findOverlapOffsetImpl(acc, next, 32, 32);
        ours.push_back(t.nsecsElapsed() / 1e6);
    }
    QProcess py;
    // Debian's interpreter carries python3-opencv; another python3 first on
    // the path may not.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    py.start(python, {script, dir.filePath(QStringLiteral("window.png")),
                                         dir.filePath(QStringLiteral("frame.png")), QStringLiteral("31")});
    py.waitForFinished(120000);
    const QByteArray out = py.readAllStandardOutput().trimmed();
    const QList<QByteArray> parts = out.split(' ');
    const double cvMs = parts.value(0).toDouble();
    const int cvY = parts.value(1).toInt() + 32;
    std::printf("overlap search: median %.2f ms (y = %d); matchTemplate TM_SQDIFF: median %.2f ms (y = %d); "
                "ratio %.2f\n",
                median(ours), found, cvMs, cvY, cvMs > 0 ? median(ours) / cvMs : 0.0);
    if (py.exitCode() != 0 || cvMs <= 0)
        std::fprintf(stderr, "matchTemplate peer failed: %s\n", py.readAllStandardError().constData());

    // 3. What comparing every row of the overlap adds to a step: the whole
    // analysis of a frame against the search alone on the same frames, timed
    // in turns, as a share of the step without it.
    {
        const auto added = [](const char* what, const QImage& view, const QImage& previous, const QImage& frame,
                              double stepMs) {
            std::vector<double> analysis, search;
            for (int r = 0; r < 41; ++r) {
                QElapsedTimer t;
                t.start();
                (void)SCS::analyzeFrame(view, previous, frame, false);
                analysis.push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                (void)SCS::findOverlapOffsetImpl(view, frame, 32, 32);
                search.push_back(t.nsecsElapsed() / 1e6);
            }
            const double extra = std::max(0.0, median(analysis) - median(search));
            std::printf("step %s: median %.3f ms; analysis %.3f ms, the search alone %.3f ms: the whole-overlap "
                        "check adds %.3f ms, %.1f %% of the step without it\n",
                        what, stepMs, median(analysis), median(search), extra,
                        100.0 * extra / std::max(1e-9, stepMs - extra));
        };
        added("1920x1080", acc.copy(), hd.copy(0, 0, 1920, 1080), next, median(hdRuns));

        // A terminal log region: 470 × 485, rows that differ only in a number,
        // 20 lines a step; frames painted beforehand, so a grab costs nothing.
        const scrollcorpus::Page page = scrollcorpus::page(scrollcorpus::Content::Numbered);
        std::vector<QImage> frames;
        for (int i = 0; i < 16; ++i)
            frames.push_back(scrollcorpus::frame(page, i * 20 * page.lineHeight, 485));
        std::vector<double> stepMs;
        for (int r = 0; r < 5; ++r) {
            SCS& svc = SCS::instance();
            size_t at = 0;
            svc.setFrameSource([&](const QRect&) { return frames[at]; });
            svc.start(QRect(0, 0, page.width, 485));
            for (at = 1; at < frames.size(); ++at) {
                QElapsedTimer t;
                t.start();
                svc.captureNow();
                stepMs.push_back(t.nsecsElapsed() / 1e6);
            }
            if (svc.frameCount() != int(frames.size()))
                std::fprintf(stderr, "warning: %d of %zu frames stitched\n", svc.frameCount(), frames.size());
            svc.cancel();
            svc.setFrameSource({});
        }
        added("470x485 (numbered rows, 20 lines)", frames[0], frames[0], frames[1], median(stepMs));
    }

    // 4. The corpus: the share stitched exactly with the search alone and
    // with every row of the overlap compared.
    {
        int cases = 0, exactAlone = 0, exactWhole = 0, wrongAlone = 0, wrongWhole = 0, toldWhole = 0;
        for (scrollcorpus::Content c : scrollcorpus::allContents()) {
            for (const scrollcorpus::StepPattern& p : scrollcorpus::stepPatterns()) {
                scrollcorpus::Session s;
                s.content = c;
                s.steps = p.steps;
                const scrollcorpus::Outcome alone = searchAlone(s);
                const scrollcorpus::Outcome whole = scrollcorpus::runService(s);
                ++cases;
                exactAlone += alone.exact;
                exactWhole += whole.exact;
                wrongAlone += alone.wrongSeam;
                wrongWhole += whole.wrongSeam;
                toldWhole += !whole.exact && !whole.wrongSeam && whole.told;
                std::printf("  corpus %-19s %-23s search alone: %-40s whole overlap: %s\n",
                            qPrintable(scrollcorpus::contentName(c)), qPrintable(p.name),
                            qPrintable(scrollcorpus::describe(alone)), qPrintable(scrollcorpus::describe(whole)));
            }
        }
        std::printf("corpus of %d sessions: exact with the search alone %d (%.0f %%, %d wrong seams); with the "
                    "whole overlap %d (%.0f %%, %d wrong seams, %d told)\n",
                    cases, exactAlone, 100.0 * exactAlone / cases, wrongAlone, exactWhole,
                    100.0 * exactWhole / cases, wrongWhole, toldWhole);
    }

    // 5. A narrow region against a wide one: 100 frames of a 20-pixel strip
    // and of a 480-pixel one, 480 rows tall, stepping 300 rows; sessions in
    // turns, 7 of each. Each frame's whole cost (analysis, merge, preview)
    // should follow the pixels, so the strip costs less than the wide one.
    {
        constexpr int kFrames = 100;
        constexpr int kRows = 480;
        constexpr int kStep = 300;
        const auto session = [](int width, const QImage& page) {
            SCS& svc = SCS::instance();
            int top = 0;
            svc.setFrameSource([&](const QRect&) { return page.copy(0, top, width, kRows); });
            QElapsedTimer t;
            t.start();
            svc.start(QRect(0, 0, width, kRows));
            for (int i = 1; i < kFrames; ++i) {
                top += kStep;
                svc.captureNow();
            }
            const double ms = t.nsecsElapsed() / 1e6;
            if (svc.frameCount() != kFrames)
                std::fprintf(stderr, "warning: %d of %d frames stitched at width %d\n", svc.frameCount(), kFrames,
                             width);
            svc.cancel();
            svc.setFrameSource({});
            return ms;
        };
        // Rows of noise: a 20-pixel strip leaves one column to compare (the
        // scroll bar's 24 are skipped), and that column must still be unique.
        const auto noisePage = [](int width, int height) {
            QImage img(width, height, QImage::Format_RGB32);
            std::mt19937 rng(29);
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < width; ++x)
                    line[x] = 0xff000000u | (rng() & 0xffffffu);
            }
            return img;
        };
        const QImage narrowPage = noisePage(20, kRows + kFrames * kStep);
        const QImage widePage = noisePage(480, kRows + kFrames * kStep);
        std::vector<double> narrow, wide;
        for (int r = 0; r < 7; ++r) {
            narrow.push_back(session(20, narrowPage));
            wide.push_back(session(480, widePage));
        }
        std::printf("scroll capture, %d frames of %d rows: 20 px wide median %.1f ms (%.3f ms a frame), 480 px wide "
                    "median %.1f ms (%.3f ms a frame); narrow / wide %.2f (pixels 0.04)\n",
                    kFrames, kRows, median(narrow), median(narrow) / kFrames, median(wide), median(wide) / kFrames,
                    median(narrow) / std::max(1e-9, median(wide)));
    }

    // 6. Peak memory of a 20-frame session (frames are made one at a time,
    // as grabs are).
    {
        SCS& svc = SCS::instance();
        int top = 0;
        svc.setFrameSource([&](const QRect&) { return hd.copy(0, top, 1920, 1080); });
        bench::resetPeakMemory();
        const long base = bench::statusKb("VmRSS:");
        bench::resetPeakMemory();
        QPixmap result;
        QObject::connect(&svc, &SCS::finishedWithImage, &app, [&result](const QPixmap& p) { result = p; });
        svc.start(QRect(0, 0, 1920, 1080));
        for (int i = 1; i < 20; ++i) {
            top += 400;
            svc.captureNow();
        }
        svc.finish();
        const long peak = bench::statusKb("VmHWM:");
        const double finalMb = double(result.width()) * result.height() * 4 / 1048576.0;
        const double frameMb = 1920.0 * 1080 * 4 / 1048576.0;
        const double usedMb = (peak - base) / 1024.0;
        std::printf("20-frame session %dx%d: peak above start %.1f MiB; final image %.1f MiB; "
                    "budget 2 x final + frame %.1f MiB; ratio %.2f\n",
                    result.width(), result.height(), usedMb, finalMb, 2 * finalMb + frameMb,
                    usedMb / (2 * finalMb + frameMb));
        svc.setFrameSource({});
    }
    return 0;
}
