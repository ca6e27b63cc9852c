/*
 * Runs one short JSON-RPC conversation with the sidecar over its standard input and output,
 * blocking the calling thread. Both requests go out together, then replies are gathered line by
 * line and matched by id until both have arrived, the time is up or the child stops delivering.
 * Success needs a result for each id. Otherwise the error text shows which of the two came back,
 * plus the first error reply. After a successful start the child is always asked to end, and
 * killed if it lingers.
 */
#include "mcp/setup/mcpprobe.h"

#include "mcp/setup/mcpsetup.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QProcess>

#include <algorithm>
#include <cmath>

namespace tessary::mcpsetup {

namespace {

constexpr int kStartWaitMs = 3000;
constexpr int kWriteWaitMs = 2000;
constexpr int kMinReadWaitMs = 50;
// Together with the wait after a kill this makes the 3000 ms that the header allows for ending the
// child.
constexpr int kExitWaitMs = 2000;
constexpr int kKillWaitMs = 1000;

// One compact JSON object per line: the newline is the message boundary, so indented output would
// break a request apart. The ids 1 and 2 are what the read loop uses to tell the replies apart.
QByteArray requestLines()
{
    const QJsonObject init{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), 1},
        {QStringLiteral("method"), QStringLiteral("initialize")},
        {QStringLiteral("params"),
         QJsonObject{{QStringLiteral("protocolVersion"), QStringLiteral("2024-11-05")},
                     {QStringLiteral("capabilities"), QJsonObject()},
                     {QStringLiteral("clientInfo"),
                      QJsonObject{{QStringLiteral("name"), QStringLiteral("tessary-selftest")},
                                  {QStringLiteral("version"), QStringLiteral("1.0")}}}}},
    };
    const QJsonObject list{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), 2},
        {QStringLiteral("method"), QStringLiteral("tools/list")},
    };
    return QJsonDocument(init).toJson(QJsonDocument::Compact) + '\n'
           + QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n';
}

QString mark(bool received)
{
    return received ? QStringLiteral("✓") : QStringLiteral("✗");
}

// A reply whose id is a whole number; -1 otherwise.
int replyId(const QJsonObject& reply)
{
    const QJsonValue id = reply.value(QStringLiteral("id"));
    if (!id.isDouble())
        return -1;
    // The range first: a number beyond it has no integer to compare with.
    const double d = id.toDouble();
    // Written as a negated range so that a NaN fails too. The upper bound keeps the cast to int
    // defined; 1.5 is turned down by the floor test.
    if (!(d >= 0 && d <= 1e9) || d != std::floor(d))
        return -1;
    return int(d);
}

QString replyErrorText(const QJsonObject& reply)
{
    const QJsonValue err = reply.value(QStringLiteral("error"));
    const QString message = err.toObject().value(QStringLiteral("message")).toString();
    if (!message.isEmpty())
        return message;
    // Without a message the error object itself is shown as compact JSON; an error that is not an
    // object comes out as {}.
    return QString::fromUtf8(QJsonDocument(err.toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

ProbeResult probeMcpServer(int timeoutMs)
{
    ProbeResult r;
    QElapsedTimer clock;
    clock.start();

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Its standard error is never read: discarding it keeps a chatty sidecar
    // from filling a pipe nobody empties.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setProgram(sidecarExePath());
    child.start(QIODevice::ReadWrite);
    // A short `timeoutMs` also shortens this wait: 1000 gives 1000 ms, 10000 gives 3000 ms. A
    // child that is merely slow to start is killed before returning, so none is left behind.
    if (!child.waitForStarted(std::min(timeoutMs, kStartWaitMs))) {
        r.error = QObject::tr("无法启动 MCP sidecar 子进程（tessary-mcp）：%1").arg(child.errorString());
        child.kill();
        child.waitForFinished(kKillWaitMs);
        return r;
    }

    child.write(requestLines());
    child.waitForBytesWritten(kWriteWaitMs);

    bool gotInit = false;
    bool gotList = false;
    QString replyError;  // the first error reply, for the user
    QByteArray buffer;
    while (!(gotInit && gotList)) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        // Bytes may already sit in the read buffer from an earlier wait.
        if (child.bytesAvailable() == 0
            && !child.waitForReadyRead(int(std::max<qint64>(left, kMinReadWaitMs))))
            break;
        // A read may end in the middle of a line. The unfinished tail stays in `buffer` and is
        // completed by a later read.
        buffer += child.readAllStandardOutput();
        int nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl).trimmed();
            buffer.remove(0, nl + 1);
            if (line.isEmpty())
                continue;
            // A line that is not a JSON object becomes an empty object, gets id -1 and is skipped,
            // as are notifications, which carry no id.
            const QJsonObject reply = QJsonDocument::fromJson(line).object();
            const int id = replyId(reply);
            if (id != 1 && id != 2)
                continue;
            // Only a reply with a result counts; an error reply is reported.
            const bool hasResult = reply.value(QStringLiteral("result")).isObject();
            if (reply.contains(QStringLiteral("error")) || !hasResult) {
                if (replyError.isEmpty())
                    replyError = reply.contains(QStringLiteral("error"))
                                     ? replyErrorText(reply)
                                     : QObject::tr("回复里没有 result");
                // The matching flag stays false, so reading goes on and the other reply can still
                // be recorded.
                continue;
            }
            const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
            if (id == 1) {
                const QJsonObject info = result.value(QStringLiteral("serverInfo")).toObject();
                r.protocolVersion = result.value(QStringLiteral("protocolVersion")).toString();
                r.serverName = info.value(QStringLiteral("name")).toString();
                r.serverBuild = info.value(QStringLiteral("build")).toString();
                gotInit = true;
            } else {
                r.toolCount = int(result.value(QStringLiteral("tools")).toArray().size());
                gotList = true;
            }
        }
    }
    // Taken before the shutdown below, so the time the child needs to exit is not counted.
    r.elapsedMs = clock.elapsed();

    // End of input is the child's cue to leave by itself; the kill is only the fallback.
    child.closeWriteChannel();
    if (!child.waitForFinished(kExitWaitMs)) {
        child.kill();
        child.waitForFinished(kKillWaitMs);
    }

    if (gotInit && gotList) {
        r.ok = true;
        return r;
    }
    if (clock.elapsed() < timeoutMs)
        r.error = QObject::tr("MCP 子进程提前退出或响应异常 — 收到 initialize=%1 tools/list=%2")
                      .arg(mark(gotInit), mark(gotList));
    else
        r.error = QObject::tr("MCP 握手超时（%1ms）— 收到 initialize=%2 tools/list=%3")
                      .arg(timeoutMs)
                      .arg(mark(gotInit), mark(gotList));
    if (!replyError.isEmpty())
        r.error += QObject::tr(" · 错误回复：%1").arg(replyError);
    return r;
}

}  // namespace tessary::mcpsetup
