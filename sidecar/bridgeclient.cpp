#include "sidecar/bridgeclient.h"

#include "core/logging.h"
#include "core/usersocket.h"
#include "mcp/mcpprotocol.h"
#include "sidecar/catalogue.h"
#include "sidecar/mcpyield.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLocalSocket>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tessary::sidecar {

QString needGuiText()
{
    return QStringLiteral("[need_gui] Tessary 主程序未运行 —— 请先打开 Tessary(它会常驻托盘),再重试此操作。");
}

QString timeoutText()
{
    return QStringLiteral("[timeout] Tessary 主程序无响应(工具执行超时)");
}

QString badReplyText()
{
    return QStringLiteral("[bad_reply] Tessary 主程序的回复无法解析");
}

QJsonObject forwardToGuiBridge(const QString& name, const QJsonObject& arguments,
                               const QString& kind)
{
    return forwardToGuiBridge(name, arguments, kind, mcpproto::kReplyFloorMs);
}

QJsonObject forwardToGuiBridge(const QString& name, const QJsonObject& arguments,
                               const QString& kind, int replyWaitMs)
{
    const QString path = mcpproto::socketName();
    if (path.isEmpty())
        return mcpproto::makeError(needGuiText());

    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(mcpproto::kConnectMs))
        return mcpproto::makeError(needGuiText());
    // Our folder is private, but a listener of another account must never
    // see our arguments nor have its reply taken for the program's.
    if (!usersocket::peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        qCWarning(txCore).noquote() << "MCP sidecar · the bridge socket" << path
                                    << "is served by another user · not used";
        return mcpproto::makeError(needGuiText());
    }

    QJsonObject request{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}};
    if (!kind.isEmpty())
        request.insert(QStringLiteral("kind"), kind);
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();
    // A failed write shows up as a missing reply.
    socket.waitForBytesWritten(mcpproto::kWriteMs);

    QByteArray buffer;
    QElapsedTimer timer;
    timer.start();
    qsizetype lineEnd = -1;
    // Image results run to megabytes: look for the line end in new bytes only.
    auto take = [&] {
        const qsizetype from = buffer.size();
        buffer += socket.readAll();
        lineEnd = buffer.indexOf('\n', from);
        return lineEnd >= 0;
    };
    for (;;) {
        if (take())
            break;
        const qint64 left = replyWaitMs - timer.elapsed();
        if (left <= 0)
            break;
        if (!socket.waitForReadyRead(int(std::max<qint64>(kMinReadWaitMs, left)))) {
            // Bytes that came with the close still count.
            take();
            break;
        }
    }
    socket.abort();

    if (lineEnd < 0)
        return mcpproto::makeError(timeoutText());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(buffer.left(lineEnd), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return mcpproto::makeError(badReplyText());
    return doc.object();
}

bool yieldRetryFromValue(bool isSet, const QByteArray& value)
{
    return !(isSet && value == "0");
}

bool yieldRetryEnabled()
{
    static const bool sEnabled = yieldRetryFromValue(qEnvironmentVariableIsSet("TESSARY_MCP_YIELD_RETRY"),
                                                     qgetenv("TESSARY_MCP_YIELD_RETRY"));
    return sEnabled;
}

int acceptedRetryDelay(const QJsonObject& result)
{
    const QJsonValue v = result.value(QStringLiteral("retry_after_ms"));
    if (!v.isDouble())
        return 0;
    const double ms = v.toDouble();
    if (ms != std::floor(ms) || ms < kRetryMinMs || ms > kRetryMaxMs)
        return 0;
    return int(ms);
}

ForwardSeams realSeams()
{
    ForwardSeams s;
    s.send = [](const QString& name, const QJsonObject& arguments, int replyWaitMs) {
        return forwardToGuiBridge(name, arguments, QString(), replyWaitMs);
    };
    s.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    s.retryEnabled = &yieldRetryEnabled;
    s.catalogue = [] { return readCatalogueTools(cataloguePath()); };
    return s;
}

QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments,
                            const ForwardSeams& seams)
{
    const bool retry = seams.retryEnabled();
    // Tools that run long (a workflow, a recording) declare how long; the
    // reply may take that long plus a margin.
    // A tool that declares no "timeout_ms" keeps the plain limit, whatever
    // the call passes under that name.
    const QJsonObject schema = toolInputSchema(seams.catalogue(), name);
    const bool declaresTimeout = schema.value(QStringLiteral("properties"))
                                     .toObject()
                                     .contains(QStringLiteral("timeout_ms"));
    const int replyWaitMs = declaresTimeout ? mcpproto::replyWaitMs(arguments, schema)
                                            : mcpproto::kReplyFloorMs;
    int waited = 0;
    QJsonObject result;
    for (;;) {
        result = seams.send(name, arguments, replyWaitMs);
        if (!retry || !result.value(QStringLiteral("isError")).toBool())
            break;
        const int delay = acceptedRetryDelay(result);
        if (delay == 0)
            break;
        const int step = delay + kRetryExtraMs;
        if (waited + step > kRetryBudgetMs)
            break;
        seams.sleep(step);
        waited += step;
    }
    return mcpyield::withAutoWaitNote(result, waited);
}

QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments)
{
    static const ForwardSeams sReal = realSeams();
    return forwardToolCall(name, arguments, sReal);
}

}  // namespace tessary::sidecar
