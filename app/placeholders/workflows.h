#pragma once
// Stand-in until workflows exist: the store and the runner only log.

#include "core/singleton.h"

#include <QObject>
#include <QString>

namespace tessary {

class WorkflowStore : public QObject, public Singleton<WorkflowStore> {
    Q_OBJECT
public:
    void initialize();
    // No workflows can be recorded yet.
    int count() const { return 0; }

Q_SIGNALS:
    void workflowsChanged();
};

void runWorkflowByRef(const QString& ref);

}  // namespace tessary
