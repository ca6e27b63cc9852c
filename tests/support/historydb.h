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

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::test {

// sqlite3's answer to one statement on the database, trimmed; a failure is
// warned of. Like the program, it waits for a write lock another connection
// still holds (one a test has just told to commit may take a while on a busy
// machine) rather than failing at once.
inline QString sqlite(const QString& sql)
{
    QByteArray out;
    QByteArray err;
    const QString wait = QStringLiteral(".timeout %1").arg(scaledMs(20000));
    const int rc = runProgram(QStringLiteral("sqlite3"),
                              {QStringLiteral("-cmd"), wait, StorageService::instance().dbPath(), sql}, &out, &err,
                              60000);
    if (rc != 0)
        qWarning() << "sqlite3 failed" << rc << err;
    return QString::fromUtf8(out).trimmed();
}

// Another program's write transaction on the history file: the sqlite3 tool
// holding BEGIN IMMEDIATE (with a row of its own) until release(). Its input
// is a FIFO this process writes to, so release() may run anywhere, even
// inside a message handler while the store waits.
class ForeignLock {
public:
    ForeignLock()
    {
        m_fifo = test::testHome() + QStringLiteral("/lock-%1.fifo").arg(++s_count);
        const QByteArray fifo = QFile::encodeName(m_fifo);
        ::mkfifo(fifo.constData(), 0600);
        m_fd = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);  // never blocks, keeps the FIFO open
        m_process.setStandardInputFile(m_fifo);
        m_process.start(QStringLiteral("sqlite3"), {StorageService::instance().dbPath()});
        send("BEGIN IMMEDIATE;\nINSERT INTO mcp_audit(source, tool, verdict, created_at) "
             "VALUES('cli', 'lock', 'auto', '2024-01-01T00:00:00.000');\n");
    }
    ~ForeignLock()
    {
        release();
        m_process.waitForFinished(scaledMs(30000));
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_fifo).constData());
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
