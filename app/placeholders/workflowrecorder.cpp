#include "app/placeholders/workflowrecorder.h"

#include "core/logging.h"

namespace tessary {

void WorkflowRecorder::noteCall(const QString& tool, const QJsonObject& arguments, bool ok,
                                const QString& actedElement)
{
    Q_UNUSED(arguments);  // may hold typed text: never logged
    qCDebug(txCore).noquote() << "placeholder · workflow recorder · noteCall" << tool
                              << (ok ? "ok" : "failed") << actedElement;
}

}  // namespace tessary
