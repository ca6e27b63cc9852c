#pragma once

// One tools/call forwarded over the bridge to the running tray program, as
// both MCP servers do it (tessary-mcp and tessary --mcp): the same wait for
// the same call, the same answer for each way it can end. What differs
// between the two is a parameter: whether the tray program may be started
// when no bridge answers, and whether a refusal that suggests a retry delay
// (the user is active) is retried. Any thread; Qt Core and POSIX only.

#include "mcp/mcpbridgeclient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace tessary::mcprpc {

// A suggested retry delay is honoured when it is a whole number in this range.
inline constexpr int kRetryMinMs = 1;
inline constexpr int kRetryMaxMs = 4000;
// Slept on top of each suggested delay, so the retry lands after the window.
inline constexpr int kRetryExtraMs = 100;
// All sleeps of one tool call together never exceed this.
inline constexpr int kRetryBudgetMs = 8000;
// After starting the tray program: how long its bridge is waited for, and
// how often it is tried meanwhile.
inline constexpr int kLaunchWaitMs = 12000;
inline constexpr int kLaunchPollMs = 300;

struct Forwarding {
    // The tool list in the MCP shape ({"name", "inputSchema", ...}), whose
    // schemas give the reply wait (mcpproto::replyWaitMs). Empty: none.
    std::function<QJsonArray()> catalogue;
    bool retryAfterYield = false;
    // Asked anew each time no bridge answers (the user may flip the setting
    // meanwhile); when it says yes, launch() starts the tray program and its
    // bridge is waited for. Empty: the tray program is never started.
    std::function<bool()> mayLaunch;
    std::function<void()> launch;
    // Seams for tests: one bridge call, and a sleep that ends early (false)
    // when the call is cancelled. Empty: the real ones.
    std::function<BridgeCall(const QByteArray& line, int replyWaitMs, const CancelToken* cancel)> call;
    std::function<bool(int ms, const CancelToken* cancel)> sleep;
};

// The tool result for the call, with a note when it auto-waited for the user.
// A cancelled call's result is not used by its caller.
QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments, const Forwarding& how,
                            const CancelToken* cancel = nullptr);
// A resource request ("resources/list", "resources/read"): one bridge call
// with the plain wait, answered as a tool call would be when it fails.
QJsonObject forwardRequest(const QString& kind, const QJsonObject& params, const CancelToken* cancel = nullptr);

// What a bridge call that ended this way answers: the reply itself, or the
// error result of "[need_gui]", "[timeout]" or "[bad_reply]".
QJsonObject answerOf(const BridgeCall& call);
QString needGuiText();

// The "inputSchema" of the first tool named `name` in a tool list in the MCP
// shape; empty when there is none.
QJsonObject inputSchemaOf(const QJsonArray& tools, const QString& name);

// A suggested delay in range, or 0 when the result suggests none we honour.
int acceptedRetryDelay(const QJsonObject& result);
// The result with a text item appended to its "content" when `waitedMs` is
// at least 1 (one wording for an error result, one for a success);
// unchanged otherwise.
QJsonObject withAutoWaitNote(QJsonObject result, int waitedMs);

}  // namespace tessary::mcprpc
