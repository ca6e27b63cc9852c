#pragma once

// What the registry needs of the tool families: one registration function a
// family, called in catalogue order by registerBuiltinTools, and the record
// of the latest "screenshot_window" capture that dispatch invalidates. The
// families define these (a family not built yet has an empty stand-in that
// registers nothing).

#include <QSize>
#include <QtGlobal>

namespace tessary {

class McpToolDispatcher;

namespace mcptools {

void registerHistoryTools(McpToolDispatcher& dispatcher);
void registerBackgroundTools(McpToolDispatcher& dispatcher);
void registerCaptureTools(McpToolDispatcher& dispatcher);
void registerWindowTools(McpToolDispatcher& dispatcher);
void registerMiscTools(McpToolDispatcher& dispatcher);
void registerElementTools(McpToolDispatcher& dispatcher);
void registerWorkflowTools(McpToolDispatcher& dispatcher);
void registerRecordingTools(McpToolDispatcher& dispatcher);

// The latest "screenshot_window" capture: while valid and the same window
// shows the same pixels, that tool answers with a note instead of an image.
struct LastShot {
    quint64 hwnd = 0;
    quint64 fingerprint = 0;
    QSize size;
    qint64 capturedAtMs = 0;
    bool valid = false;
};
LastShot& lastShotSlot();

}  // namespace mcptools

}  // namespace tessary
