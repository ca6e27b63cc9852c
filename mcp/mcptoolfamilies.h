#pragma once

// What the registry keeps for the tool families, which live above it: the
// slot of the workflow set, the record of the latest "screenshot_window"
// capture that dispatch invalidates, and who the call in progress is for.
// The families' registration functions are declared in
// mcp/tools/mcptools_families.h and installed by start-up
// (McpToolDispatcher::setToolFamilies).

#include "mcp/mcptooldispatcher.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

namespace tessary {

namespace mcptools {

// The workflow set lives with the workflows above this library: they
// install its registration here before the first registerBuiltinTools
// (unset, the set adds nothing). workflowToolsSlot is its place in the list
// of families.
using ToolFamilyRegistration = void (*)(McpToolDispatcher& dispatcher);
void setWorkflowToolsRegistration(ToolFamilyRegistration registration);
McpToolDispatcher::ToolFamily workflowToolsSlot();

// The latest "screenshot_window" capture: while valid and the same window
// shows the same pixels, that tool answers with a note instead of an image.
// One record per caller, so one client's images never hide another's.
struct LastShot {
    quint64 hwnd = 0;
    quint64 imageHash = 0;
    QSize imageSize;
    qint64 takenAtMs = 0;
    bool valid = false;
};
// The record of the caller of the call in progress.
LastShot& lastShotSlot();
LastShot& lastShotSlotFor(const QString& caller);

// Who the call in progress is for: the call's source and, for a bridge
// call, the sidecar process behind it. Set for the length of a scope and
// restored afterwards, so a call nested in a handler's local event loop
// cannot leave its identity behind.
QString currentCaller();
QString currentPeer();
class CallerScope {
public:
    explicit CallerScope(const QString& source);
    ~CallerScope();
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;
private:
    QString m_saved;
};
// Names the sidecar process behind bridge calls made within the scope.
class PeerScope {
public:
    explicit PeerScope(const QString& peer);
    ~PeerScope();
    PeerScope(const PeerScope&) = delete;
    PeerScope& operator=(const PeerScope&) = delete;
private:
    QString m_saved;
};

}  // namespace mcptools

}  // namespace tessary
