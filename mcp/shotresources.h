#pragma once

// History shots as MCP resources: "tessary://shot/<id>", newest first.
// Listing is always allowed; reading an image falls under the screenshot
// switch, like the capturing tools. The answers are found on the GUI thread;
// a shot's picture may be read and encoded elsewhere (startRequest, then
// finishRead), since its file may be large.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tessary::shotresources {

// At most `wanted` descriptors, clamped to 1..100; reads no image files.
QJsonArray resourcesList(int wanted);
// {"contents": [{"uri", "mimeType": "image/png", "blob"}]} or, on failure,
// {"__error__": message}. Not a tool call: not audited here.
QJsonObject resourceRead(const QString& uri);

// One resource request of an MCP client ("resources/list" with an optional
// "limit", "resources/read" with "uri"), answered as above; not audited (the
// audit is of tool calls). Any other kind, a malformed bridge request,
// answers {"__error__": "Unsupported bridge kind: <kind>"} and is audited as
// "error".
QJsonObject serveRequest(const QString& kind, const QJsonObject& arguments);

// A request in two halves: what the GUI thread decides (the listing, the
// switch, the address), then the reading of the shot's picture, on any
// thread. An answer that needs no picture is whole after the first half.
struct Pending {
    QJsonObject answer;  // the answer, when shotId is 0
    qint64 shotId = 0;   // the shot to read
    QString uri;
};
Pending startRequest(const QString& kind, const QJsonObject& arguments);
QJsonObject finishRead(const Pending& pending);

// "limit" as a whole 32-bit number, else 50.
int limitArgument(const QJsonObject& arguments);

}  // namespace tessary::shotresources
