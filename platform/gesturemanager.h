#pragma once

// Mouse gestures: holds the gestures client of the shared mouse hook while
// "globalMouse/enabled" is on and turns a gesture into a region capture. The
// capture manager lives in a higher layer, so start-up hands in the four
// calls a gesture needs. On this platform the hook is always refused: a
// switch-on made by the user is answered with a toast, the setting keeps its
// value and the one-time box never appears.

#include "core/manager.h"

#include <QPoint>

#include <functional>

namespace tessary {

class GestureManager : public Manager {
    Q_OBJECT
public:
    // What a gesture asks of the capture manager.
    struct CaptureHooks {
        std::function<void(const QPoint&)> setExternalPressPos;  // the selection starts there
        std::function<void()> requestRegion;                     // middle button
        std::function<void()> requestRegionForOcr;               // right button
        std::function<void()> requestRegionForPin;               // left button
        bool isSet() const { return setExternalPressPos && requestRegion && requestRegionForOcr && requestRegionForPin; }
    };

    explicit GestureManager(QObject* parent = nullptr);

    // Set by start-up right after construction, before initialize.
    void setCaptureHooks(CaptureHooks hooks) { m_capture = std::move(hooks); }

    void initialize() override;
    void shutdown() override;
    QString name() const override { return QStringLiteral("GestureManager"); }

    // Brings the gestures client in line with the setting.
    void applyConfigState();
    void showOnboardingDialogIfNeeded();

public Q_SLOTS:
    void onGestureTriggered(Qt::MouseButton button, const QPoint& screenPos);
    void onGestureReleased(Qt::MouseButton button, const QPoint& screenPos);

private:
    // A refusal after the user's own change is shown; at start-up only logged.
    void apply(bool userChange);

    CaptureHooks m_capture;
};

}  // namespace tessary
