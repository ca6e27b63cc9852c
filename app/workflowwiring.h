#pragma once

// The tray program's glue for workflows: one entry point that starts a stored
// workflow by id or name (command line, second start, workflow hotkeys, the
// settings page), and the wiring of the recorder to the recording badge, of
// store changes to hotkey re-registration, of the replay to the tray menu,
// and of g_revealWorkflow.

#include "platform/hotkeytable.h"

#include <QList>
#include <QString>

class QObject;

namespace tessary {

// Starts the workflow or tells the user in a toast why it did not start.
void runWorkflowByRef(const QString& ref);

// The stored workflows as the hotkey table lists them.
QList<WorkflowHotkeyEntry> workflowHotkeyEntries();

// A hotkey id from 1100 up: runs its workflow (or logs that it has none).
// False for any other id.
bool dispatchWorkflowHotkey(int id);

// Once, in tray mode, after the first hotkey registration; the connections
// live as long as context (the application object).
void wireWorkflows(QObject* context);

}  // namespace tessary
