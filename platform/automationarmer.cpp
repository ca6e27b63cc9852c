/*
 * Keeps a stored deadline up to which automation is allowed, and tells listeners about the time
 * left. The deadline in the settings decides whether automation is armed; m_armed only remembers
 * what has been announced, so that expiry is reported once. arm() writes the deadline and starts
 * the timer, tick() compares it with the clock, and disarm() clears it along with the standing
 * permission. Settings are written before the matching signals go out, so a slot that asks
 * isArmed() gets the new answer.
 */
#include "platform/automationarmer.h"

#include "core/configmanager.h"
#include "core/logging.h"
#include "platform/clock.h"

#include <algorithm>
#include <limits>

namespace tessary {

namespace {

// One set of accessors serves the whole process, built on first use. The defaults look up
// ConfigManager at each call, not when they are created.
AutomationArmer::SettingsAccess& access()
{
    static AutomationArmer::SettingsAccess s_access = [] {
        AutomationArmer::SettingsAccess a;
        a.armedUntil = [] { return ConfigManager::instance().mcpAutomationArmedUntil(); };
        a.setArmedUntil = [](qint64 v) { ConfigManager::instance().setMcpAutomationArmedUntil(v); };
        a.alwaysAllow = [] { return ConfigManager::instance().mcpAutomationAlwaysAllow(); };
        a.setAlwaysAllow = [](bool v) { ConfigManager::instance().setMcpAutomationAlwaysAllow(v); };
        return a;
    }();
    return s_access;
}

}  // namespace

// Install replacements before the armer is constructed, since its constructor already reads the
// deadline.
void AutomationArmer::setSettingsAccess(const SettingsAccess& a)
{
    SettingsAccess& cur = access();
    if (a.armedUntil)
        cur.armedUntil = a.armedUntil;
    if (a.setArmedUntil)
        cur.setArmedUntil = a.setArmedUntil;
    if (a.alwaysAllow)
        cur.alwaysAllow = a.alwaysAllow;
    if (a.setAlwaysAllow)
        cur.setAlwaysAllow = a.setAlwaysAllow;
}

AutomationArmer::AutomationArmer()
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &AutomationArmer::tick);
    // An arming from an earlier run (or set elsewhere) goes on silently.
    if (isArmed()) {
        // Set here directly, as arm() would write a new deadline. Without the flag tick() would
        // not announce the expiry.
        m_armed = true;
        m_timer.start();
    }
}

// Worked out from the deadline each time rather than counted down, so late or missed ticks cause
// no drift. A deadline equal to the current second counts as expired.
int AutomationArmer::remainingSecs() const
{
    const qint64 until = access().armedUntil();
    const qint64 now = clock::nowSecs();
    if (until <= now)
        return 0;
    return int(std::min<qint64>(until - now, std::numeric_limits<int>::max()));
}

bool AutomationArmer::isArmed() const
{
    return remainingSecs() > 0;
}

void AutomationArmer::arm(int secs)
{
    const qint64 now = clock::nowSecs();
    // A request for 5 seconds gives 10, one for 9000 gives 7200.
    secs = std::clamp(secs, kMinSecs, kMaxSecs);
    const qint64 until = now + secs;
    access().setArmedUntil(until);
    qCInfo(txService) << "automation armed for" << secs << "secs (until ts" << until << ")";
    // Arming again replaces the deadline, counted from now, and can shorten it. Listeners then get
    // only the new remaining time.
    if (!m_armed) {
        m_armed = true;
        emit armedChanged(true);
    }
    emit remainingChanged(secs);
    if (!m_timer.isActive())
        m_timer.start();
}

void AutomationArmer::tick()
{
    const int r = remainingSecs();
    if (m_armed && r <= 0) {
        qCInfo(txService) << "automation: armed expired (auto-disarm)";
        m_armed = false;
        m_timer.stop();
        emit remainingChanged(0);
        emit armedChanged(false);
        return;
    }
    if (r > 0)
        emit remainingChanged(r);
}

// Signals without looking at m_armed; the callers decide whether there is something to end.
void AutomationArmer::endArming()
{
    m_armed = false;
    m_timer.stop();
    emit remainingChanged(0);
    emit armedChanged(false);
}

void AutomationArmer::disarm()
{
    access().setArmedUntil(0);
    // The standing permission is withdrawn as well, or disarming would leave it in force. This
    // branch signals the end even when no countdown was running.
    if (access().alwaysAllow()) {
        access().setAlwaysAllow(false);
        qCInfo(txService) << "automation disarmed · alwaysAllow revoked";
        emit alwaysAllowRevoked();
        if (m_armed)
            qCInfo(txService) << "automation disarmed";
        endArming();
        return;
    }
    if (m_armed) {
        qCInfo(txService) << "automation disarmed";
        endArming();
    }
}

}  // namespace tessary
