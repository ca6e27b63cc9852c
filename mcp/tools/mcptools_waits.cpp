// Waiting on a window's content: until it starts to change after an action
// (with the frame once the change has settled), or until it stops changing.
// Every sleep and clock read goes through the desktop seam.
#include "mcp/mcpprotocol.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_fingerprint.h"
#include "mcp/tools/mcptools_windowtools.h"

#include <QImage>
#include <QJsonArray>

#include <QtAlgorithms>

#include <cmath>

namespace tessary::mcptools {

namespace {

// Polls a window through repeated captures and reports once its content has changed or gone still.
// toolWaitForChange compares each sample with one fixed baseline, on a grid of kCells cells, while
// toolWaitForUiIdle compares neighbouring samples through the 64-bit idleHash. Both pick a target
// window first, then loop on the desktop clock until a condition or a time limit ends the wait.
// callBudgetMs caps the first tool's loop and changeRegionPhrase words its result. The loop state
// is local, so each call starts afresh.
constexpr int kCells = 48 * 48;

}  // namespace

int callBudgetMs(const QJsonObject& args)
{
    // The sidecar's reply wait (mcpproto::replyWaitMs: a numeric timeout_ms
    // plus the margin, never below the floor), less room for the capture,
    // the reply and the bridge in between.
    const QJsonValue given = args.value(QStringLiteral("timeout_ms"));
    // A missing or non-numeric timeout_ms counts as 0, which leaves the larger of the floor and
    // the bare margin, less 3000 ms.
    double w = given.isDouble() && std::isfinite(given.toDouble()) ? given.toDouble() : 0.0;
    // The ceiling is 86,400,000 ms, which fits an int, so the cast below stays defined for a huge
    // argument.
    w = qBound(0.0, w, 24.0 * 3600 * 1000);
    return qMax(mcpproto::kReplyFloorMs, int(w) + mcpproto::kReplyMarginMs) - 3000;
}

// Shrinks the frame to 8x8 grey levels and sets one bit for each level at or above their mean.
// Tiny details tend to average out, while a change of layout flips bits. On a flat frame each
// level equals the mean, so all 64 bits are set. The caller must filter out null frames first.
quint64 idleHash(const QPixmap& frame)
{
    const QImage grey = frame.toImage()
                            .scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    int levels[64];
    int sum = 0;
    for (int y = 0; y < 8; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < 8; ++x) {
            levels[y * 8 + x] = line[x];
            sum += line[x];
        }
    }
    // The sum is at most 64 * 255 = 16320. The division rounds down, so the brightest cell always
    // reaches the mean and the hash is never zero.
    const int mean = sum / 64;
    quint64 h = 0;
    for (int i = 0; i < 64; ++i) {
        if (levels[i] >= mean)
            h |= quint64(1) << i;
    }
    return h;
}

QString changeRegionPhrase(const QRect& cells)
{
    // The bounds are inclusive, hence the + 1. Half of the 2304 cells is 1152, so a strip 48 wide
    // and 24 high already counts as most of the window. Two small changes in opposite corners do
    // too, because the box around them is measured.
    const qint64 area = qint64(cells.right() - cells.left() + 1) * (cells.bottom() - cells.top() + 1);
    if (area >= kCells / 2)
        return QStringLiteral("most of the window (a full re-render / navigation, not a toast)");
    // Each sum is twice the centre of the box, 0 to 94 on a 48-cell axis, cut into thirds without
    // halving. Rows 0 to 5 give 5, so top; columns 40 to 47 give 87, so right.
    const int v = cells.top() + cells.bottom();
    const int h = cells.left() + cells.right();
    const QString vertical = v <= 31 ? QStringLiteral("top") : v <= 63 ? QStringLiteral("middle") : QStringLiteral("bottom");
    const QString horizontal = h <= 31 ? QStringLiteral("left") : h <= 63 ? QStringLiteral("centre") : QStringLiteral("right");
    if (vertical == QLatin1String("middle") && horizontal == QLatin1String("centre"))
        return QStringLiteral("centre");
    return vertical + QLatin1Char('-') + horizontal;
}

QJsonObject toolWaitForChange(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString error;
    QString note;
    if (!resolveTargetWindow(args, &w, &error, &note))
        return mcpError(error);
    const int timeout = qBound(300, argInt(args, QStringLiteral("timeout_ms"), 6000), 30000);
    const int settleRead = argInt(args, QStringLiteral("settle_ms"), 250);
    const int settle = qBound(0, settleRead, 3000);
    const int minCells = qBound(1, argInt(args, QStringLiteral("min_changed_cells"), 8), kCells);

    const qint64 start = desktop::nowMs();
    // The settle sleep and the final capture must still fit in the reply.
    const qint64 deadline = start + callBudgetMs(args);
    // The clock is already running, so a slow baseline capture eats into the timeout. Anything
    // that changed before this frame belongs to the baseline and cannot be detected.
    const desktop::WindowPicture first = desktop::captureWindow(w.hwnd, FramePolicy::ForComparison);
    const QList<quint16> baseline = changeFingerprint(first.picture);
    if (baseline.isEmpty())
        return mcpError(QStringLiteral("Could not capture a baseline frame for \"%1\" (hwnd=%2): %3.")
                            .arg(w.title, QString::number(w.hwnd),
                                 first.problem.isEmpty() ? QStringLiteral("the window may have closed")
                                                         : first.problem));
    // The two limits read timeout_ms differently: when it is absent it is 6000 here but 0 in
    // callBudgetMs, so the second limit can be the earlier one.
    const qint64 pollEnd = qMin<qint64>(start + timeout, deadline - settle);
    int samples = 1;
    bool changed = false;
    FingerprintDiff diff;
    qint64 detected = 0;
    while (desktop::nowMs() < pollEnd) {
        desktop::sleepMs(60);
        ++samples;
        // The window's state is read before each capture, because capturing a minimised window
        // would restore it. A vanished window ends the wait as a success, with text only.
        const winquery::WindowInfo now = desktop::windowInfo(w.hwnd);
        if (desktop::windowGone(now))
            return mcpOkText(QStringLiteral("CHANGED after %1ms — the window \"%2\" was CLOSED or MINIMISED (no "
                                            "image: capturing it would restore it, undoing exactly what just "
                                            "happened). If you clicked something that closes or hides the window, "
                                            "this is the confirmation it worked.")
                                 .arg(QString::number(desktop::nowMs() - start), w.title));
        const QList<quint16> sample =
            changeFingerprint(desktop::captureWindow(w.hwnd, FramePolicy::ForComparison).picture);
        // A failed capture is no evidence of change. It still counts as a sample, and polling goes
        // on.
        if (sample.isEmpty())
            continue;
        // The comparison is with the baseline, not the previous sample, so slow changes add up
        // until they reach the threshold. The default of 8 cells is about 0.3% of 2304.
        const FingerprintDiff d = diffFingerprints(baseline, sample);
        if (d.changedCells >= minCells) {
            diff = d;
            detected = desktop::nowMs() - start;
            changed = true;
            break;
        }
    }
    // diff and detected keep the values of the triggering sample, so the reported percentage and
    // region describe that moment, not the later image.
    if (changed && settleRead > 0)
        desktop::sleepUntil(settle, deadline);
    const desktop::WindowPicture last = desktop::captureWindow(w.hwnd, FramePolicy::ForDisplay);
    const QPixmap& final = last.picture;
    const FrameConfidence confidence = last.confidence;
    if (final.isNull())
        return mcpError(QStringLiteral("Change detection finished but the final capture failed: %1.")
                            .arg(last.problem.isEmpty() ? QStringLiteral("the capture returned nothing") : last.problem));
    const qint64 end = desktop::nowMs();
    QString text;
    if (changed) {
        // All values go in through one arg call, which replaces markers in a single pass, so a
        // title containing "%4" is left as it is.
        text = QStringLiteral("CHANGED after %1ms — %2% of \"%3\" changed, concentrated at the %4. The image above "
                              "was taken a further %5ms later so any fade-in animation had finished: a toast / "
                              "snackbar / notification here should be fully opaque and readable. (%6ms total, %7 "
                              "samples.)")
                   .arg(QString::number(detected),
                        QString::number(double(diff.changedCells) * 100.0 / kCells, 'f', 1), w.title,
                        changeRegionPhrase(diff.bounds), QString::number(settleRead > 0 ? settle : 0),
                        QString::number(end - start), QString::number(samples));
    } else {
        text = QStringLiteral("NO CHANGE in \"%1\" within %2ms (%3 samples) — this is the window as it looks now. "
                              "Two readings, check the image before picking one: (a) nothing happened — the action "
                              "never reached the app, or it is still waiting on a slow request (retry with a "
                              "larger timeout_ms); (b) it had ALREADY happened before this tool captured its "
                              "baseline — if the popup/result you were looking for is visible in this image, that "
                              "is what occurred, not a failure.")
                   .arg(w.title, QString::number(timeout), QString::number(samples));
    }
    if (confidence == FrameConfidence::Flat)
        text += QStringLiteral("\n\n⚠ FRAME WARNING: the final capture came back as one flat colour — for a "
                               "Chromium/Electron window that usually means a DROPPED FRAME, not an empty UI. Call "
                               "again before concluding anything from this image.");
    text += note;
    return QJsonObject{{QStringLiteral("content"), QJsonArray{pixmapToImageContent(final), textContent(text)}}};
}

QJsonObject toolWaitForUiIdle(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString note;
    const quint64 given = argHandle(args.value(QStringLiteral("hwnd")));
    const QString title = args.value(QStringLiteral("title_contains")).toString().trimmed();
    if (given != 0 || !title.isEmpty()) {
        QString error;
        if (!resolveTargetWindow(args, &w, &error, &note))
            return mcpError(error);
    } else {
        w = desktop::foreground();
        if (w.hwnd == 0)
            return mcpError(QStringLiteral("No foreground window to wait on — pass 'hwnd' (from list_visible_windows)."));
        note = QStringLiteral("\n\nNOTE — no hwnd/title_contains given, so the FOREGROUND window \"%1\" (hwnd=%2) "
                              "was used.")
                   .arg(w.title, QString::number(w.hwnd));
    }
    const int timeout = qBound(200, argInt(args, QStringLiteral("timeout_ms"), 3000), 15000);
    const int stable = qBound(100, argInt(args, QStringLiteral("stable_ms"), 350), 5000);
    // A run of identical hashes needs only half the stable time, but at least 120 ms: 350 gives
    // 175, and 200 gives 120. From 242 on, half is above 120.
    const int quiet = stable >= 242 ? stable / 2 : 120;

    const qint64 start = desktop::nowMs();
    bool havePrevious = false;
    quint64 previous = 0;
    bool inRun = false;
    qint64 runStart = 0;
    bool exact = false;
    int samples = 0;
    int compared = 0;
    bool settled = false;
    // With the defaults and instant captures, a still window is sampled at 0, 45, 90, 180 and 270
    // ms. The run starts at 45, the first match, and 270 - 45 = 225 passes the 175 ms limit. Real
    // captures add their own time.
    for (;;) {
        const qint64 t = desktop::nowMs();
        const desktop::WindowPicture captured = desktop::captureWindow(w.hwnd, FramePolicy::ForComparison);
        const QPixmap& frame = captured.picture;
        ++samples;
        if (frame.isNull() && samples == 1)
            // Nothing to compare: waiting would only end in a timeout that
            // says the window kept changing.
            return mcpError(QStringLiteral("Could not capture \"%1\" (hwnd=%2) to watch it: %3, so whether it is "
                                           "idle cannot be told.")
                                .arg(w.title, QString::number(w.hwnd),
                                     captured.problem.isEmpty() ? QStringLiteral("window capture failed")
                                                                : captured.problem));
        // A later failed capture is skipped without ending the run: previous and runStart stay as
        // they were.
        if (!frame.isNull()) {
            const quint64 h = idleHash(frame);
            if (!havePrevious) {
                havePrevious = true;
                previous = h;
            } else {
                ++compared;
                // The distance is the number of differing bits. Up to 2 are tolerated as noise; 3
                // or more end the run and make this frame the new reference.
                const int d = int(qPopulationCount(h ^ previous));
                if (d > 2) {
                    inRun = false;
                    exact = false;
                    previous = h;
                } else if (!inRun) {
                    inRun = true;
                    runStart = t;
                    exact = d == 0;
                    previous = h;
                } else {
                    int window = stable;
                    // Once a run has seen a single differing bit, exact stays false until a larger
                    // change starts a new run, so the full stable time applies.
                    if (d == 0 && exact)
                        window = quiet;
                    else
                        exact = false;
                    if (t - runStart >= window) {
                        settled = true;
                        break;
                    }
                    previous = h;
                }
            }
        }
        if (t - start >= timeout)
            break;
        desktop::sleepUntil(samples < 3 ? 45 : 90, start + timeout);
    }
    const qint64 elapsed = desktop::nowMs() - start;
    // With no pair of frames compared, a timeout says nothing about movement, so this is an error
    // and not "still changing".
    if (!settled && compared == 0)
        return mcpError(QStringLiteral("Could not capture \"%1\" (hwnd=%2) twice within %3ms — window capture kept "
                                       "failing, so whether it is idle cannot be told.")
                            .arg(w.title, QString::number(w.hwnd), QString::number(elapsed)));
    const QString head = settled ? QStringLiteral("UI SETTLED") : QStringLiteral("TIMEOUT — still changing");
    const QString advice = settled ? QStringLiteral("Safe to screenshot now.")
                                   : QStringLiteral("It kept changing until timeout; a screenshot may catch "
                                                    "mid-animation. Consider a larger timeout_ms.");
    return mcpOkText(QStringLiteral("%1 for window \"%2\" after %3ms (%4 samples). ")
                         .arg(head, w.title, QString::number(elapsed), QString::number(samples))
                     + advice + note);
}

}  // namespace tessary::mcptools
