// tessary-mcp's standard input: JSON-RPC lines from an AI client, cut at
// line feeds as its read loop cuts them. Tool calls and resource requests
// get the bridge reply the request itself carries in its arguments (so the
// fuzzer plays the running program too, yield refusals and retry delays
// included); waits are counted, not slept. Every reply must be one line of
// one JSON object, and no line gets more than one.

#include "fuzz/fuzzsupport.h"
#include "sidecar/bridgeclient.h"
#include "sidecar/rpcsession.h"

#include <QJsonDocument>

using namespace tessary;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qint64 slept = 0;
    sidecar::ForwardSeams seams;
    seams.send = [](const QString&, const QJsonObject& arguments, int) {
        return arguments.value(QStringLiteral("reply")).toObject();
    };
    seams.sleep = [&](int ms) {
        TESSARY_FUZZ_CHECK(ms > 0);
        slept += ms;
    };
    seams.retryEnabled = [] { return true; };
    seams.catalogue = [] { return QJsonArray(); };

    sidecar::RpcSession::Hooks hooks;
    hooks.toolCall = [&](const QString& name, const QJsonObject& arguments) {
        slept = 0;
        const QJsonObject r = sidecar::forwardToolCall(name, arguments, seams);
        TESSARY_FUZZ_CHECK(slept <= sidecar::kRetryBudgetMs);
        return r;
    };
    hooks.resource = [](const QJsonObject& params, const QString&) {
        return params.value(QStringLiteral("reply")).toObject();
    };
    hooks.tools = [] { return QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ping_tool")}}}; };

    int replies = 0;
    sidecar::RpcSession session(hooks, [&](const QByteArray& out) {
        ++replies;
        TESSARY_FUZZ_CHECK(out.endsWith('\n') && out.count('\n') == 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        TESSARY_FUZZ_CHECK(error.error == QJsonParseError::NoError && doc.isObject());
    });

    // As the read loop: a line ends at "\n", which is not part of it; a
    // last line without one still counts.
    const QByteArray input = fuzz::bytes(data, size);
    qsizetype from = 0;
    while (from < input.size()) {
        qsizetype lf = input.indexOf('\n', from);
        if (lf < 0)
            lf = input.size();
        replies = 0;
        session.handleLine(input.mid(from, lf - from));
        TESSARY_FUZZ_CHECK(replies <= 1);
        from = lf + 1;
    }
    return 0;
}
