#pragma once

// The one place that reads screen pixels: every screen as snapshots, the
// screen holding a point, the screen under the cursor, a rectangle of the
// primary screen; plus the visible windows for snapping and the optional
// multi-monitor diagnostic log.

#include "core/singleton.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

namespace tessary {

// One grabbed screen.
struct ScreenSnapshot {
    QRect geometry;        // logical desktop coordinates
    QRect physicalRect;    // device pixels: origin x/y × ratio, size of the image
    QRect screenGeometry;  // the screen's geometry once more; consumers may rewrite geometry
    QPixmap pixmap;        // device-pixel ratio set to the ratio of this screen
};

struct ScreenGrab {
    QImage image;
    QRect geometry;
    double devicePixelRatio = 1.0;
};

// How far a captured window frame can be trusted (0, 1, 2 as plain ints).
enum class FrameConfidence : int {
    Good = 0,
    Changing = 1,
    Flat = 2,
};

// What a window frame is wanted for.
enum class FramePolicy : int {
    ForDisplay = 0,
    ForComparison = 1,
};

class ScreenCaptureService : public QObject, public Singleton<ScreenCaptureService> {
    Q_OBJECT
public:
    struct VisibleWindow {
        quint64 handle = 0;
        QRect rect;  // device pixels
    };

    ScreenCaptureService() = default;

    QList<ScreenSnapshot> grabAllScreens(bool forRecording);
    ScreenGrab grabScreenContaining(const QPoint& logicalPoint, bool forRecording);
    QPixmap captureFullScreen();
    // The same capture for a process without a GUI application (the
    // headless capture): RandR's monitors in place of Qt's screens, read
    // through the X server's shared memory on a connection of its own. Null
    // when the display offers no RandR 1.5 monitors or no shared memory: the
    // caller then makes its application and takes captureFullScreen.
    static QImage captureFullScreenWithoutGui();
    // The order the full-screen capture tries screens in: those holding the
    // cursor, then those with the primary screen's geometry (none when it is
    // null), then the rest, each in list order and each once.
    static QList<int> fullScreenOrder(const QList<QRect>& geometries, const QRect& primary,
                                      const QPoint& cursor);
    QPixmap grabRect(const QRect& globalRect);
    QPixmap captureWindow(quint64 hwnd, FrameConfidence* confidence = nullptr,
                          FramePolicy policy = FramePolicy::ForDisplay);

    // Topmost first, so the first window containing a point is the one the
    // user sees there.
    QList<VisibleWindow> listVisibleWindows() const;
    QList<QRect> listVisibleWindowRects() const;

    void appendDiagLog(const QString& line) const;
    void dumpScreensToLog() const;
};

}  // namespace tessary
