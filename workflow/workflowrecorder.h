#pragma once

// Turns the tool calls that pass through the MCP dispatcher into the steps of
// a new workflow. A take is begun by the user (the workflows page) or by an AI
// (workflow_record_start); while it runs the dispatcher reports every handled
// call to noteCall, and the successful calls that change something (plus a
// few read-only ones a replay needs) become steps. Only actions that go
// through the dispatcher are seen; the user's own input never is.
//
// A small registry names the recorder's own controls (the page's record
// button, the badge's stop button) so that clicking them through the tools is
// not recorded. GUI thread only.

#include "core/singleton.h"
#include "workflow/workflowrecord.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace tessary {

class WorkflowRecorder : public QObject, public Singleton<WorkflowRecorder> {
    Q_OBJECT
public:
    enum class Initiator { Ai = 0, User = 1 };
    Q_ENUM(Initiator)

    void start(const QString& name, Initiator initiator);
    void cancel();
    // The new workflow's id, or -1. The take ends only when there was nothing
    // to save or the store accepted it: a refused save keeps the take and its
    // steps, so the caller can try again under another name.
    qint64 stopAndSave(const QString& name, const QString& description);
    void noteCall(const QString& tool, const QJsonObject& arguments, bool ok,
                  const QString& actedElementName);

    void setControlElementName(const QString& slotKey, const QString& name);
    QSet<QString> controlElementNames() const;

    static bool shouldRecord(const QString& tool);
    static QJsonObject enrichArgs(const QString& tool, const QJsonObject& arguments);
    static bool targetsControlElement(const QString& tool, const QJsonObject& arguments,
                                      const QSet<QString>& controlNames,
                                      const QString& actedElementName);

    bool isRecording() const { return m_recording; }
    Initiator initiator() const { return m_initiator; }
    QString takeName() const { return m_name; }
    QList<WorkflowStep> steps() const { return m_steps; }
    int stepCount() const { return int(m_steps.size()); }

    // The four tools whose "id" names a UI element.
    static bool isElementIdTool(const QString& tool);

Q_SIGNALS:
    void recordingChanged(bool recording);
    void stepRecorded(int totalSteps);

private:
    void endTake();

    bool m_recording = false;
    Initiator m_initiator = Initiator::Ai;
    QString m_name;
    QList<WorkflowStep> m_steps;
    QHash<QString, QString> m_controls;
};

}  // namespace tessary
