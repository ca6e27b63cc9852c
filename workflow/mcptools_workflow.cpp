/*
 * Offers saved desktop workflows as tools: list them, replay one, and start or stop a recording.
 * registerWorkflowTools gives the dispatcher a description, an argument schema, a tier and a
 * handler function for each tool. The handlers read the JSON arguments and answer with a text or
 * an error. They keep no state of their own: store, player and recorder are shared instances, so a
 * recording begun by one call is ended by a later one, and a replay can outlast the call that
 * began it.
 */
#include "workflow/mcptools_workflow.h"

#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "workflow/workflowplayer.h"
#include "workflow/workflowrecorder.h"
#include "workflow/workflowstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tessary::mcptools {

namespace {

QString stringArg(const QJsonObject& args, const char* key)
{
    const QJsonValue v = args.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// A plain JSON whole number; strings are not parsed.
qint64 wholeArg(const QJsonObject& args, const char* key)
{
    const QJsonValue v = args.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // 0 stands for no usable number: 12 passes, while 12.5, "12" and a missing key give 0. JSON
    // numbers are doubles, which hold whole numbers exactly up to 2^53, about 9.007e15; the limit
    // stays just below, so the cast neither rounds nor overflows.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return 0;
    return qint64(d);
}

// Writes the list twice into one text: lines for reading, then the same flows as compact JSON for
// a client that parses the reply. An empty list is a success, not an error, and tells how to
// record a first flow.
QJsonObject toolWorkflowList(const QJsonObject& args)
{
    const int limit = args.contains(QStringLiteral("limit")) ? argInt(args, QStringLiteral("limit"), 50) : 50;
    const QList<WorkflowRecord> flows = WorkflowStore::instance().list(limit);
    if (flows.isEmpty()) {
        return mcpOkText(QStringLiteral(
            "No saved workflows yet. Record one: call workflow_record_start, do the task with the "
            "normal tools, then workflow_record_stop{name:\"...\"}."));
    }
    QString text = QStringLiteral("%1 workflow(s):\n").arg(flows.size());
    QJsonArray json;
    for (const WorkflowRecord& wf : flows) {
        QStringList firstTools;
        QJsonArray allTools;
        for (int i = 0; i < wf.steps.size(); ++i) {
            // The readable line shows at most four tools, so a flow of six steps ends in an
            // ellipsis after the fourth; the JSON carries the tools of all steps.
            if (i < 4)
                firstTools << wf.steps.at(i).tool;
            allTools.append(wf.steps.at(i).tool);
        }
        if (wf.steps.size() > 4)
            firstTools << QStringLiteral("…");
        const QString described =
            wf.description.isEmpty() ? QString() : QStringLiteral(" · ") + wf.description;
        text += QStringLiteral("  id=%1 · \"%2\" · %3 step(s) · ran %4 time(s)%5\n      %6\n")
                    .arg(wf.id)
                    .arg(wf.name)
                    .arg(wf.steps.size())
                    .arg(wf.runCount)
                    .arg(described, firstTools.join(QStringLiteral(" → ")));
        json.append(QJsonObject{{QStringLiteral("id"), double(wf.id)},
                                {QStringLiteral("name"), wf.name},
                                {QStringLiteral("description"), wf.description},
                                {QStringLiteral("stepCount"), int(wf.steps.size())},
                                {QStringLiteral("runCount"), wf.runCount},
                                {QStringLiteral("steps"), allTools}});
    }
    text += QStringLiteral("\nRun one with workflow_run{name:\"...\"}.\nJSON: %1")
                .arg(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return mcpOkText(text);
}

// Looks the flow up, starts the shared player and holds the call until the replay ends, the time
// runs out or the program quits. A timeout answers with an error but leaves the replay running.
QJsonObject toolWorkflowRun(const QJsonObject& args)
{
    const qint64 id = wholeArg(args, "id");
    const QString name = stringArg(args, "name").trimmed();
    WorkflowStore& store = WorkflowStore::instance();
    std::optional<WorkflowRecord> found;
    // A positive id wins over a name, and one that is not found is an error even when a name was
    // given too. An id of 0 or below, or one wholeArg turned down, falls through to the name.
    if (id > 0) {
        found = store.find(id);
        if (!found)
            return mcpError(
                QStringLiteral("No workflow with id=%1. Call workflow_list to see what exists.").arg(id));
    } else if (!name.isEmpty()) {
        found = store.findByName(name);
        if (!found)
            return mcpError(
                QStringLiteral("No workflow named \"%1\". Call workflow_list to see what exists.").arg(name));
    } else {
        return mcpError(QStringLiteral("Provide either 'name' (preferred) or 'id'."));
    }

    WorkflowPlayer& player = WorkflowPlayer::instance();
    // This also catches a replay left running by an earlier timeout, and a second workflow_run
    // that arrives while the loop below is serving events.
    if (player.isRunning()) {
        return mcpError(QStringLiteral("Another workflow (\"%1\") is already replaying. Wait for it to "
                                       "finish — two flows would fight over the mouse.")
                            .arg(player.currentName()));
    }
    // 500 becomes 1000, 900000 becomes 600000, and without the argument the wait is 60000. The
    // schema of workflow_run repeats these three numbers, so they have to change together.
    const int waitMs = args.contains(QStringLiteral("timeout_ms"))
                           ? qBound(1000, argInt(args, QStringLiteral("timeout_ms"), 60000), 600000)
                           : 60000;

    QEventLoop loop;
    bool ended = false;
    bool ok = false;
    QString summary;
    // Connected before start(), so that a replay ending while start() still runs is not missed.
    // quit() has no effect on a loop not yet entered, so that case is carried by ended, which is
    // tested before exec(); otherwise the call would sit out the whole timeout.
    const QMetaObject::Connection done =
        QObject::connect(&player, &WorkflowPlayer::finished, &loop, [&](bool runOk, const QString& text) {
            ended = true;
            ok = runOk;
            summary = text;
            loop.quit();
        });
    if (!player.start(found->id)) {
        QObject::disconnect(done);
        return mcpError(QStringLiteral("Failed to start workflow \"%1\".").arg(found->name));
    }
    // The wait ends on time, at the replay's end, or when the program quits.
    bool quitting = false;
    QMetaObject::Connection onQuit;
    if (QCoreApplication* app = QCoreApplication::instance())
        onQuit = QObject::connect(app, &QCoreApplication::aboutToQuit, &loop, [&] {
            quitting = true;
            loop.quit();
        });
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    timer.start(waitMs);
    if (!ended)
        loop.exec();
    // After a timeout the player goes on and can still emit finished. The lambdas write to this
    // call's local variables, so they are cut off before it returns.
    QObject::disconnect(done);
    QObject::disconnect(onQuit);

    // The end of the replay is tested first, so its result is reported even when a timeout or a
    // quit came with it. Name and summary go in with one arg() call, so a %2 inside the name is
    // not taken for a placeholder.
    if (ended && ok)
        return mcpOkText(QStringLiteral("Workflow \"%1\" finished: %2").arg(found->name, summary));
    if (ended)
        return mcpError(QStringLiteral("Workflow \"%1\" stopped: %2").arg(found->name, summary));
    if (!timedOut || quitting) {
        // QCoreApplication::exit ends every loop; the player stops acting too.
        return mcpError(QStringLiteral("Workflow \"%1\" was interrupted: Tessary is quitting.").arg(found->name));
    }
    // An index of 2 in a flow of 5 is shown as step 3/5. For as long as the replay lasts, a later
    // workflow_run meets the isRunning() check above, and that answer tells the caller it is not
    // over.
    return mcpError(QStringLiteral("Workflow \"%1\" is still running after %2 ms (step %3/%4). It was NOT "
                                   "stopped — take a screenshot to see where it is, or call workflow_run "
                                   "again later to check. Pass a larger timeout_ms for long flows.")
                        .arg(found->name)
                        .arg(waitMs)
                        .arg(player.currentIndex() + 1)
                        .arg(player.totalSteps()));
}

// Begins a take that later tool calls fill and workflow_record_stop ends. A take the user is
// recording is refused, one begun by an AI is replaced, and otherwise a new one starts. The name
// is optional here.
QJsonObject toolWorkflowRecordStart(const QJsonObject& args)
{
    const QString name = stringArg(args, "name").trimmed();
    WorkflowRecorder& recorder = WorkflowRecorder::instance();
    if (recorder.isRecording()) {
        const int c = recorder.stepCount();
        // The user's own take is theirs to end; an AI may only restart its own.
        if (recorder.initiator() == WorkflowRecorder::Initiator::User) {
            const QString take = recorder.takeName().trimmed().isEmpty()
                                     ? QStringLiteral("(unnamed)")
                                     : QStringLiteral("\"%1\"").arg(recorder.takeName().trimmed());
            return mcpError(QStringLiteral("The user is recording a workflow right now (%1, %2 step(s) so far). "
                                           "It was left untouched: ask the user to stop it first.")
                                .arg(take)
                                .arg(c));
        }
        recorder.start(name, WorkflowRecorder::Initiator::Ai);
        return mcpOkText(
            QStringLiteral("Already recording (%1 step(s) so far). Restarting — the previous take is discarded.")
                .arg(c));
    }
    recorder.start(name, WorkflowRecorder::Initiator::Ai);
    const QString as = name.isEmpty() ? QString() : QStringLiteral(" as \"%1\"").arg(name);
    return mcpOkText(QStringLiteral("Recording started%1. Now just do the task with the normal tools (click / "
                                    "type / activate_window …). Only actions that actually change something "
                                    "get recorded — pure queries like get_screen_info are skipped, and so are "
                                    "failed calls. Call workflow_record_stop when done.")
                         .arg(as));
}

QJsonObject toolWorkflowRecordStop(const QJsonObject& args)
{
    WorkflowRecorder& recorder = WorkflowRecorder::instance();
    if (!recorder.isRecording())
        return mcpError(QStringLiteral("Not recording. Call workflow_record_start first."));
    const bool discard = argBool(args, QStringLiteral("discard"), false);
    const int c = recorder.stepCount();
    if (discard) {
        recorder.cancel();
        return mcpOkText(QStringLiteral("Recording discarded (%1 step(s) thrown away).").arg(c));
    }
    const qint64 id = recorder.stopAndSave(stringArg(args, "name"), stringArg(args, "description"));
    if (id > 0) {
        // The name is read back from the store under the new id, as the argument may be empty: the
        // name can have been given when the recording started.
        const std::optional<WorkflowRecord> stored = WorkflowStore::instance().find(id);
        const QString storedName = stored ? stored->name : QString();
        return mcpOkText(QStringLiteral("Saved workflow \"%1\" (id=%2) with %3 step(s). Replay it any time "
                                        "with workflow_run{name:\"%1\"}.")
                             .arg(storedName)
                             .arg(id)
                             .arg(c));
    }
    // An id that is not above 0 gives no reason, so the count read before saving picks the
    // message: with steps taken the save itself failed, with 0 steps there was nothing to save.
    if (c > 0) {
        return mcpError(QStringLiteral("Could not save the recording (%1 step(s)) — most likely the name is "
                                       "already taken. The recording is still running with its steps: retry "
                                       "workflow_record_stop with a different name.")
                            .arg(c));
    }
    return mcpError(QStringLiteral("Nothing was recorded, so nothing was saved. Only state-changing actions get "
                                   "recorded; pure queries and failed calls are skipped."));
}

// Packs one tool's entry. The schema names no required arguments, so a handler has to cope with
// missing ones itself, as workflow_run does when neither name nor id is given. The handler is a
// plain function pointer and cannot carry state.
ToolSpec spec(const char* name, const QString& description, const QJsonObject& properties, int tier,
              QJsonObject (*handler)(const QJsonObject&))
{
    ToolSpec s;
    s.name = QString::fromLatin1(name);
    s.description = description;
    s.inputSchema = {{QStringLiteral("type"), QStringLiteral("object")},
                     {QStringLiteral("properties"), properties}};
    s.tier = ToolTier(tier);
    s.handler = handler;
    return s;
}

}  // namespace

// Adds the four tools. Their names also stand as plain text in replies and descriptions, which
// send the caller from one tool to the next, so renaming a tool means changing those texts as
// well.
void registerWorkflowTools(McpToolDispatcher& dispatcher)
{
    const QJsonObject stringType = objType({{"type", QStringLiteral("string")}});
    dispatcher.registerTool(spec(
        "workflow_list",
        QStringLiteral("List saved WORKFLOWS — reusable sequences of desktop actions you recorded earlier. Each "
                       "entry shows its name, step count, how many times it ran, and the first few tools it "
                       "uses, so you can tell which one does what. Use this before workflow_run to find the "
                       "right flow by name."),
        {{QStringLiteral("limit"),
          objType({{"type", QStringLiteral("integer")}, {"default", 50}, {"minimum", 1}, {"maximum", 200}})}},
        0, &toolWorkflowList));
    // Tier 2 is the highest given here: listing has 0 and the two recording tools have 1, while
    // this one drives the real mouse and keyboard.
    dispatcher.registerTool(spec(
        "workflow_run",
        QStringLiteral("Replay a saved WORKFLOW — re-runs the recorded sequence of actions. Replay drives the "
                       "real mouse and keyboard, so it needs the same authorization as any other automation "
                       "(automation allowed and armed), and every single step passes the same gates again. "
                       "Element ids from recording time are stale by then; the player finds elements again by "
                       "their remembered names automatically. The call blocks until the flow finishes or "
                       "timeout_ms elapses; on timeout the flow keeps running and is not cancelled."),
        {{QStringLiteral("name"),
          objType({{"type", QStringLiteral("string")},
                   {"description", QStringLiteral("The workflow's name as shown by workflow_list (preferred).")}})},
         {QStringLiteral("id"), objType({{"type", QStringLiteral("integer")}})},
         {QStringLiteral("timeout_ms"),
          objType({{"type", QStringLiteral("integer")},
                   {"default", 60000},
                   {"minimum", 1000},
                   {"maximum", 600000},
                   {"description", QStringLiteral("How long to wait for completion. The flow is not cancelled "
                                                  "on timeout.")}})}},
        2, &toolWorkflowRun));
    dispatcher.registerTool(spec(
        "workflow_record_start",
        QStringLiteral("Start RECORDING a workflow. After this, just do the task normally with the usual tools: "
                       "every action that actually changes something is recorded as a step, while pure queries "
                       "(get_screen_info, count_shots …) and failed calls are skipped, so the saved flow stays "
                       "clean and replayable. Element-based steps also remember the element's name, so a replay "
                       "can find it again after the temporary id has expired. End the take with "
                       "workflow_record_stop."),
        {{QStringLiteral("name"),
          objType({{"type", QStringLiteral("string")},
                   {"description", QStringLiteral("Optional name; it can also be given at stop time.")}})}},
        1, &toolWorkflowRecordStart));
    // The default for discard matches the fallback in the handler. When it is true, name and
    // description are not looked at.
    dispatcher.registerTool(spec(
        "workflow_record_stop",
        QStringLiteral("Stop recording and SAVE the workflow (or discard it). Names must be unique — that name "
                       "is how you replay it later. Saving fails if nothing was recorded, or if the name is "
                       "taken."),
        {{QStringLiteral("name"), stringType},
         {QStringLiteral("description"), stringType},
         {QStringLiteral("discard"),
          objType({{"type", QStringLiteral("boolean")},
                   {"default", false},
                   {"description",
                    QStringLiteral("Set true to throw the recording away instead of saving it.")}})}},
        1, &toolWorkflowRecordStop));
}

}  // namespace tessary::mcptools
