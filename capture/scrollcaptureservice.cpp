// The scroll capture session: grabbing frames as the page scrolls, merging each
// placed frame into the canvas at its seam, undo, and the preview and result.

#include "capture/scrollcaptureservice.h"

#include "capture/rounding.h"
#include "capture/scrollcaptureservice_pixels.h"
#include "core/logging.h"
#include "platform/globalmouseservice.h"
#include "platform/screencaptureservice.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessary {

// 256 MiB. At four bytes a pixel, a canvas 1000 pixels wide may grow to 67108 rows. A first frame
// larger than this is still accepted whole by beginWithFrame.
qint64 ScrollCaptureService::s_maxCanvasBytes = 268435456;

namespace {

constexpr int kScrollThumbRows = 2000;
constexpr int kScrollThumbWidth = 480;

// Gives each frame four bytes per pixel, which the row-by-row memcpy into the canvas relies on. A
// positive fallback ratio wins over the frame's own: the first frame passes 0 and keeps its ratio,
// later ones take over the canvas's. The negated test also catches NaN.
QImage normalisedFrame(QImage frame, qreal fallbackDpr)
{
    const qreal own = frame.devicePixelRatio();
    if (frame.format() != QImage::Format_RGB32)
        frame = frame.convertToFormat(QImage::Format_RGB32);
    qreal dpr = fallbackDpr > 0 ? fallbackDpr : own;
    if (!(dpr > 0))
        dpr = 1.0;
    frame.setDevicePixelRatio(dpr);
    return frame;
}

QPixmap buildPreviewThumbnail(const QImage& image)
{
    if (image.isNull() || image.height() <= 0)
        return QPixmap();
    // Shows the newest part only: of 5000 stitched rows, the thumbnail starts at row 3000. The
    // tail borrows the canvas memory, which can be moved or freed later, so the unscaled path
    // makes a deep copy.
    const int rows = std::min(image.height(), kScrollThumbRows);
    // The last rows scaled straight from the canvas: no copy of them first.
    const QImage tail(image.constScanLine(image.height() - rows), image.width(), rows, image.bytesPerLine(),
                      image.format());
    // Never enlarged: a narrow region's thumbnail costs what its pixels do
    // (a 20-pixel strip made 480 wide was 48000 rows, 92 MB, per frame); the
    // preview scales it to its box anyway.
    if (tail.width() <= kScrollThumbWidth)
        return QPixmap::fromImage(tail.copy());
    return QPixmap::fromImage(tail.scaledToWidth(kScrollThumbWidth, Qt::FastTransformation));
}

}  // namespace

ScrollCaptureService::ScrollCaptureService()
{
    // Each wheel step restarts this single-shot timer, so a frame is grabbed only once the wheel
    // has been quiet for kWheelSettleMs.
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kWheelSettleMs);
    connect(m_debounce, &QTimer::timeout, this, &ScrollCaptureService::onDebounceFire);
    // Queued, so the slot runs later from this object's event loop and not inside the emitter's
    // call.
    connect(&GlobalMouseService::instance(), &GlobalMouseService::globalWheel, this,
            &ScrollCaptureService::onGlobalWheel, Qt::QueuedConnection);
}

ScrollCaptureService::~ScrollCaptureService()
{
    freeCanvas();
}

void ScrollCaptureService::freeCanvas()
{
    // The canvas comes from malloc and realloc, so it must go back through free. Clearing the
    // pointer makes a second call harmless.
    std::free(m_canvas);
    m_canvas = nullptr;
    m_canvasWidth = 0;
    m_canvasRows = 0;
    m_canvasBytesPerLine = 0;
    m_canvasDpr = 1.0;
}

bool ScrollCaptureService::mayStart(const QRect& region) const
{
    // A start that is still settling counts as a running session, so two starts cannot overlap.
    if (m_active || m_pendingStart) {
        qCWarning(txService) << "ScrollCapture::start while active · ignore";
        return false;
    }
    // QRect's right and bottom are inclusive, so the differences are one less than the size: the
    // smallest region accepted is 16 pixels wide and 32 high.
    if (!(region.right() - region.left() > 14 && region.bottom() - region.top() > 30)) {
        qCWarning(txService) << "Region too small:" << region;
        return false;
    }
    return true;
}

bool ScrollCaptureService::start(const QRect& region)
{
    if (!mayStart(region))
        return false;
    // Takes the first grab as it is, without waiting for the region to settle as startOnceSettled
    // does.
    return beginWithGrab(region, m_frameSource ? m_frameSource(region) : grabRegion(region));
}

bool ScrollCaptureService::beginWithGrab(const QRect& region, QImage frame)
{
    if (frame.isNull()) {
        qCWarning(txService) << "ScrollCapture · first frame grab failed · region =" << region;
        return false;
    }
    return beginWithFrame(region, std::move(frame));
}

// The picker has only just left the screen. Without a compositing manager
// its pixels stay until the windows below repaint what it covered, which on
// a busy machine can take a while (and for a window of ours, needs this
// thread): the first frame is the first grab that a grab a moment later
// confirms, so it cannot carry the picker's frame and handles. A region that
// never holds still (a video) is taken as it is after a short while. The
// grabs are spaced by a timer, so the tray, the bridge and every window go
// on meanwhile.
void ScrollCaptureService::startOnceSettled(const QRect& region, std::function<void(bool started)> then)
{
    if (!mayStart(region)) {
        then(false);
        return;
    }
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        m_settleTimer->setInterval(kSettlePauseMs);
        connect(m_settleTimer, &QTimer::timeout, this, &ScrollCaptureService::settleStep);
    }
    // The first grab follows at once, without waiting for the timer. With a frame source set, or
    // when that grab fails, the callback therefore runs before startOnceSettled returns.
    m_pendingStart = PendingStart{region, QImage(), 0, std::move(then)};
    settleStep();
}

void ScrollCaptureService::settleStep()
{
    if (!m_pendingStart)
        return;
    PendingStart& pending = *m_pendingStart;
    QImage now = m_frameSource ? m_frameSource(pending.region) : grabRegion(pending.region);
    ++pending.grabs;
    // Compares pixels with the previous grab. For grabs A, B, B the second replaces A and the
    // third confirms B, unless kSettleMaxGrabs ends the wait earlier. The first grab has nothing
    // to compare with and cannot be confirmed.
    const bool confirmed = !pending.frame.isNull() && now == pending.frame;
    if (pending.grabs > 1 && !confirmed && !now.isNull())
        qCDebug(txService) << "ScrollCapture · region still changing after the picker closed · grab"
                           << pending.grabs - 1;
    // A failed grab is stored too. It ends the wait, and beginWithGrab turns it into a failed
    // start.
    pending.frame = std::move(now);
    // A stand-in frame source has nothing to settle.
    const bool done =
        confirmed || pending.frame.isNull() || m_frameSource || pending.grabs >= kSettleMaxGrabs;
    if (!done) {
        m_settleTimer->start();
        return;
    }
    // Moved out and cleared before anything else runs: the reference above dies with the reset,
    // and mayStart refuses a new start while one is pending.
    PendingStart finished = std::move(pending);
    m_pendingStart.reset();
    const bool started = beginWithGrab(finished.region, std::move(finished.frame));
    finished.then(started);
}

// Needs a frame that is not null, since its width is a divisor below; beginWithGrab checks that.
// Sets up the canvas with the first frame at the top and resets all the state of the stitching.
bool ScrollCaptureService::beginWithFrame(const QRect& region, QImage frame)
{
    frame = normalisedFrame(std::move(frame), 0);
    m_region = region;
    const int w = frame.width();
    const int h = frame.height();
    const qint64 maxRows = s_maxCanvasBytes / (qint64(w) * 4);
    // Leaves room for four frames within the byte limit, but never less than the frame itself. An
    // 800x600 frame may have 83886 rows under the limit and gets 2400.
    const int rows = int(std::max<qint64>(h, std::min<qint64>(4 * qint64(h), maxRows)));
    const qsizetype bpl = qsizetype(w) * 4;
    auto* canvas = static_cast<uchar*>(std::malloc(size_t(bpl) * size_t(rows)));
    if (!canvas)
        return false;
    // The old canvas is given up only after the new one has been allocated.
    freeCanvas();
    m_canvas = canvas;
    m_canvasWidth = w;
    m_canvasRows = rows;
    m_canvasBytesPerLine = bpl;
    m_canvasDpr = frame.devicePixelRatio();
    for (int y = 0; y < h; ++y)
        std::memcpy(canvasLine(y), frame.constScanLine(y), size_t(bpl));
    m_height = h;
    // The first frame's height is the bottom of the undo stack. It has no matching entry in
    // m_overwritten, so this list stays one longer than that one.
    m_frameHeights = {h};
    m_overwritten.clear();
    m_steps.clear();
    m_header = 0;
    m_footer = 0;
    m_lastFrame = frame;
    m_active = true;
    m_frameCount = 1;
    m_idle = false;
    m_noMotionCount = 0;
    m_limitReached = false;
    qCInfo(txService) << "ScrollCapture started · region =" << region << "· first frame =" << frame.size();
    Q_EMIT frameStitched(1, accumulatedSize());
    Q_EMIT previewUpdated(buildPreviewThumbnail(accumulatedView()));
    (void)GlobalMouseService::instance().acquire(GlobalMouseService::Client::ScrollCapture);
    return true;
}

QImage ScrollCaptureService::grabRegion(const QRect& region) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        const QRect geo = screen->geometry();
        // Only a screen that holds the whole region can be grabbed directly. A region that spans
        // two screens goes to the fallback below.
        if (!geo.contains(region))
            continue;
        // The grab takes its coordinates relative to the screen, not to the virtual desktop.
        const QRect local = region.translated(-geo.topLeft());
        const QPixmap pm = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
        if (!pm.isNull()) {
            QImage img = pm.toImage().convertToFormat(QImage::Format_RGB32);
            img.setDevicePixelRatio(screen->devicePixelRatio());
            return img;
        }
        qCWarning(txService) << "ScrollCapture · grabWindow null · screen =" << screen->name() << local
                             << "dpr =" << screen->devicePixelRatio() << "local =" << local
                             << "→ fallback grabAllScreens";
        break;
    }

    // Fallback: paints all the screens into one picture of the virtual desktop and cuts the region
    // out of it.
    qCInfo(txService) << "ScrollCapture · grabRegion fallback path · region =" << region;
    const QList<ScreenSnapshot> snaps = ScreenCaptureService::instance().grabAllScreens(false);
    if (snaps.isEmpty()) {
        qCWarning(txService) << "ScrollCapture · fallback grabAllScreens returned nothing · region =" << region;
        return QImage();
    }
    QRect virt;
    for (const ScreenSnapshot& s : snaps)
        virt = virt.united(s.geometry);
    // The picture takes the pixel ratio of the screen under the region's top left corner. If that
    // ratio is not positive, the largest one among the snapshots is used, and 1.0 when nothing
    // else fits.
    qreal dpr = 0;
    bool found = false;
    for (const ScreenSnapshot& s : snaps) {
        if (s.geometry.contains(region.topLeft())) {
            dpr = s.pixmap.devicePixelRatio();
            found = true;
            break;
        }
    }
    if (found && !(dpr > 0)) {
        for (const ScreenSnapshot& s : snaps)
            dpr = std::max(dpr, s.pixmap.devicePixelRatio());
    }
    if (!found || !(dpr > 0))
        dpr = 1.0;

    QPixmap canvas(capture::roundAway(virt.width() * dpr), capture::roundAway(virt.height() * dpr));
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::black);
    {
        // With the ratio set on the canvas, the painter works in logical coordinates, and
        // snapshots of another density are scaled to fit. The block ends the painter before the
        // canvas is copied.
        QPainter p(&canvas);
        for (const ScreenSnapshot& s : snaps)
            p.drawPixmap(s.geometry.topLeft() - virt.topLeft(), s.pixmap);
    }
    // From logical to device pixels, counted from the desktop's corner, which may be negative:
    // with a desktop starting at -1920, a region at 100 and a ratio of 1.5, the crop starts at
    // 3030. The intersection drops what rounding pushes past the edge.
    const QRect crop = QRect(capture::roundAway((region.left() - virt.left()) * dpr),
                             capture::roundAway((region.top() - virt.top()) * dpr),
                             capture::roundAway(region.width() * dpr),
                             capture::roundAway(region.height() * dpr))
                           .intersected(QRect(QPoint(0, 0), canvas.size()));
    if (crop.isEmpty()) {
        qCWarning(txService) << "ScrollCapture · fallback crop empty · region =" << region << "virt =" << virt
                             << "canvasDpr =" << dpr << "cropPhys =" << crop << "canvas =" << canvas.size();
        return QImage();
    }
    QImage img = canvas.copy(crop).toImage().convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    return img;
}

void ScrollCaptureService::onGlobalWheel(int delta, const QPoint& screenPos)
{
    Q_UNUSED(delta);
    Q_UNUSED(screenPos);
    // Direction and position play no part: any wheel step during a session restarts the wait.
    if (m_active)
        m_debounce->start();
}

void ScrollCaptureService::onDebounceFire()
{
    if (!m_active)
        return;
    noteResult(captureFrame(false));
}

void ScrollCaptureService::captureNow()
{
    if (!m_active)
        return;
    // Drops a wheel grab still waiting, so the same scroll position is not grabbed a second time
    // right after this one.
    m_debounce->stop();
    noteResult(captureFrame(false));
}

ScrollCaptureService::StitchResult ScrollCaptureService::captureFrame(bool isFinal)
{
    if (!m_active)
        return Skipped;
    // Once the limit is hit no more frames are grabbed. Undo or a new session clears the flag.
    if (m_limitReached)
        return LimitReached;
    QElapsedTimer total;
    total.start();
    QImage frame = m_frameSource ? m_frameSource(m_region) : grabRegion(m_region);
    const qint64 grabMs = total.elapsed();
    const StitchResult result = processFrame(std::move(frame), isFinal);
    qCDebug(txService) << "ScrollCapture · grab =" << grabMs << "ms · total =" << total.elapsed()
                       << "ms · result =" << int(result);
    return result;
}

// Matches a frame against the canvas and, if it has a place, merges it. Nothing in the canvas or
// the undo lists changes until the match is accepted and the room is secured, so every early
// return leaves the image as it was. A final frame does not announce an ambiguous or deferred
// result, as no further step follows.
ScrollCaptureService::StitchResult ScrollCaptureService::processFrame(QImage frame, bool isFinal)
{
    if (!m_active)
        return Skipped;
    if (m_limitReached)
        return LimitReached;
    if (frame.isNull())
        return Skipped;
    QElapsedTimer clock;
    clock.start();
    // Checked before anything else, since rows are matched and copied column for column.
    if (frame.width() != m_canvasWidth) {
        qCWarning(txService) << "Width mismatch: accumulated =" << m_canvasWidth << "next =" << frame.width();
        Q_EMIT stitchRejected(tr("区域宽度不一致（可能 DPI 变化）"));
        Q_EMIT trackingLost();
        return TrackingLost;
    }
    frame = normalisedFrame(std::move(frame), m_canvasDpr);
    // Looks straight into the canvas without copying it. It must not be used after
    // ensureCanvasRows, which may move that memory.
    const QImage view = accumulatedView();
    const qint64 tNormalise = clock.elapsed();
    ScrollContext context;
    context.header = m_header;
    context.footer = m_footer;
    // Two equal steps in a row predict the next.
    if (m_steps.size() >= 2 && m_steps.last() == m_steps.at(m_steps.size() - 2))
        context.expectedRows = m_steps.last();
    const FrameAnalysis analysis = analyzeFrame(view, m_lastFrame, frame, isFinal, context);
    const qint64 tMatch = clock.elapsed();
    // Kept even when the frame was not stitched, so the next comparison is with what was last on
    // screen. A frame without a place breaks the run of steps, so the prediction starts afresh.
    m_lastFrame = frame;
    if (analysis.result != Stitched)
        m_steps.clear();

    switch (analysis.result) {
    case TrackingLost:
        qCWarning(txService) << "ScrollCapture · tracking lost (frame changed, no unique overlap)";
        Q_EMIT trackingLost();
        return TrackingLost;
    case Ambiguous:
        qCInfo(txService) << "ScrollCapture · not stitched · several offsets agree (" << analysis.agreeing
                          << ") · frame kept for the next step";
        if (!isFinal)
            Q_EMIT offsetAmbiguous();
        return Ambiguous;
    case Deferred:
        qCDebug(txService) << "ScrollCapture · not stitched ·" << int(analysis.result);
        if (!isFinal)
            Q_EMIT frameDeferred();
        return Deferred;
    case NoMotion:
    case Skipped:
    case LimitReached:
        qCDebug(txService) << "ScrollCapture · not stitched ·" << int(analysis.result);
        return analysis.result;
    case Stitched:
        break;
    }

    // The seam: the row of least horizontal detail inside the matched window,
    // so the cut runs through blank space rather than through a text line.
    const int y = analysis.offset;
    // Frame rows from y on, W of them, match the last W canvas rows above the fixed footer. With H
    // = 1000, a footer of 40, W = 100 and y = 300, frame rows 300 to 399 lie on canvas rows 860 to
    // 959.
    const int W = analysis.window;
    const int h = frame.height();
    const int H = m_height;
    const int stitchedRows = H - analysis.footer;
    const int n = std::min(frame.width(), scrollpixels::scrollColsCompared(view.width()));
    // The default cuts just below the window and keeps all the matched rows from the canvas. It
    // stands when there are too few columns to measure detail.
    int seam = W;
    if (n >= 2) {
        quint64 bestEnergy = std::numeric_limits<quint64>::max();
        for (int i = 0; i <= W; ++i) {
            const quint64 e = scrollpixels::seamRowEnergy(frame, y + i, n);
            // On a tie the lower row wins, so more of the existing canvas is kept.
            if (e <= bestEnergy) {
                bestEnergy = e;
                seam = i;
            }
        }
    }
    // Continuing the example with h = 600 and a seam of 60: the new height is 1160, and frame row
    // 360 goes to canvas row 920. The old footer is overwritten, and the frame brings its own
    // footer to the new bottom.
    const int newHeight = stitchedRows - W + h - y;
    const int from = stitchedRows - W + seam;
    // Also fails when memory runs out. Nothing has been written yet, so the image so far can still
    // be finished or undone.
    if (!ensureCanvasRows(newHeight)) {
        m_limitReached = true;
        qCWarning(txService) << "ScrollCapture · size limit reached · H =" << m_height
                             << "· limit bytes =" << s_maxCanvasBytes;
        Q_EMIT limitReached();
        return LimitReached;
    }
    const size_t bytes = size_t(std::min(frame.width(), m_canvasWidth)) * 4;
    // What the merge changes, for undo: rows of the last frame it writes
    // differently, and those the new height leaves out.
    OverwrittenRows overwritten;
    const auto keep = [&](int row) {
        overwritten.rows.append(row);
        overwritten.bytes.append(reinterpret_cast<const char*>(canvasLine(row)), m_canvasBytesPerLine);
    };
    // Rows from H on held no image before, so only those above it are saved, and of these only the
    // ones that really change.
    for (int row = y + seam, dst = from; row < h; ++row, ++dst) {
        if (dst < H && std::memcmp(canvasLine(dst), frame.constScanLine(row), bytes) != 0)
            keep(dst);
        std::memcpy(canvasLine(dst), frame.constScanLine(row), bytes);
    }
    // Runs only when the image gets shorter. The loop above stopped before newHeight, so no row is
    // saved twice. These must be saved now: a later merge would see them as lying past the end and
    // overwrite them without keeping them.
    for (int row = std::max(from, newHeight); row < H; ++row)
        keep(row);
    const qint64 tMerge = clock.elapsed();

    // Taken over only after a successful merge; the next match starts from these values.
    if (analysis.header != m_header || analysis.footer != m_footer) {
        m_header = analysis.header;
        m_footer = analysis.footer;
        qCInfo(txService) << "ScrollCapture · rows that do not scroll · top =" << m_header
                          << "· bottom =" << m_footer;
    }
    // The height and the overwritten rows are pushed together, because undo pops one of each.
    m_height = newHeight;
    m_frameHeights.append(newHeight);
    m_overwritten.append(std::move(overwritten));
    m_steps.append(analysis.newRows);
    ++m_frameCount;
    qCInfo(txService) << "ScrollCapture stitched frame" << m_frameCount << "· offset =" << y
                      << "· total H =" << m_height;
    Q_EMIT frameStitched(m_frameCount, accumulatedSize());
    Q_EMIT previewUpdated(buildPreviewThumbnail(accumulatedView()));
    const qint64 tPreview = clock.elapsed();
    if (m_frameCount % 5 == 0) {
        qCDebug(txService).noquote()
            << QStringLiteral("ScrollCapture perf · normalize=%1ms match=%2ms merge=%3ms preview=%4ms total=%5ms (accH=%6)")
                   .arg(tNormalise)
                   .arg(tMatch - tNormalise)
                   .arg(tMerge - tMatch)
                   .arg(tPreview - tMerge)
                   .arg(clock.elapsed())
                   .arg(m_height);
    }
    return Stitched;
}

bool ScrollCaptureService::ensureCanvasRows(int rows)
{
    const qint64 bpl = m_canvasBytesPerLine;
    const qint64 maxRows = bpl > 0 ? s_maxCanvasBytes / bpl : 0;
    if (maxRows < rows)
        return false;
    const int current = m_canvasRows;
    if (current >= rows)
        return true;
    // Doubles the room so that the canvas is not moved for each frame: from 2400 rows, a need of
    // 3000 gives 4800, while a need of 6000 gives just that. The cap cannot fall below the need,
    // which was checked against it above.
    const int newRows = rows < 2 * qint64(current) ? int(std::min<qint64>(maxRows, 2 * qint64(current))) : rows;
    auto* grown = static_cast<uchar*>(std::realloc(m_canvas, size_t(bpl) * size_t(newRows)));
    // A failed realloc leaves the old block valid, so m_canvas must keep pointing to it.
    if (!grown)
        return false;
    m_canvas = grown;
    m_canvasRows = newRows;
    return true;
}

// Counts grabs without motion in a row. Wheel and button grabs come through here; the final grab
// of finish does not.
void ScrollCaptureService::noteResult(StitchResult result)
{
    qCInfo(txService) << "ScrollCapture · capture result =" << int(result);
    switch (result) {
    case NoMotion:
        ++m_noMotionCount;
        // Announced once, on the second still frame. The flag stays set until a frame is stitched
        // or undone, so more still frames do not repeat the signal. The session itself goes on.
        if (m_noMotionCount >= 2 && !m_idle) {
            m_idle = true;
            qCInfo(txService) << "ScrollCapture · auto idle after" << m_noMotionCount << "no-motion frames";
            Q_EMIT autoIdle();
        }
        break;
    case TrackingLost:
    case Deferred:
    case Ambiguous:
        // The region changed: whatever comes next, it has not stood still.
        m_noMotionCount = 0;
        break;
    case Stitched:
        m_noMotionCount = 0;
        if (m_idle) {
            m_idle = false;
            qCInfo(txService) << "ScrollCapture · idle reset (new content arrived)";
        }
        break;
    // Skipped and limit results say nothing about motion and leave the count alone.
    default:
        break;
    }
}

bool ScrollCaptureService::undoLastFrame()
{
    // The first frame cannot be undone: with heights 600, 900 and 1200, two undos lead back to 600
    // and a third is refused.
    if (!m_active || m_frameHeights.size() < 2)
        return false;
    m_frameHeights.removeLast();
    m_height = m_frameHeights.last();
    if (!m_overwritten.isEmpty()) {
        // Puts back the rows that the last merge changed or cut off. Undo runs strictly from the
        // newest merge backwards, so each set of rows meets the canvas as that merge left it.
        const OverwrittenRows back = m_overwritten.takeLast();
        for (int i = 0; i < back.rows.size(); ++i) {
            if (back.rows.at(i) < m_canvasRows)
                std::memcpy(canvasLine(back.rows.at(i)), back.bytes.constData() + qsizetype(i) * m_canvasBytesPerLine,
                            size_t(m_canvasBytesPerLine));
        }
    }
    m_steps.clear();
    --m_frameCount;
    // The last grab no longer belongs to the end of the canvas, so it is not offered for the next
    // comparison.
    m_lastFrame = QImage();
    m_idle = false;
    m_noMotionCount = 0;
    // The shorter image may have room again, so grabbing resumes.
    m_limitReached = false;
    qCInfo(txService) << "ScrollCapture · undo · frames =" << m_frameCount << "· H =" << m_height;
    Q_EMIT frameStitched(m_frameCount, accumulatedSize());
    Q_EMIT previewUpdated(buildPreviewThumbnail(accumulatedView()));
    Q_EMIT frameUndone();
    return true;
}

void ScrollCaptureService::finish()
{
    if (!m_active)
        return;
    m_debounce->stop();
    // One last grab picks up what was scrolled since the previous frame. Its result decides
    // whether the session counts as stopped short; no motion, a deferred frame or a failed grab
    // does not.
    const StitchResult last = captureFrame(true);
    m_ending = Ending();
    m_ending.stoppedShort = last == TrackingLost || last == Ambiguous || last == LimitReached;
    m_ending.reason = last;
    m_ending.frames = m_frameCount;
    m_ending.rows = m_height;
    if (m_ending.stoppedShort)
        qCInfo(txService) << "ScrollCapture · ended short · final frame result =" << int(last) << "· frames ="
                          << m_frameCount << "· H =" << m_height;
    // The canvas becomes the result: cut to the stitched rows (in place) and
    // handed to the image, which frees it, so a long image is never held twice.
    QImage image;
    if (m_canvas && m_height > 0) {
        const size_t bytes = size_t(m_canvasBytesPerLine) * size_t(m_height);
        // If the cut fails, the larger block remains valid and the image simply uses its first
        // m_height rows.
        if (auto* cut = static_cast<uchar*>(std::realloc(m_canvas, bytes))) {
            m_canvas = cut;
            m_canvasRows = m_height;
        }
        image = QImage(m_canvas, m_canvasWidth, m_height, m_canvasBytesPerLine, QImage::Format_RGB32,
                       [](void* data) { std::free(data); }, m_canvas);
        // Ownership moves only if the image was really made. Otherwise the pointer stays here and
        // resetSession frees the canvas.
        if (!image.isNull()) {
            m_canvas = nullptr;  // the image owns it now
            image.setDevicePixelRatio(m_canvasDpr);
        }
    }
    // Read before the image is moved away.
    const QSize size = image.size();
    const QPixmap result = QPixmap::fromImage(std::move(image));
    qCInfo(txService) << "ScrollCapture finished · frames =" << m_frameCount << "· final size =" << size;
    // Reset before the signal, so a listener can start the next session from its slot.
    resetSession();
    Q_EMIT finishedWithImage(result);
}

void ScrollCaptureService::cancel()
{
    if (!m_active)
        return;
    m_debounce->stop();
    // As in finish, the session is over before listeners hear of it.
    resetSession();
    qCInfo(txService) << "ScrollCapture cancelled";
    Q_EMIT cancelled();
}

void ScrollCaptureService::resetSession()
{
    // Pairs with the acquire at the end of beginWithFrame. m_ending is left alone, so how the
    // session ended can still be read after finish.
    GlobalMouseService::instance().release(GlobalMouseService::Client::ScrollCapture);
    m_active = false;
    freeCanvas();
    m_lastFrame = QImage();
    m_height = 0;
    m_frameHeights.clear();
    m_overwritten.clear();
    m_steps.clear();
    m_header = 0;
    m_footer = 0;
    m_idle = false;
    m_frameCount = 0;
    m_noMotionCount = 0;
    m_limitReached = false;
}

QSize ScrollCaptureService::accumulatedSize() const
{
    // In canvas pixels, not divided by the pixel ratio.
    return QSize(m_canvasWidth, m_height);
}

QImage ScrollCaptureService::accumulatedView() const
{
    if (!m_canvas || m_height <= 0)
        return QImage();
    // Borrows the canvas: valid only until it is moved or freed. The const pointer makes the image
    // read-only, so writing to it would detach a copy and leave the canvas untouched.
    QImage view(static_cast<const uchar*>(m_canvas), m_canvasWidth, m_height, m_canvasBytesPerLine,
                QImage::Format_RGB32);
    view.setDevicePixelRatio(m_canvasDpr);
    return view;
}

}  // namespace tessary
