#pragma once

// Tells the AI client how long the sidecar kept a tool call waiting for an
// active user before it got the result it returns.

#include <QJsonObject>

namespace tessary::mcpyield {

// The result with a text item appended to its "content" when `waitedMs` is at
// least 1 (one wording for an error result, one for a success); unchanged
// otherwise.
QJsonObject withAutoWaitNote(QJsonObject result, int waitedMs);

}  // namespace tessary::mcpyield
