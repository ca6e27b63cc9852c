#pragma once
// Stand-in until workflow recording exists: the process-wide recorder that
// the tool dispatcher tells of every call. It records nothing and only logs
// (debug level) that it was told.

#include "core/singleton.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace tessary {

class WorkflowRecorder : public QObject, public Singleton<WorkflowRecorder> {
    Q_OBJECT
public:
    void noteCall(const QString& tool, const QJsonObject& arguments, bool ok,
                  const QString& actedElement);
};

}  // namespace tessary
