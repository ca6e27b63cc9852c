#pragma once

// A workflow file checked before it is imported: the record to store, or
// why it is refused, and the steps a user should know about first.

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
    // Steps that do something a user should know about before importing.
    QStringList launches, clipboard, deletes, mouse;
};
inline constexpr qint64 kMaxImportBytes = 4 * 1024 * 1024;
inline constexpr int kMaxImportNameLength = 200;
// Checks everything before anything is stored; toolKnown answers whether the
// dispatcher offers a tool of that name.
ImportCheck checkWorkflowFile(const QByteArray& bytes,
                              const std::function<bool(const QString&)>& toolKnown);

}  // namespace tessary::workflowpage
