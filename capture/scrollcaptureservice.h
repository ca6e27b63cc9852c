#pragma once

// Stitches the frames of a scrolling screen region into one tall image. A
// session starts with a region of the desktop: its first grab is the first
// frame; every later frame is matched against the bottom of what is stitched
// so far and only its new rows are appended. A fast search of the last rows
// proposes where; a frame is joined only where every row of its overlap
// agrees, and where several places agree and the steps so far do not say
// which, it is not joined at all. Frames come from captureNow()
// (the panel's Capture button), from the final grab inside finish() and, where
// the global mouse hook exists, 400 ms after the last wheel step. Everything
// runs on the GUI thread; images are RGB32 in device pixels, the region is in
// logical desktop coordinates.

#include "core/singleton.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QTimer;

namespace tessary {

class ScrollCaptureService : public QObject, public Singleton<ScrollCaptureService> {
    Q_OBJECT
public:
    // A frame is grabbed this long after the last wheel step.
    static constexpr int kWheelSettleMs = 400;

    enum StitchResult {
        Stitched = 0,
        NoMotion = 1,
        Deferred = 2,
        TrackingLost = 3,
        Skipped = 4,
        LimitReached = 5,
        // Several offsets agree with what is stitched (repeated rows, blank
        // stretches) and what is known of the scroll does not single one
        // out: the frame is not stitched, a later one may be.
        Ambiguous = 6,
    };
    Q_ENUM(StitchResult)

    // What the stitcher knows of a session beyond the two images.
    struct ScrollContext {
        int header = 0;  // rows at the top of the region that do not scroll
        int footer = 0;  // rows at its bottom that do not scroll
        // The rows this frame should add when the scroll went on as in the
        // last steps; -1 when that is not known.
        int expectedRows = -1;
    };

    // The outcome of analysing one frame. For Stitched, offset is the frame
    // row where the window (the last `window` stitched rows above the fixed
    // footer) lies and newRows what the frame adds; header and footer are the
    // fixed rows the match used.
    struct FrameAnalysis {
        StitchResult result = Skipped;
        int offset = -1;
        int window = 0;
        int newRows = 0;
        int header = 0;
        int footer = 0;
        int agreeing = 0;  // offsets whose whole overlap agreed
    };

    // How the last finished session ended. Short: its final frame showed
    // content that could not be joined (lost track, several offsets agreeing
    // as over a blank stretch taller than the region, the size limit), so the
    // image stops before what was on the screen at the end.
    struct Ending {
        bool stoppedShort = false;
        StitchResult reason = Stitched;
        int frames = 0;  // frames in the image
        int rows = 0;    // its height in device pixels
    };

    // Where frames come from; by default the screen. Tests and benchmarks
    // put synthetic frames in its place; an empty function restores the screen.
    using FrameSource = std::function<QImage(const QRect& region)>;

    // The largest canvas we allocate (rows × bytes per line).
    static qint64 s_maxCanvasBytes;

    ScrollCaptureService();
    ~ScrollCaptureService() override;

    // Begins a session with one grab of the region as its first frame.
    bool start(const QRect& region);
    // The same for a region the picker has just left: the first frame waits,
    // from the event loop, until the region holds still (at most
    // kSettleMaxGrabs grabs kSettlePauseMs apart). `then` gets what start()
    // would answer: at once when that is known at once (a refused start, a
    // failed grab, a frame source), else from the event loop.
    void startOnceSettled(const QRect& region, std::function<void(bool started)> then);
    static constexpr int kSettlePauseMs = 60;
    static constexpr int kSettleMaxGrabs = 10;
    void captureNow();
    void finish();
    void cancel();
    bool undoLastFrame();

    QSize accumulatedSize() const;
    // The valid canvas rows, sharing the canvas memory: read it before the
    // next frame, which may grow (and so reallocate) the canvas.
    QImage accumulatedView() const;
    bool isActive() const { return m_active; }
    // A start waiting for its region to hold still.
    bool isStarting() const { return m_pendingStart.has_value(); }
    int frameCount() const { return m_frameCount; }
    bool canUndo() const { return m_frameHeights.size() > 1; }
    QRect region() const { return m_region; }
    // Read while finishedWithImage is handled (and until the next finish).
    Ending lastEnding() const { return m_ending; }
    // Rows the canvas has room for (tests of its growth).
    int canvasRows() const { return m_canvasRows; }

    void setFrameSource(FrameSource source) { m_frameSource = std::move(source); }
    // The session's region as the screen shows it now (never the frame
    // source): for waiting until it holds still.
    QImage regionOnScreen() const { return grabRegion(m_region); }

    static int findOverlapOffsetImpl(const QImage& previous, const QImage& next, int topMargin,
                                     int bottomMargin);
    static int findOverlapOffset(const QImage& previous, const QImage& next)
    {
        return findOverlapOffsetImpl(previous, next, 32, 32);
    }
    static FrameAnalysis analyzeFrame(const QImage& accumulated, const QImage& previousFrame,
                                      const QImage& frame, bool isFinal)
    {
        return analyzeFrame(accumulated, previousFrame, frame, isFinal, ScrollContext());
    }
    static FrameAnalysis analyzeFrame(const QImage& accumulated, const QImage& previousFrame,
                                      const QImage& frame, bool isFinal, const ScrollContext& context);
    // The fixed rows at the top and bottom of this session's region, once a
    // frame has shown them (tests).
    int headerRows() const { return m_header; }
    int footerRows() const { return m_footer; }

Q_SIGNALS:
    void frameStitched(int frameCount, QSize accumulatedSize);
    void previewUpdated(const QPixmap& thumbnail);
    void stitchRejected(const QString& reason);
    void trackingLost();
    void autoIdle();
    // The frame moved but brings too little to stitch yet (or nothing).
    void frameDeferred();
    void offsetAmbiguous();
    void limitReached();
    void frameUndone();
    void finishedWithImage(const QPixmap& result);
    void cancelled();

public Q_SLOTS:
    void onDebounceFire();
    void onGlobalWheel(int delta, const QPoint& screenPos);

private:
    bool mayStart(const QRect& region) const;
    bool beginWithGrab(const QRect& region, QImage frame);
    bool beginWithFrame(const QRect& region, QImage frame);
    QImage grabRegion(const QRect& region) const;
    void settleStep();
    StitchResult captureFrame(bool isFinal);
    StitchResult processFrame(QImage frame, bool isFinal);
    bool ensureCanvasRows(int rows);
    void noteResult(StitchResult result);
    void resetSession();
    void freeCanvas();
    uchar* canvasLine(int row) const { return m_canvas + qsizetype(row) * m_canvasBytesPerLine; }

    bool m_active = false;
    QRect m_region;
    // The stitched rows, RGB32, in a buffer of our own so it grows with
    // realloc: large blocks are remapped rather than copied, and rows not yet
    // written take no memory, so growing never holds two canvases at once.
    uchar* m_canvas = nullptr;
    int m_canvasWidth = 0;
    int m_canvasRows = 0;
    qsizetype m_canvasBytesPerLine = 0;
    qreal m_canvasDpr = 1.0;
    int m_height = 0;
    QList<int> m_frameHeights;
    // Per stitched frame (from the second on): the canvas rows its merge
    // changed, with their old bytes, so an undo restores them exactly. Most
    // rows it writes are the matched overlap written again as they were, so
    // only the few that differ (noise, the old footer) and the rows beyond
    // the new height are kept: a long capture holds no second copy of its
    // seams.
    struct OverwrittenRows {
        QList<int> rows;
        QByteArray bytes;  // a whole canvas line per row, in that order
    };
    QList<OverwrittenRows> m_overwritten;
    int m_header = 0;
    int m_footer = 0;
    // Rows added by the stitched frames since the last frame that was not
    // stitched: steady steps let an ambiguous frame be placed.
    QList<int> m_steps;
    bool m_limitReached = false;
    QImage m_lastFrame;
    int m_frameCount = 0;
    QTimer* m_debounce = nullptr;
    bool m_idle = false;
    int m_noMotionCount = 0;
    FrameSource m_frameSource;
    Ending m_ending;
    struct PendingStart {
        QRect region;
        QImage frame;  // the last grab
        int grabs = 0;
        std::function<void(bool)> then;
    };
    std::optional<PendingStart> m_pendingStart;
    QTimer* m_settleTimer = nullptr;
};

}  // namespace tessary
