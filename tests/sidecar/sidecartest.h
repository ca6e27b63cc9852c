#pragma once

// Running the real tessary-mcp through pipes, and a scripted stand-in for
// tessary's bridge socket (scriptedbridge.py) that records what it was sent.

#include "tests/support/testenv.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

namespace tessary::test {

inline QString sidecarExe()
{
    return QStringLiteral(TESSARY_MCP_EXE);
}

struct SidecarRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
    QList<QJsonObject> replies;  // one per stdout line
    bool allLinesParse = true;

    // Where the reply to request `id` stands among the replies (which leave
    // in the order their requests finish), -1 when there is none.
    int position(int id) const
    {
        for (int i = 0; i < replies.size(); ++i) {
            if (replies[i].value(QStringLiteral("id")) == QJsonValue(id))
                return i;
        }
        return -1;
    }
    // That reply; an empty object when there is none.
    QJsonObject reply(int id) const { return position(id) < 0 ? QJsonObject() : replies[position(id)]; }
};

// Feeds `input` to a fresh MCP stdio server (`program` with `arguments`),
// closes its input and collects what it wrote. `env` entries are
// "NAME=value", or "NAME" to remove one.
inline SidecarRun runServer(const QString& program, const QStringList& arguments, const QByteArray& input,
                            const QStringList& env = {}, int timeoutMs = 60000)
{
    SidecarRun r;
    QProcess p;
    p.setProcessEnvironment(environmentWith(env));
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(test::scaledMs(timeoutMs))) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.elapsedMs = t.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    const QList<QByteArray> lines = r.out.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;  // after the last "\n"
        QJsonParseError pe;
        const QJsonDocument d = QJsonDocument::fromJson(lines[i], &pe);
        if (pe.error != QJsonParseError::NoError || !d.isObject()) {
            r.allLinesParse = false;
            continue;
        }
        r.replies << d.object();
    }
    if (!r.out.isEmpty() && !r.out.endsWith('\n'))
        r.allLinesParse = false;
    return r;
}

// The same with a fresh tessary-mcp.
inline SidecarRun runSidecar(const QByteArray& input, const QStringList& env = {}, int timeoutMs = 60000)
{
    return runServer(sidecarExe(), {}, input, env, timeoutMs);
}

inline QByteArray rpc(int id, const QString& method, const QJsonObject& params = {})
{
    QJsonObject o{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        o.insert(QStringLiteral("params"), params);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

inline QByteArray toolCall(int id, const QString& name, const QJsonObject& arguments = {})
{
    return rpc(id, QStringLiteral("tools/call"),
               {{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}});
}

// The bridge stand-in, listening on `path` until destroyed.
class ScriptedBridge {
public:
    ~ScriptedBridge()
    {
        if (m_proc) {
            m_proc->kill();
            m_proc->waitForFinished(3000);
        }
        QFile::remove(m_path);
    }

    // One step per connection, the last repeating: {"reply", "delay_ms", "close_ms"}.
    bool start(const QString& path, const QJsonArray& script, int dropUid = -1)
    {
        m_path = path;
        static int sCount = 0;
        const QString base = QDir::tempPath() + QStringLiteral("/scripted-bridge-%1-%2")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(++sCount);
        m_log = base + QStringLiteral(".log");
        QFile::remove(m_log);
        QFile f(base + QStringLiteral(".json"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QJsonDocument(script).toJson());
        f.close();
        QStringList args{QStringLiteral(TESSARY_SOURCE_DIR "/tests/sidecar/scriptedbridge.py"),
                         QStringLiteral("--path"), path, QStringLiteral("--script"), f.fileName(),
                         QStringLiteral("--log"), m_log};
        if (dropUid >= 0)
            args << QStringLiteral("--drop-uid") << QString::number(dropUid);
        m_proc = std::make_unique<QProcess>();
        m_proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc->start(QStringLiteral("python3"), args);
        if (!m_proc->waitForStarted(10000))
            return false;
        while (!m_proc->canReadLine()) {
            if (!m_proc->waitForReadyRead(10000))
                return false;
        }
        return m_proc->readLine().trimmed() == "READY";
    }

    // Every request line received so far, in arrival order.
    QList<QByteArray> requests() const
    {
        QList<QByteArray> lines;
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& l : f.readAll().split('\n')) {
            if (l.isEmpty())
                continue;
            lines << QJsonDocument::fromJson("[" + l + "]").array().at(0).toString().toUtf8();
        }
        return lines;
    }

private:
    std::unique_ptr<QProcess> m_proc;
    QString m_path;
    QString m_log;
};

inline QJsonObject step(const QByteArray& reply, int delayMs = 0)
{
    return {{QStringLiteral("reply"), QString::fromUtf8(reply)}, {QStringLiteral("delay_ms"), delayMs}};
}

}  // namespace tessary::test
