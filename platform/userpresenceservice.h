#pragma once

// Decides whether mouse-and-keyboard automation must give way to the user:
// user input shortly after an automated action starts a yielding state that
// ends once the user has been idle long enough. This platform has no source
// of user input, so nothing is tracked unless an input source is installed.

#include "core/singleton.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace tessary {

class UserPresenceService : public QObject, public Singleton<UserPresenceService> {
    Q_OBJECT
public:
    static constexpr int kResumeIdleMs = 2500;
    static constexpr int kTakeoverWindowMs = 10000;
    static constexpr int kCheckIntervalMs = 400;
    static constexpr qint64 kNoInputMs = 4611686018427387903LL;  // 2^62 - 1

    // A source of user input: install() starts watching and answers whether it
    // did, uninstall() stops it. The source calls noteUserInput() on the GUI
    // thread for each input event. None exists on this platform.
    struct InputSource {
        std::function<bool()> install;
        std::function<void()> uninstall;
    };
    void setInputSource(const InputSource& source);

    UserPresenceService();
    ~UserPresenceService() override;

    bool isTracking() const { return m_watching; }
    void ensureTracking();
    qint64 msSinceLastUserInput() const;
    bool shouldYield(int windowMs) const;
    void noteAutomationActivity();
    bool isAiActive(int windowMs) const;
    // Records one user input (the time) and reacts to it.
    void noteUserInput();

    bool isYielding() const { return m_yielding; }
    bool isResumeCheckRunning() const { return m_timer->isActive(); }

public Q_SLOTS:
    void onUserInputDetected();
    void checkResume();

Q_SIGNALS:
    void yieldingStarted();
    void yieldingEnded();

private:
    InputSource m_source;
    bool m_watching = false;
    QTimer* m_timer;  // child of the service
    bool m_yielding = false;
};

}  // namespace tessary
