#pragma once

// The time-limited permission for mouse-and-keyboard automation. The expiry
// lives in the settings ("ai/mcpAutomationArmedUntil"), so it survives a
// restart and every reader sees it; this class counts down for the interface
// and announces the armed state.

#include "core/singleton.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace tessary {

class AutomationArmer : public QObject, public Singleton<AutomationArmer> {
    Q_OBJECT
public:
    // Where the two settings are read and written: the settings store by
    // default; tests install their own. Parts left empty keep the current ones.
    struct SettingsAccess {
        std::function<qint64()> armedUntil;              // "ai/mcpAutomationArmedUntil"
        std::function<void(qint64)> setArmedUntil;
        std::function<bool()> alwaysAllow;               // "ai/mcpAutomationAlwaysAllow"
        std::function<void(bool)> setAlwaysAllow;
    };
    static void setSettingsAccess(const SettingsAccess& access);

    static constexpr int kMinSecs = 10;
    static constexpr int kMaxSecs = 7200;
    static constexpr int kTickMs = 1000;

    AutomationArmer();

    int remainingSecs() const;
    bool isArmed() const;
    void arm(int secs);
    void disarm();

    // Whether the one-second countdown runs.
    bool isCountingDown() const { return m_timer.isActive(); }

public Q_SLOTS:
    // One countdown step; the timer calls it every second.
    void tick();

Q_SIGNALS:
    void armedChanged(bool armed);
    void remainingChanged(int secs);
    void alwaysAllowRevoked();

private:
    void endArming();

    QTimer m_timer;
    bool m_armed = false;
};

}  // namespace tessary
