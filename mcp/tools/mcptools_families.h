#pragma once

// The tool families this program serves itself, one registration function
// each, and the list of them in catalogue order that start-up hands the
// registry (McpToolDispatcher::setToolFamilies) before its first
// registerBuiltinTools. The workflow set keeps its place in the list through
// the registry's slot, since it lives with the workflows.

#include "mcp/mcptooldispatcher.h"

#include <QList>

namespace tessary::mcptools {

void registerHistoryTools(McpToolDispatcher& dispatcher);
void registerBackgroundTools(McpToolDispatcher& dispatcher);
void registerCaptureTools(McpToolDispatcher& dispatcher);
void registerWindowTools(McpToolDispatcher& dispatcher);
void registerMiscTools(McpToolDispatcher& dispatcher);
void registerElementTools(McpToolDispatcher& dispatcher);
void registerRecordingTools(McpToolDispatcher& dispatcher);

// History, background desktop, capture, windows, clipboard / keys / launch,
// pointer and elements, workflows, recording.
QList<McpToolDispatcher::ToolFamily> builtinToolFamilies();
// Installs builtinToolFamilies() into the registry.
void installBuiltinToolFamilies();

}  // namespace tessary::mcptools
