// Writes that wait for no one: a write that finds the file locked by another
// program (or the disk full, or the file unwritable for a while) is kept in
// order and tried again from a timer until it lands, each attempt without
// waiting for the lock, so the GUI thread never sits in SQLite's busy wait.
// The MCP audit rows, the audit's trimming and captures whose row could not
// go in at once use it; nothing of them is dropped for a lock or a full disk.

#include "history/storageservice.h"

#include "core/logging.h"
#include "history/storagedb.h"

#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

// Tries again further and further apart (from kFirstRetryMs), up to the
// longest.
constexpr int kLongestRetryMs = 8000;
// Held in memory while the file refuses them; past this many the oldest
// audit rows go (said in the log), captures never do.
constexpr int kMostPending = 10000;
// How long the writes still kept at exit wait for the lock, each.
constexpr int kExitWaitMs = 3000;

// A failure that may pass: another program's lock, a full disk, an I/O error
// or a file that cannot be opened or written for now.
bool mayPass(const QSqlError& error)
{
    const int code = storagedb::resultCode(error);
    return storagedb::isBusy(error) || code == 8 || code == 10 || code == 13 || code == 14;
}

}  // namespace

bool StorageService::writeWithoutWaiting(const char* what, const storagedb::WriteBody& body, QSqlError* error)
{
    storagedb::exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    const bool ok = storagedb::runWrite(what, body, error, 1);
    storagedb::exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(storagedb::kBusyTimeoutMs));
    return ok;
}

bool StorageService::writeOrKeep(const char* what, bool isShot, const storagedb::WriteBody& body,
                                 const std::function<void()>& landed, QSqlError* error)
{
    QSqlError failure;
    // Behind writes already waiting, so the order holds.
    if (m_pending.isEmpty() && writeWithoutWaiting(what, body, &failure)) {
        if (landed)
            landed();
        return true;
    }
    if (!m_pending.isEmpty() || mayPass(failure)) {
        keepPending(PendingWrite{what, isShot, body, landed});
        if (error)
            *error = failure;
        return false;
    }
    if (error)
        *error = failure;
    return false;
}

void StorageService::keepPending(PendingWrite write)
{
    if (m_pending.size() >= kMostPending) {
        const auto oldestAudit =
            std::find_if(m_pending.begin(), m_pending.end(), [](const PendingWrite& w) { return !w.isShot; });
        if (oldestAudit != m_pending.end()) {
            m_pending.erase(oldestAudit);
            ++m_pendingDropped;
            qCWarning(txService).noquote() << "history writes waiting:" << kMostPending
                                           << "already · the oldest audit row goes ·" << m_pendingDropped
                                           << "gone so far";
        }
    }
    if (m_pending.isEmpty())
        m_retryDelayMs = kFirstRetryMs;
    m_pending.append(std::move(write));
    qCInfo(txService).noquote() << m_pending.last().what << "· history file busy or unwritable · kept, "
                                << m_pending.size() << "write(s) waiting";
    scheduleRetry();
}

void StorageService::scheduleRetry()
{
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, &StorageService::retryPending);
    }
    if (!m_retryTimer->isActive())
        m_retryTimer->start(m_retryDelayMs);
}

void StorageService::retryPending()
{
    int landed = 0;
    while (!m_pending.isEmpty()) {
        const PendingWrite& next = m_pending.first();
        QSqlError failure;
        if (!writeWithoutWaiting(next.what, next.body, &failure)) {
            if (mayPass(failure)) {
                m_retryDelayMs = std::min(kLongestRetryMs, m_retryDelayMs * 2);
                scheduleRetry();
                break;
            }
            // It can never land (the row it changes is gone, a constraint):
            // waiting longer would only hold back the writes behind it.
            qCWarning(txService).noquote() << next.what << "· kept write failed for good ·" << failure.text();
            const PendingWrite lost = m_pending.takeFirst();
            if (lost.isShot)
                noteShotNotRecorded(QString(), storagedb::explain(failure));
            continue;
        }
        const PendingWrite done = m_pending.takeFirst();
        ++landed;
        if (done.landed)
            done.landed();
    }
    if (landed > 0)
        qCInfo(txService).noquote() << "history writes kept during a lock or a full disk · written:" << landed
                                    << "· still waiting:" << m_pending.size();
    if (m_pending.isEmpty())
        Q_EMIT pendingWritesLanded();
}

void StorageService::flushPendingWrites()
{
    if (m_pending.isEmpty() || !m_ready)
        return;
    // At the end a wait is allowed: nothing is left to keep responsive.
    storagedb::exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kExitWaitMs));
    int written = 0;
    while (!m_pending.isEmpty()) {
        QSqlError failure;
        if (!storagedb::runWrite(m_pending.first().what, m_pending.first().body, &failure, 1))
            break;
        m_pending.removeFirst();
        ++written;
    }
    storagedb::exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(storagedb::kBusyTimeoutMs));
    if (!m_pending.isEmpty())
        qCWarning(txService).noquote() << "history writes still waiting at exit:" << m_pending.size()
                                       << "not written (" << written << "written)";
}

}  // namespace tessary
