#pragma once

// The history database as sqlite3 reads it: a check that goes past the
// program's own queries. For the tests whose program links the history.

#include "history/storageservice.h"
#include "tests/support/testenv.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::test {

// How the sqlite3 tool is told to wait for a write lock another connection
// still holds (one a test has just told to commit may take a while on a busy
// machine; the program's own writes hold it for a moment) rather than fail
// at once, as the program does.
inline QStringList sqliteWaitsForLocks()
{
    return {QStringLiteral("-cmd"), QStringLiteral(".timeout %1").arg(scaledMs(20000))};
}

// sqlite3's answer to one statement on the database, trimmed; a failure is
// warned of.
inline QString sqlite(const QString& sql)
{
    QByteArray out;
    QByteArray err;
    const int rc = runProgram(QStringLiteral("sqlite3"),
                              sqliteWaitsForLocks() + QStringList{StorageService::instance().dbPath(), sql}, &out,
                              &err, 60000);
    if (rc != 0)
        qWarning() << "sqlite3 failed" << rc << err;
    return QString::fromUtf8(out).trimmed();
}

// Another program's write transaction on the history file: the sqlite3 tool
// holding BEGIN IMMEDIATE (with a row of its own) until release(). Its input
// is a FIFO this process writes to, so release() may run anywhere, even
// inside a message handler while the store waits. It waits for the lock as
// a program does and stops at the first error (-bail), so the line it prints
// after the row tells that it holds the lock. (Told by probing instead, a
// probe that held the lock for a moment as the tool began made the tool's
// BEGIN fail, and the tool then wrote its row holding nothing.)
class ForeignLock {
public:
    ForeignLock()
    {
        m_fifo = test::testHome() + QStringLiteral("/lock-%1.fifo").arg(++s_count);
        const QByteArray fifo = QFile::encodeName(m_fifo);
        ::mkfifo(fifo.constData(), 0600);
        m_fd = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);  // never blocks, keeps the FIFO open
        m_process.setStandardInputFile(m_fifo);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-bail")} + sqliteWaitsForLocks() +
                                                       QStringList{StorageService::instance().dbPath()});
        send("BEGIN IMMEDIATE;\nINSERT INTO mcp_audit(source, tool, verdict, created_at) "
             "VALUES('cli', 'lock', 'auto', '2024-01-01T00:00:00.000');\n.print held\n");
    }
    ~ForeignLock()
    {
        release();
        m_process.waitForFinished(scaledMs(30000));
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_fifo).constData());
    }
    // Once the tool holds the lock; false when it ended first (its error is
    // on standard error) or did not get there in time.
    bool waitHeld()
    {
        return QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                               eventWaitMs()) &&
               m_process.readLine().trimmed() == "held";
    }
    // Whether another connection is refused the write lock right now.
    static bool held()
    {
        const QString name = QStringLiteral("lock-probe");
        bool busy = false;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            probe.setDatabaseName(StorageService::instance().dbPath());
            probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            if (probe.open()) {
                QSqlQuery q(probe);
                busy = !q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                if (!busy)
                    q.exec(QStringLiteral("ROLLBACK"));
            }
            probe.close();
        }
        QSqlDatabase::removeDatabase(name);
        return busy;
    }
    void release()
    {
        if (!m_released)
            send("COMMIT;\n.quit\n");
        m_released = true;
    }

private:
    void send(const char* text) { [[maybe_unused]] auto n = ::write(m_fd, text, std::strlen(text)); }

    static inline int s_count = 0;
    QString m_fifo;
    int m_fd = -1;
    QProcess m_process;
    bool m_released = false;
};

}  // namespace tessary::test
