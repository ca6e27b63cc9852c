#pragma once

// The parts of MCP (JSON-RPC 2.0) that do not depend on where a request came
// from: the protocol version, the bridge's socket, the five prompts, the tool
// error result and the "initialize" result. tessary (the headless server and
// the bridge) and tessary-mcp are both built with these, so they answer alike
// and meet on the same socket. Qt Core only; no state.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tessary::mcpproto {

// Longest bridge line either side accepts; a longer one is answered with one
// error and skipped up to its line feed.
inline constexpr qint64 kMaxLineBytes = 16 * 1024 * 1024;

// Client timing on the bridge, the same in both clients.
inline constexpr int kConnectMs = 300;
inline constexpr int kWriteMs = 2000;
inline constexpr int kReplyFloorMs = 30000;
inline constexpr int kReplyMarginMs = 15000;

// "2024-11-05": the version this program first spoke, the one its own
// self-test asks for.
QString protocolVersion();

// The versions the servers speak in full, oldest first; the last is the
// latest. "2025-03-26" is the only one with JSON-RPC batches.
const QStringList& supportedProtocolVersions();
// The version "initialize" answers: the requested one when supported, else
// the latest; a client that names none gets the oldest, which it predates.
QString negotiatedProtocolVersion(const QString& requested);
// Whether a session on this version takes JSON-RPC batches.
bool protocolHasBatches(const QString& negotiated);

// "Tessary.McpBridge.v1", with ".dev" in the developer instance.
QString socketBaseName();
// The bridge's full socket path: socketBaseName() in this user's private
// socket folder (usersocket::socketFolder). Empty when there is no safe
// folder; `error` then says why.
QString socketName(QString* error = nullptr);

QJsonArray promptsList();
// Empty object, and found false, for a name not in the table (case-sensitive).
QJsonObject promptGet(const QString& name, const QJsonObject& arguments, bool* found = nullptr);

// {"content": [{"type": "text", "text": text}], "isError": true}.
QJsonObject makeError(const QString& text);

// The "result" of an "initialize" reply, answering
// negotiatedProtocolVersion(clientProtocolVersion).
QJsonObject initializeResult(const QString& clientProtocolVersion);

// How long a client waits for the bridge's reply to one tools/call:
// max(30000, W + 15000) ms, W the call's "timeout_ms" (a number, or a whole
// number as text), else the default the tool's input schema declares for it;
// either capped at the schema's "maximum". A tool whose schema declares no
// "timeout_ms" (or an unknown tool, an empty schema) gets 30000 ms whatever
// the call passes.
int replyWaitMs(const QJsonObject& arguments, const QJsonObject& inputSchema);

// A label of the interface as it is shown now: "「名称」" in Chinese, the
// English label in double quotes once a translation is installed.
QString interfaceLabel(const char* context, const char* source);

// The usage text alone (without the developer note), for tests and the
// sidecar's own documentation.
QString usageText();

}  // namespace tessary::mcpproto
