#include "app/placeholders/workflows.h"

#include "core/logging.h"

namespace tessary {

void WorkflowStore::initialize() { qCInfo(txService) << "placeholder · WorkflowStore::initialize"; }

void runWorkflowByRef(const QString& ref)
{
    const QString trimmed = ref.trimmed();
    if (trimmed.isEmpty())
        return;
    qCInfo(txService) << "placeholder · runWorkflowByRef" << trimmed;
}

}  // namespace tessary
