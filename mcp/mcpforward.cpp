/*
 * Turns a tool call or a resource request into one bridge line, sends it, and maps whatever way
 * the call ended to a JSON result. forwardToolCall takes the long path: it derives the reply wait
 * from the tool's schema, sends through an inner step that may start the tray program and poll for
 * it, and repeats that step while the refusal suggests an acceptable delay and the sleep budget
 * lasts. forwardRequest sends once and maps the outcome the same way.
 */
#include "mcp/mcpforward.h"

#include "core/logging.h"
#include "mcp/mcpbridgelines.h"
#include "mcp/mcpprotocol.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <chrono>
#include <cmath>
#include <thread>

namespace tessary::mcprpc {

namespace {

BridgeCall realCall(const QByteArray& line, int replyWaitMs, const CancelToken* cancel)
{
    return callBridge(line, replyWaitMs, cancel);
}

bool realSleep(int ms, const CancelToken* cancel)
{
    // Without a token nothing can interrupt the wait, so the whole time is slept and the answer is
    // true.
    if (cancel)
        return cancel->sleepFor(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

}  // namespace

QString needGuiText()
{
    return QStringLiteral("[need_gui] Tessary 主程序未运行 —— 请先打开 Tessary(它会常驻托盘),再重试此操作。");
}

QJsonObject answerOf(const BridgeCall& call)
{
    switch (call.status) {
    case BridgeCall::Replied:
        return call.reply;
    case BridgeCall::Timeout:
        return mcpproto::makeError(timeoutText());
    case BridgeCall::BadReply:
        qCWarning(txService) << "MCP · the bridge's reply does not parse";
        return mcpproto::makeError(badReplyText());
    case BridgeCall::NoBridge:
    case BridgeCall::Cancelled:
        break;
    }
    // Cancelled: the session sends nothing for it.
    return mcpproto::makeError(needGuiText());
}

QJsonObject inputSchemaOf(const QJsonArray& tools, const QString& name)
{
    for (const QJsonValue& tool : tools) {
        const QJsonObject t = tool.toObject();
        if (t.value(QStringLiteral("name")).toString() == name)
            return t.value(QStringLiteral("inputSchema")).toObject();
    }
    // An unknown tool gets an empty schema; that declares no timeout_ms, so replyWaitMs then
    // answers with its floor.
    return {};
}

int acceptedRetryDelay(const QJsonObject& result)
{
    const QJsonValue v = result.value(QStringLiteral("retry_after_ms"));
    if (!v.isDouble())
        return 0;
    const double ms = v.toDouble();
    // The range test also keeps the cast below exact. 1500 passes, while 1500.5, 0 and 4001 give
    // 0, which the retry loop takes as a reason to stop.
    if (ms != std::floor(ms) || ms < kRetryMinMs || ms > kRetryMaxMs)
        return 0;
    return int(ms);
}

QJsonObject withAutoWaitNote(QJsonObject result, int waitedMs)
{
    if (waitedMs < 1)
        return result;
    const QString ms = QString::number(waitedMs);
    const QString note =
        result.value(QStringLiteral("isError")).toBool()
            ? QStringLiteral("NOTE — already auto-waited %1 ms for the user to stop and they are "
                             "still active. Do not retry in a tight loop; keep observing with "
                             "read-only tools or ask the user.")
                  .arg(ms)
            : QStringLiteral("NOTE — the user was interacting, so this call auto-waited %1 ms "
                             "before running.")
                  .arg(ms);
    // A result without a content array starts from an empty one here, so the note becomes its only
    // item.
    QJsonArray content = result.value(QStringLiteral("content")).toArray();
    content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"), note}});
    result.insert(QStringLiteral("content"), content);
    return result;
}

QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments, const Forwarding& how,
                            const CancelToken* cancel)
{
    const auto call = how.call ? how.call : &realCall;
    const auto sleep = how.sleep ? how.sleep : &realSleep;
    // Tools that run long (a workflow, a recording) declare how long; the
    // reply may take that long plus a margin.
    const int replyWaitMs =
        mcpproto::replyWaitMs(arguments, how.catalogue ? inputSchemaOf(how.catalogue(), name) : QJsonObject());
    // Built once, so every poll and every retry sends the same bytes.
    const QByteArray line = bridgeRequestLine(name, arguments, QString());

    // Once, through to the tray program's answer, starting it first when
    // that is allowed and nobody listens.
    auto once = [&]() -> BridgeCall {
        BridgeCall answer = call(line, replyWaitMs, cancel);
        // mayLaunch() is evaluated last: the setting is asked only after a call found no bridge,
        // and only when both callbacks are set.
        if (answer.status != BridgeCall::NoBridge || !how.mayLaunch || !how.launch || !how.mayLaunch())
            return answer;
        qCInfo(txService).noquote() << "MCP · bridge 未连上,mcpAutoLaunchGui=on → 静默拉起 GUI 主实例…";
        how.launch();
        QElapsedTimer since;
        since.start();
        // Any status other than NoBridge ends the polling. The limit is checked before each round,
        // so the last sleep and call may run past it.
        while (answer.status == BridgeCall::NoBridge && since.elapsed() < kLaunchWaitMs) {
            if (!sleep(kLaunchPollMs, cancel)) {
                answer.status = BridgeCall::Cancelled;
                break;
            }
            answer = call(line, replyWaitMs, cancel);
        }
        return answer;
    };

    int waited = 0;
    QJsonObject result;
    for (;;) {
        const BridgeCall answer = once();
        result = answerOf(answer);
        if (answer.status != BridgeCall::Replied || !how.retryAfterYield
            || !result.value(QStringLiteral("isError")).toBool())
            break;
        if (cancel && cancel->isCancelled())
            break;
        const int delay = acceptedRetryDelay(result);
        if (delay == 0)
            break;
        const int step = delay + kRetryExtraMs;
        // Checked before sleeping, so the total stays within the budget. With 1500 suggested each
        // time a step is 1600: five steps make exactly 8000 and are allowed, the sixth stops and
        // the last refusal is returned. With 4000 a step is 4100, so there is only one retry.
        if (waited + step > kRetryBudgetMs)
            break;
        if (!sleep(step, cancel))
            break;
        waited += step;
    }
    // Only completed retry sleeps are counted, not the polling after a launch, so a call that was
    // never put off goes back without a note.
    return withAutoWaitNote(result, waited);
}

QJsonObject forwardRequest(const QString& kind, const QJsonObject& params, const CancelToken* cancel)
{
    return answerOf(callBridge(bridgeRequestLine(QString(), params, kind), mcpproto::kReplyFloorMs, cancel));
}

}  // namespace tessary::mcprpc
