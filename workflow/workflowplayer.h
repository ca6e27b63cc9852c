#pragma once

// Replays one stored workflow at a time through the MCP dispatcher (source
// "workflow_replay"), so every replayed call passes the same gates, shows the
// same overlay and writes the same audit rows as a call from an AI client.
// Between steps it waits, retries failed calls, finds UI elements again by
// name when their ids went stale, and checks each step's assertion.
//
// The waits (a step's delay, the pause before a retry) run nested event
// loops. A stop request ends such a wait at once, and after any wait the
// player calls no tool once a stop was asked or the application is quitting.

#include "core/singleton.h"
#include "workflow/workflowrecord.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QEventLoop;

namespace tessary {

class WorkflowPlayer : public QObject, public Singleton<WorkflowPlayer> {
    Q_OBJECT
public:
    static constexpr int kStepGapMs = 120;
    static constexpr int kRetryPauseMs = 300;

    WorkflowPlayer();

    bool start(qint64 id);
    bool startByName(const QString& name);
    void stop();

    bool isRunning() const { return m_running; }
    WorkflowRecord current() const { return m_current; }
    QString currentName() const { return m_current.name; }
    int currentIndex() const { return m_index; }
    int totalSteps() const { return int(m_current.steps.size()); }

    static QString firstText(const QJsonObject& result);

    // Asks the user whether an imported workflow that has not started its
    // programs yet may do so; lines name each launch with its arguments.
    // The default asks with a message box; tests answer it.
    using LaunchQuestion = std::function<bool(const QString& workflowName, const QStringList& lines)>;
    static void setLaunchQuestion(LaunchQuestion question);

Q_SIGNALS:
    void started(qint64 id, const QString& name, int totalSteps);
    void stepStarted(int index, const QString& tool);
    void stepFinished(int index, bool ok, const QString& detail);
    void finished(bool ok, const QString& summary);

private:
    void runNextStep();
    // Before the first step of an imported workflow that starts programs:
    // false when the user did not let it.
    bool launchesAllowed();
    bool executeStep(const WorkflowStep& step, QString* error);
    bool callTool(const QString& tool, const QJsonObject& arguments, QString* error);
    QString relocateElement(const QString& name);
    bool checkAssert(const WorkflowStep& step, QString* error);
    void finishRun(bool ok, const QString& summary);
    // Waits in a nested loop; false when the wait was cut short by a stop
    // request or by the application leaving its loops.
    bool wait(int ms);
    bool mayAct() const { return !m_stopRequested && !m_quitting; }

    bool m_running = false;
    bool m_stopRequested = false;
    bool m_quitting = false;
    bool m_stepCalled = false;  // the current step reached the dispatcher
    WorkflowRecord m_current;
    int m_index = 0;
    QPointer<QEventLoop> m_waitLoop;
};

}  // namespace tessary
