// Scroll stitching: the frames a scroll capture grabs are whatever the
// screen shows, of any content, and (after a change of scaling, or a region
// the screen cut) of other sizes than the first. The input is a session: a
// region, then frames cut from a page at chosen rows (so that they overlap
// as real scrolling does) or painted from the input's own bytes, some with
// rows that stay put at the top and bottom, some taller or lower than the
// region, with undo, a lowered size limit, and the final frame of finish().
//
// Layout: byte 0 the width (16 … 271), byte 1 the region's height (32 …
// 287), byte 2 the page's seed; then steps of three bytes: an operation and
// two arguments (the switch below), at most a dozen of them.

#include "capture/scrollcaptureservice.h"
#include "fuzz/fuzzsupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <vector>

using namespace tessary;
using SCS = ScrollCaptureService;

namespace {

constexpr int kPageRows = 1536;

// A page of text-like rows: runs of rows drawn from a few patterns (blank,
// repeated, noisy), so that overlaps may be unique, ambiguous or absent.
QImage makePage(int width, uint8_t seed)
{
    QImage page(width, kPageRows, QImage::Format_RGB32);
    uint32_t state = seed * 2654435761u + 7;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int y = 0; y < kPageRows; ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        const uint32_t kind = (y / 13 + seed) % 5;
        for (int x = 0; x < width; ++x) {
            switch (kind) {
            case 0: row[x] = 0xffffffffu; break;                              // blank
            case 1: row[x] = (x / 7 + y) % 3 ? 0xffffffffu : 0xff141414u; break;  // repeats
            default: row[x] = 0xff000000u | (next() & 0xffffffu); break;      // unique
            }
        }
    }
    return page;
}

struct Session {
    int width = 16;
    int height = 32;
    QImage page;
    QImage next;
};

// Rows [top, top + h) of the page, wrapping; `header` rows at the top and
// `footer` rows at the bottom as the region's first frame shows them there
// (rows that stay put), whatever this frame's height.
QImage pageFrame(const Session& s, int top, int h, int header = 0, int footer = 0)
{
    QImage f(s.width, h, QImage::Format_RGB32);
    const auto wrap = [](int row) { return ((row % kPageRows) + kPageRows) % kPageRows; };
    for (int y = 0; y < h; ++y) {
        int src = wrap(top + y);
        if (y < header)
            src = wrap(y);
        else if (y >= h - footer)
            src = wrap(s.height - (h - y));
        std::memcpy(f.scanLine(y), s.page.constScanLine(src), size_t(s.width) * 4);
    }
    return f;
}

// A frame painted from the input's bytes, repeated: content nobody chose.
QImage bytesFrame(const Session& s, int h, const uint8_t* data, size_t size)
{
    QImage f(s.width, h, QImage::Format_RGB32);
    size_t at = 0;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(f.scanLine(y));
        for (int x = 0; x < s.width; ++x) {
            const uint8_t b = size ? data[at++ % size] : 0;
            row[x] = 0xff000000u | (uint32_t(b) * 0x010101u);
        }
    }
    return f;
}

void checkState(const Session& s)
{
    SCS& svc = SCS::instance();
    if (!svc.isActive())
        return;
    const QSize size = svc.accumulatedSize();
    TESSARY_FUZZ_CHECK(size.width() == s.width);
    TESSARY_FUZZ_CHECK(size.height() >= 1);
    TESSARY_FUZZ_CHECK(svc.frameCount() >= 1);
    TESSARY_FUZZ_CHECK(svc.canUndo() == (svc.frameCount() > 1));
    const QImage view = svc.accumulatedView();
    TESSARY_FUZZ_CHECK(view.size() == size);
    TESSARY_FUZZ_CHECK(svc.headerRows() >= 0 && svc.footerRows() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_stitcher";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    Session s;
    s.width = 16 + data[0];
    s.height = 32 + data[1];
    s.page = makePage(s.width, data[2]);
    s.next = pageFrame(s, 0, s.height);
    SCS& svc = SCS::instance();
    SCS::s_maxCanvasBytes = 268435456;
    svc.setFrameSource([&s](const QRect&) { return s.next; });
    QImage finished;
    bool ended = false;
    QObject context;
    QObject::connect(&svc, &SCS::finishedWithImage, &context, [&](const QPixmap& p) {
        finished = p.toImage();
        ended = true;
    });
    if (!svc.start(QRect(0, 0, s.width, s.height))) {
        svc.setFrameSource({});
        return 0;
    }
    checkState(s);
    int top = 0;
    // Sessions of a dozen steps: enough to reach every state, and each step
    // searches the whole frame.
    constexpr size_t kMaxSteps = 12;
    for (size_t at = 3, steps = 0; at + 3 <= size && steps < kMaxSteps && svc.isActive(); at += 3, ++steps) {
        const uint8_t op = data[at];
        const uint8_t a = data[at + 1];
        const uint8_t b = data[at + 2];
        switch (op % 8) {
        case 0:
        case 1:
        case 2:  // scroll down by a rows, a frame of the region's height
            top += a;
            s.next = pageFrame(s, top, s.height, b % 4 == 0 ? b % 60 : 0, b % 4 == 1 ? b % 60 : 0);
            svc.captureNow();
            break;
        case 3:  // a frame of another height (taller or lower than the region),
                 // with rows that stay put when a's low bits say so
            top += (a >> 2) % 32;
            s.next = pageFrame(s, top, 1 + b * 3, (a & 1) ? 20 : 0, (a & 2) ? 40 : 0);
            svc.captureNow();
            break;
        case 4:  // scroll back
            top = std::max(0, top - a);
            s.next = pageFrame(s, top, s.height);
            svc.captureNow();
            break;
        case 5: {  // content from the input itself
            const size_t n = std::min<size_t>(size - at, 64);
            s.next = bytesFrame(s, a % 2 ? s.height : 1 + b * 2, data + at, n);
            svc.captureNow();
            break;
        }
        case 6:
            (void)svc.undoLastFrame();
            break;
        case 7:  // a limit the canvas reaches soon
            SCS::s_maxCanvasBytes = qint64(s.width) * 4 * (s.height + 64 * (1 + a % 16));
            break;
        }
        checkState(s);
    }
    if (svc.isActive()) {
        const int frames = svc.frameCount();
        svc.finish();
        TESSARY_FUZZ_CHECK(ended);
        const SCS::Ending ending = svc.lastEnding();
        TESSARY_FUZZ_CHECK(ending.frames == frames || ending.frames == frames + 1);
        TESSARY_FUZZ_CHECK(finished.width() == s.width && finished.height() == ending.rows);
    }
    TESSARY_FUZZ_CHECK(!svc.isActive());
    svc.setFrameSource({});
    SCS::s_maxCanvasBytes = 268435456;
    return 0;
}
