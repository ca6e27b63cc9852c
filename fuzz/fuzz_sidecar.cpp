// tessary-mcp's standard input: JSON-RPC lines from an AI client, cut into
// lines by the session's own reader. Tool calls and resource requests
// get the bridge reply the request itself carries in its arguments (so the
// fuzzer plays the running program too, yield refusals and retry delays
// included); waits are counted, not slept. Every reply must be one line of
// one JSON object (or, for a batch, of an array of them), and no line gets
// more than one.

#include "fuzz/fuzzsupport.h"
#include "mcp/mcpbridgelines.h"
#include "mcp/mcpforward.h"
#include "mcp/mcprpcsession.h"

#include <QJsonDocument>

#include <atomic>

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qint64 slept = 0;
    mcprpc::Forwarding seams;
    seams.call = [](const QByteArray& line, int, const mcprpc::CancelToken*) {
        mcprpc::BridgeCall c;
        c.status = mcprpc::BridgeCall::Replied;
        c.reply = mcprpc::parseBridgeRequest(line.trimmed()).arguments.value(QStringLiteral("reply")).toObject();
        return c;
    };
    seams.sleep = [&](int ms, const mcprpc::CancelToken*) {
        TESSARY_FUZZ_CHECK(ms > 0);
        slept += ms;
        return true;
    };
    seams.retryAfterYield = true;

    // One worker: the counted sleeps are not shared between threads.
    mcprpc::RpcSession::Hooks hooks;
    hooks.toolCall = [&](const QString& name, const QJsonObject& arguments, const mcprpc::CancelToken& cancel) {
        slept = 0;
        const QJsonObject r = mcprpc::forwardToolCall(name, arguments, seams, &cancel);
        TESSARY_FUZZ_CHECK(slept <= mcprpc::kRetryBudgetMs);
        return r;
    };
    hooks.resource = [](const QJsonObject& params, const QString&, const mcprpc::CancelToken&) {
        return params.value(QStringLiteral("reply")).toObject();
    };
    hooks.tools = [] { return QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ping_tool")}}}; };

    std::atomic_int replies{0};
    mcprpc::RpcSession session(
        hooks,
        [&](const QByteArray& out) {
            ++replies;
            TESSARY_FUZZ_CHECK(out.endsWith('\n') && out.count('\n') == 1);
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
            TESSARY_FUZZ_CHECK(error.error == QJsonParseError::NoError);
            if (doc.isArray()) {
                TESSARY_FUZZ_CHECK(!doc.array().isEmpty());
                for (const QJsonValue& v : doc.array())
                    TESSARY_FUZZ_CHECK(v.isObject());
            } else {
                TESSARY_FUZZ_CHECK(doc.isObject());
            }
        },
        1);

    // The input handed to the session's reader one line (its "\n" included)
    // at a time, so that each line's replies can be counted; a last line
    // without one still counts once the input ends.
    const QByteArray input = fuzz::bytes(data, size);
    qsizetype from = 0;
    while (from < input.size()) {
        qsizetype lf = input.indexOf('\n', from);
        lf = lf < 0 ? input.size() : lf + 1;
        replies = 0;
        session.feed(input.mid(from, lf - from));
        session.waitIdle();
        TESSARY_FUZZ_CHECK(replies.load() <= 1);
        from = lf;
    }
    replies = 0;
    session.finish();
    TESSARY_FUZZ_CHECK(replies.load() <= 1);
    return 0;
}
