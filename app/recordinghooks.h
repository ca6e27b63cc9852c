#pragma once

// The tool dispatcher's recording hooks: the recording tools query, start
// and stop a screen recording through them and never see the recording
// service or the recording flow.

#include "mcp/mcptooldispatcher.h"

namespace tessary {

// The three hooks over the recording service and the recording flow.
McpToolDispatcher::RecordingHooks makeRecordingHooks();

// Installs them with McpToolDispatcher::setRecordingHooks; called once by
// the tray bring-up, before the recording flow's connections.
void installRecordingHooks();

}  // namespace tessary
