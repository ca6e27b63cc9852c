/*
 * Runs helper servers as child processes and tells tests the port to reach them on. startS3 and
 * startStandIn choose the program and arguments, start launches it and reads its standard output
 * until the port lines have come, and endpoint builds the address from that port. fetchObject then
 * reads an object back through a separate Python script. Both ways of starting share one QProcess,
 * so a Server runs a single child at a time, and a start has to return true before the ports mean
 * anything; after a failure error holds the reason.
 */
#pragma once

// The servers of the upload tests: the pinned local S3 server (s3rver from
// npm, signature checking on, its own temporary folder) and the misbehaving
// stand-ins of tests/support/s3standin.py, each on 127.0.0.1 at a free port
// and stopped with its object.

#include "tests/support/testbounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tessary::s3test {

inline constexpr char kAccess[] = "S3RVER";
inline constexpr char kSecret[] = "S3RVER";

inline QString nodeFolder() { return QStringLiteral(TESSARY_BINARY_DIR "/tests/history/node"); }
inline QString supportFolder() { return QStringLiteral(TESSARY_SOURCE_DIR "/tests/support"); }

class Server {
public:
    Server() = default;
    ~Server() { stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The local S3 server with the given buckets (default "shots").
    bool startS3(const QStringList& buckets = {})
    {
        const QString script = nodeFolder() + QStringLiteral("/s3server.cjs");
        if (!QFile::exists(script) || !QFile::exists(nodeFolder() + QStringLiteral("/node_modules"))) {
            m_error = QStringLiteral("the local S3 server is not installed (run the history_s3_server test)");
            return false;
        }
        // The folder belongs to this object and is deleted with it; the destructor calls stop
        // first, so the child is told to end before its data go.
        m_data = std::make_unique<QTemporaryDir>();
        return start(QStringLiteral("node"), QStringList{script, m_data->path()} + buckets);
    }

    // One of the stand-ins: "silent", "slow" (bytes a second), "redirect", "status".
    bool startStandIn(const QString& mode, const QString& arg = {})
    {
        QStringList args{supportFolder() + QStringLiteral("/s3standin.py"), mode};
        if (!arg.isEmpty())
            args << arg;
        return start(QStringLiteral("/usr/bin/python3"), args);
    }

    int port() const { return m_port; }
    int trapPort() const { return m_trap; }
    QString error() const { return m_error; }
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString dataFolder() const { return m_data ? m_data->path() : QString(); }

    // Redirect stand-in: how often its redirect target was reached.
    int trapHits()
    {
        // One question, one answer line: "HITS 3" gives 3. A timeout without a line, or any other
        // text, gives -1.
        m_process.write("count\n");
        m_process.waitForReadyRead(5000);
        const QByteArray line = m_process.readLine().trimmed();
        return line.startsWith("HITS ") ? line.mid(5).toInt() : -1;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Closing the child's standard input is the gentle request to end; terminate and then kill
        // follow only if 3 seconds pass each time.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    bool start(const QString& program, const QStringList& args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, args);
        if (!m_process.waitForStarted(10000)) {
            m_error = program + QStringLiteral(" did not start");
            return false;
        }
        QByteArray seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < test::scaledMs(20000)) {
            // canReadLine comes first because a line already buffered raises no new readyRead. The
            // short wait lets the loop notice a dead child or the deadline.
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(500)) {
                if (m_process.state() == QProcess::NotRunning)
                    break;
                continue;
            }
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("PORT "))
                    m_port = line.mid(5).toInt();
                else if (line.startsWith("TRAP "))
                    m_trap = line.mid(5).toInt();
            }
            if (m_port > 0 && (m_trap > 0 || !args.contains(QStringLiteral("redirect"))))
                return true;
        }
        m_error = program + QStringLiteral(" gave no port");
        return false;
    }

    QProcess m_process;
    std::unique_ptr<QTemporaryDir> m_data;
    QString m_error;
    int m_port = 0;
    int m_trap = 0;
};

// botocore fetches one object of the local S3 server into a file.
inline bool fetchObject(const Server& s3, const QString& bucket, const QString& key, const QString& out,
                        QByteArray* err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {supportFolder() + QStringLiteral("/s3ref.py"), QStringLiteral("get"),
             QStringLiteral("http://") + s3.endpoint(), bucket, key, out});
    // On this path err keeps what the caller had in it, and the QProcess destructor kills a script
    // that is still running.
    if (!p.waitForFinished(test::scaledMs(60000)))
        return false;
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace tessary::s3test
