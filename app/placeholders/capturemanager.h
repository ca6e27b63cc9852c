/*
 * Takes capture requests as slots and declares the outcomes as signals carrying a rectangle or an
 * image, so both sides can be wired through Qt connections alone.
 */
#pragma once
// Stand-in until the capture subsystem exists: logs every request.

#include "core/manager.h"

#include <QPixmap>
#include <QRect>

namespace tessary {

// Forward declarations are enough here, as the constructor only takes pointers to them.
class PinManager;
class HistoryManager;

class CaptureManager : public Manager {
    Q_OBJECT
public:
    CaptureManager(PinManager* pins, HistoryManager* history, QObject* parent);
    void initialize() override {}
    QString name() const override { return QStringLiteral("CaptureManager"); }

public Q_SLOTS:
    void requestRegion();
    void requestRegionForOcr();
    void requestRegionForAi();
    void requestRegionForAnnotate();
    void requestFullScreen();
    void requestDelayed(int seconds);

Q_SIGNALS:
    void regionPickedForGifRecording(QRect rect, QString windowTitle);
    void regionPickedForScrollCapture(QRect rect);
    // The image signals pass QPixmap by value; it is implicitly shared, so a copy duplicates no
    // pixels until one side changes it.
    void aiRequested(QPixmap image);
    void aiAttachRequested(QPixmap image);
    void editRequested(QPixmap image);
    void annotateRequested(QPixmap image);
    void uploadRequested(QPixmap image);
    void translateRequested(QPixmap image);
    void ocrRequested(QPixmap image);
};

}  // namespace tessary
