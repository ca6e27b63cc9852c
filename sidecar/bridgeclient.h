#pragma once

// How tessary-mcp forwards over the bridge to the running tessary: the shared
// forwarding (mcp/mcpforward.h) with the sidecar's own choices. It never
// starts the tray program, and it retries a refusal that suggests a delay
// (the user is active) unless TESSARY_MCP_YIELD_RETRY is "0"; a tool's
// reply wait comes from the catalogue file.

#include "mcp/mcpforward.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tessary::sidecar {

using mcprpc::needGuiText;

// TESSARY_MCP_YIELD_RETRY: off only for exactly "0".
bool yieldRetryFromValue(bool isSet, const QByteArray& value);
// The process-wide switch, read from the environment at the first call.
bool yieldRetryEnabled();

// The sidecar's choices, with the real bridge and sleeps.
mcprpc::Forwarding forwarding();

// A "tools/call" as the sidecar forwards it.
QJsonObject forwardToolCall(const QString& name, const QJsonObject& arguments,
                            const mcprpc::CancelToken* cancel = nullptr);

}  // namespace tessary::sidecar
