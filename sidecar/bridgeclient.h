#pragma once

// The sidecar's end of the bridge to the running tessary: one request line
// and one reply line per connection, and the automatic wait-and-retry when
// the program refused a call because the user is active.

#include "mcp/mcpbridgeclient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace tessary::sidecar {

// Shortest single wait for reply data.
inline constexpr int kMinReadWaitMs = 50;
// A suggested retry delay is honoured when it is a whole number in this range.
inline constexpr int kRetryMinMs = 1;
inline constexpr int kRetryMaxMs = 4000;
// Slept on top of each suggested delay, so the retry lands after the window.
inline constexpr int kRetryExtraMs = 100;
// All sleeps of one tool call together never exceed this.
inline constexpr int kRetryBudgetMs = 8000;

QString needGuiText();
using mcprpc::badReplyText;
using mcprpc::timeoutText;

// Sends {"name", "arguments", "kind" when not empty} to the bridge socket and
// returns its first reply line as an object. No program, a socket owned by
// another user, no full line within `replyWaitMs` after the write, or a line
// that is not a JSON object come back as the tool error results "[need_gui]",
// "[timeout]" and "[bad_reply]". Opens and closes its own connection; a
// cancelled call closes it at once (its result is not used).
QJsonObject forwardToGuiBridge(const QString& name, const QJsonObject& arguments,
                               const QString& kind, int replyWaitMs,
                               const mcprpc::CancelToken* cancel = nullptr);
QJsonObject forwardToGuiBridge(const QString& name, const QJsonObject& arguments,
                               const QString& kind);

// What forwardToolCall needs from the outside, replaceable so its retry rules
// can be run without a socket or real sleeps.
struct ForwardSeams {
    // One tool call to the bridge (no kind), waiting up to replyWaitMs.
    std::function<QJsonObject(const QString& name, const QJsonObject& arguments, int replyWaitMs,
                              const mcprpc::CancelToken* cancel)>
        send;
    // Sleeps ms; false when the call was cancelled meanwhile.
    std::function<bool(int ms, const mcprpc::CancelToken* cancel)> sleep;
    std::function<bool()> retryEnabled;
    // The current tool catalogue, for the call's reply limit.
    std::function<QJsonArray()> catalogue;
};
ForwardSeams realSeams();

// TESSARY_MCP_YIELD_RETRY: off only for exactly "0".
bool yieldRetryFromValue(bool isSet, const QByteArray& value);
// The process-wide switch, read from the environment at the first call.
bool yieldRetryEnabled();

// A suggested delay in range, or 0 when the result suggests none we honour.
int acceptedRetryDelay(const QJsonObject& result);

// A "tools/call": forwarded, retried while the program asks to wait within
// the budget, and returned with the auto-wait note when it waited. A
// cancellation ends the wait or the sleep at once.
QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments,
                            const ForwardSeams& seams, const mcprpc::CancelToken* cancel = nullptr);
QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments,
                            const mcprpc::CancelToken* cancel = nullptr);

}  // namespace tessary::sidecar
