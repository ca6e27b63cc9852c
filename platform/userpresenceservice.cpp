/*
 * Derives a yielding state from two process-wide times, the last user input and the last automated
 * action. noteUserInput() stamps its time first, then starts yielding if automation was recent;
 * the timer polls checkResume() until the user is idle, and a signal marks each change.
 * shouldYield() can answer true only after ensureTracking() has started a source.
 */
#include "platform/userpresenceservice.h"

#include "core/logging.h"
#include "platform/clock.h"

namespace tessary {

namespace {
// Milliseconds since the epoch, 0 meaning never.
qint64 g_lastUserInputMs = 0;
qint64 g_lastAutomationMs = 0;
}  // namespace

UserPresenceService::UserPresenceService() : m_timer(new QTimer(this))
{
    m_timer->setInterval(kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &UserPresenceService::checkResume);
}

UserPresenceService::~UserPresenceService()
{
    if (m_watching && m_source.uninstall)
        m_source.uninstall();
    m_watching = false;
}

// The old source is stopped before it is replaced. The new one is not started, so ensureTracking()
// must be called again.
void UserPresenceService::setInputSource(const InputSource& source)
{
    if (m_watching && m_source.uninstall)
        m_source.uninstall();
    m_watching = false;
    m_source = source;
}

void UserPresenceService::ensureTracking()
{
    if (m_watching || !m_source.install)
        return;
    m_watching = m_source.install();
}

qint64 UserPresenceService::msSinceLastUserInput() const
{
    if (g_lastUserInputMs == 0)
        return kNoInputMs;
    return clock::nowMs() - g_lastUserInputMs;
}

bool UserPresenceService::shouldYield(int windowMs) const
{
    return isTracking() && msSinceLastUserInput() < windowMs;
}

void UserPresenceService::noteAutomationActivity()
{
    g_lastAutomationMs = clock::nowMs();
}

bool UserPresenceService::isAiActive(int windowMs) const
{
    return g_lastAutomationMs != 0 && clock::nowMs() - g_lastAutomationMs < windowMs;
}

void UserPresenceService::noteUserInput()
{
    g_lastUserInputMs = clock::nowMs();
    onUserInputDetected();
}

void UserPresenceService::onUserInputDetected()
{
    if (!isAiActive(kTakeoverWindowMs))
        return;
    if (!m_yielding) {
        m_yielding = true;
        qCInfo(txService).noquote() << QString::fromUtf8("presence: user took over — yielding");
        emit yieldingStarted();
    }
    // A running timer is left alone: start() would restart its interval, and steady input could
    // postpone the check.
    if (!m_timer->isActive())
        m_timer->start();
}

void UserPresenceService::checkResume()
{
    // With 2500 ms of idle time and a check every 400 ms, yielding ends roughly 2.5 to 2.9 s after
    // the last input.
    if (msSinceLastUserInput() < kResumeIdleMs)
        return;
    m_timer->stop();
    if (m_yielding) {
        m_yielding = false;
        qCInfo(txService).noquote() << QString::fromUtf8("presence: user idle — resuming");
        emit yieldingEnded();
    }
}

}  // namespace tessary
