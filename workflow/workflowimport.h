#pragma once

// A workflow file checked before it is imported: the record to store, or
// why it is refused, and, step by step, what it will do to the computer
// when it runs: which programs it starts with which arguments, which
// captures it deletes, which keys it presses, what it types and where it
// clicks.

#include "workflow/workflowrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessary::workflowpage {

// One checked workflow file: the record to store, or the reason it is refused.
struct ImportCheck {
    bool ok = false;
    QString error;  // the box text when refused
    WorkflowRecord record;
    // One line per step that acts on the computer (effectLine), by kind, in
    // step order.
    QStringList launches, deletes, keys, typing, mouse, clipboard;
    // The other steps: "number. tool".
    QStringList others;
};
inline constexpr qint64 kMaxImportBytes = 4 * 1024 * 1024;
inline constexpr int kMaxImportNameLength = 200;
// Checks everything before anything is stored; toolKnown answers whether the
// dispatcher offers a tool of that name. The record it gives is marked
// imported, so its first run asks before it starts a program.
ImportCheck checkWorkflowFile(const QByteArray& bytes,
                              const std::function<bool(const QString&)>& toolKnown);

// What one step (at 0-based `index`) does, as the import and the first run
// show it: "2. launch_app · /bin/sh -c "touch x"". Control characters are
// shown escaped, so a line never hides a part of itself.
QString effectLine(int index, const WorkflowStep& step);
// The steps of a record that start a program, as effectLine gives them.
QStringList launchLines(const WorkflowRecord& record);
// A program and its arguments as one line: an argument with white space,
// quotes or shell characters in double quotes.
QString commandLine(const QString& program, const QStringList& arguments);

}  // namespace tessary::workflowpage
