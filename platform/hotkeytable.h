#pragma once

// The table of global hotkeys: the eleven fixed actions (ids 1001 to 1012,
// none is 1003; core/hotkeysettings.h has their rows) read from the hotkey
// settings, then one row per stored workflow with a hotkey (ids from 1100
// up), and its registration and dispatch.

#include "core/hotkeysettings.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessary {

class ConfigManager;
class HotkeyService;


struct HotkeySpec {
    int id = 0;
    QKeySequence keys;
    QString label;
};

// One stored workflow as the table needs it. The workflow store lives above
// this library, so start-up installs the source that lists them (most
// recently updated first); without one there are no workflow rows.
struct WorkflowHotkeyEntry {
    qint64 workflowId = 0;
    QString name;
    QString hotkey;  // as stored: portable text, possibly padded or empty
};
// The keys of a workflow hotkey as stored; empty when none is bound.
QKeySequence workflowHotkeyKeys(const QString& stored);
using WorkflowHotkeySource = std::function<QList<WorkflowHotkeyEntry>()>;
void setWorkflowHotkeySource(WorkflowHotkeySource source);

// Hotkey id (1100 and up) → workflow id, rebuilt by every allHotkeySpecs().
extern QHash<int, qint64> g_workflowHotkeys;

// The fixed rows in table order, then the workflow rows.
QList<HotkeySpec> allHotkeySpecs(ConfigManager& config);

// A row whose registration failed: its id and "label(keys)", the keys in
// portable text.
struct HotkeyFailure {
    int id = 0;
    QString text;
};
// Unregisters everything, registers the table again and returns the rows
// that failed, in table order.
QList<HotkeyFailure> reregisterHotkeyTable(HotkeyService& service, ConfigManager& config);
// The failed rows' texts; reregisterAllHotkeys gives them at once.
QStringList failureTexts(const QList<HotkeyFailure>& failures);
QStringList reregisterAllHotkeys(HotkeyService& service, ConfigManager& config);


// Runs the action of a pressed id; false for an id without a row (1003,
// below 1001, 1013 to 1099) and for a row whose action is not set.
bool dispatchHotkey(int id, const HotkeyActions& actions);

}  // namespace tessary
