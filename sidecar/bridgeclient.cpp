#include "sidecar/bridgeclient.h"

#include "mcp/mcpprotocol.h"
#include "sidecar/catalogue.h"
#include "sidecar/mcpyield.h"


#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tessary::sidecar {

QString needGuiText()
{
    return QStringLiteral("[need_gui] Tessary 主程序未运行 —— 请先打开 Tessary(它会常驻托盘),再重试此操作。");
}

QJsonObject forwardToGuiBridge(const QString& name, const QJsonObject& arguments,
                               const QString& kind)
{
    return forwardToGuiBridge(name, arguments, kind, mcpproto::kReplyFloorMs);
}

QJsonObject forwardToGuiBridge(const QString& name, const QJsonObject& arguments,
                               const QString& kind, int replyWaitMs, const mcprpc::CancelToken* cancel)
{
    const mcprpc::BridgeCall call =
        mcprpc::callBridge(mcprpc::bridgeRequestLine(name, arguments, kind), replyWaitMs, cancel);
    switch (call.status) {
    case mcprpc::BridgeCall::Replied:
        return call.reply;
    case mcprpc::BridgeCall::Timeout:
        return mcpproto::makeError(timeoutText());
    case mcprpc::BridgeCall::BadReply:
        return mcpproto::makeError(badReplyText());
    case mcprpc::BridgeCall::NoBridge:
    case mcprpc::BridgeCall::Cancelled:
        break;
    }
    return mcpproto::makeError(needGuiText());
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
    s.send = [](const QString& name, const QJsonObject& arguments, int replyWaitMs,
                const mcprpc::CancelToken* cancel) {
        return forwardToGuiBridge(name, arguments, QString(), replyWaitMs, cancel);
    };
    s.sleep = [](int ms, const mcprpc::CancelToken* cancel) {
        if (cancel)
            return cancel->sleepFor(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    };
    s.retryEnabled = &yieldRetryEnabled;
    s.catalogue = &catalogueTools;
    return s;
}

QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments,
                            const ForwardSeams& seams, const mcprpc::CancelToken* cancel)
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
        result = seams.send(name, arguments, replyWaitMs, cancel);
        if (!retry || !result.value(QStringLiteral("isError")).toBool())
            break;
        if (cancel && cancel->isCancelled())
            break;
        const int delay = acceptedRetryDelay(result);
        if (delay == 0)
            break;
        const int step = delay + kRetryExtraMs;
        if (waited + step > kRetryBudgetMs)
            break;
        if (!seams.sleep(step, cancel))
            break;
        waited += step;
    }
    return mcpyield::withAutoWaitNote(result, waited);
}

QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments,
                            const mcprpc::CancelToken* cancel)
{
    static const ForwardSeams sReal = realSeams();
    return forwardToolCall(name, arguments, sReal, cancel);
}

}  // namespace tessary::sidecar
