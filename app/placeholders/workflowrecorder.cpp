#include "app/placeholders/workflowrecorder.h"

#include "core/logging.h"

namespace tessary {

void WorkflowRecorder::noteCall(const QString& tool, const QJsonObject& arguments, bool ok,
                                const QString& actedElement)
{
    Q_UNUSED(arguments);  // may hold typed text: never logged
    QString line = QStringLiteral("placeholder · workflow recorder · noteCall %1 %2")
                       .arg(tool, ok ? QStringLiteral("ok") : QStringLiteral("failed"));
    if (!actedElement.isEmpty())
        line += QLatin1Char(' ') + actedElement;
    qCDebug(txCore).noquote() << line;
}

}  // namespace tessary
