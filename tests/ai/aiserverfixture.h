#pragma once

// Runs tests/support/aiserver.py for one test program and talks to it over
// its standard input: queue answers, release held streams, read the request
// log. Also finds the npm peers installed into the build folder.

#include "tests/support/testbounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <unistd.h>

namespace tessary::test {

// This process's resident memory now, from /proc/self/statm (0 when unreadable).
inline qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

class AiServerFixture {
public:
    ~AiServerFixture() { stop(); }

    // `extraArgs` go to aiserver.py after the fixtures folder.
    bool start(QString* error, const QStringList& extraArgs = {})
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(QStringLiteral("python3"),
                     QStringList{QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/aiserver.py"),
                                 QStringLiteral("--fixtures"), fixturesDir()} +
                         extraArgs);
        if (!m_proc.waitForStarted(10000)) {
            *error = QStringLiteral("aiserver.py did not start: ") + m_proc.errorString();
            return false;
        }
        // Generous: on a busy machine the interpreter alone can take seconds.
        const QByteArray line = readLine(30000);
        bool ok = false;
        m_port = line.trimmed().toInt(&ok);
        if (!ok || m_port <= 0) {
            *error = QStringLiteral("aiserver.py gave no port: ") + QString::fromUtf8(line);
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }

    static QString fixturesDir() { return QStringLiteral(TESSARY_SOURCE_DIR "/tests/ai/fixtures"); }

    // "http://127.0.0.1:PORT"
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }

    QJsonObject command(const QJsonObject& cmd)
    {
        m_proc.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
        m_proc.waitForBytesWritten(5000);
        return QJsonDocument::fromJson(readLine(30000)).object();
    }
    void script(const QJsonArray& answers)
    {
        command(QJsonObject{{"cmd", "script"}, {"answers", answers}});
    }
    void script(const QJsonObject& answer) { script(QJsonArray{answer}); }
    void release() { command(QJsonObject{{"cmd", "release"}}); }
    void reset() { command(QJsonObject{{"cmd", "reset"}}); }
    QJsonArray log() { return command(QJsonObject{{"cmd", "log"}}).value("log").toArray(); }

    // The npm peers' folder in the build tree (empty when not installed).
    static QString nodeDir()
    {
        const QString dir = QStringLiteral(TESSARY_BINARY_DIR "/tests/ai/node");
        return QFileInfo::exists(dir + QStringLiteral("/node_modules/openai/package.json")) &&
                       QFileInfo::exists(dir + QStringLiteral("/node_modules/@anthropic-ai/sdk/package.json")) &&
                       QFileInfo::exists(dir + QStringLiteral("/node_modules/eventsource-parser/package.json"))
                   ? dir
                   : QString();
    }

private:
    QByteArray readLine(int timeoutMs)
    {
        while (true) {
            if (m_proc.canReadLine())
                return m_proc.readLine();
            if (!m_proc.waitForReadyRead(scaledMs(timeoutMs)))
                return m_proc.readAll();
        }
    }

    QProcess m_proc;
    int m_port = 0;
};

}  // namespace tessary::test
