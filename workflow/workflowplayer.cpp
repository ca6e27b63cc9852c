/*
 * Runs a stored workflow step by step on the event loop: start() copies the record and queues
 * runNextStep(), which runs one step and queues itself again until the steps are done, one fails,
 * or a stop is seen. Within a step, executeStep() handles the delay, the tool call, finding a
 * stale element again, the retries and the assertion. Waits use nested event loops, so stop() and
 * the application's quit can arrive in the middle of a step; both set flags that are checked
 * before tools are called. Once a run has started, it ends in finishRun(), which reports the
 * outcome through finished().
 */
#include "workflow/workflowplayer.h"

#include "core/logging.h"
#include "mcp/mcptooldispatcher.h"
#include "ui/messagebox.h"
#include "workflow/workflowimport.h"
#include "workflow/workflowrecorder.h"
#include "workflow/workflowstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace tessary {

namespace {

const QString kSource = QStringLiteral("workflow_replay");

WorkflowPlayer::LaunchQuestion& launchQuestion()
{
    // Built on first use, so setting the question does not depend on the order in which globals
    // are initialised.
    static WorkflowPlayer::LaunchQuestion question;
    return question;
}

}  // namespace

// Replaces the question for later runs; an empty function brings the message box back.
void WorkflowPlayer::setLaunchQuestion(LaunchQuestion question)
{
    launchQuestion() = std::move(question);
}

WorkflowPlayer::WorkflowPlayer()
{
    // The main loop ends only after the nested ones have unwound; from then
    // on nothing may act on the desktop.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_quitting = true;
            if (m_waitLoop)
                m_waitLoop->quit();
        });
    }
}

// Gives the text of the first "text" item in a tool result and ignores later ones. A result
// without such an item gives an empty string.
QString WorkflowPlayer::firstText(const QJsonObject& result)
{
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("type")).toString() == QLatin1String("text"))
            return item.value(QStringLiteral("text")).toString();
    }
    return {};
}

// Returns true once the run is queued, not when it has succeeded; the outcome comes with
// finished(). False means that nothing was started and no signal was sent.
bool WorkflowPlayer::start(qint64 id)
{
    if (m_running) {
        qCWarning(txService).noquote() << "WorkflowPlayer: 已有流程在回放,拒绝并行 —— 两条流会互相抢鼠标";
        return false;
    }
    const std::optional<WorkflowRecord> found = WorkflowStore::instance().find(id);
    if (!found || found->steps.isEmpty()) {
        qCWarning(txService).noquote() << "WorkflowPlayer: 流程不存在或没有步骤 · id =" << id;
        return false;
    }
    // The run works on this copy, so the steps stay the same even if the stored workflow is edited
    // meanwhile.
    m_current = *found;
    m_index = 0;
    m_running = true;
    m_stopRequested = false;
    qCInfo(txService).noquote() << "Workflow 回放开始 ·" << m_current.name << "·" << totalSteps() << "步";
    emit started(id, m_current.name, totalSteps());
    // Queued, so start() returns to its caller before the first step runs, and a stop() made from
    // a started() handler is seen before any tool is called.
    QTimer::singleShot(0, this, [this] { runNextStep(); });
    return true;
}

bool WorkflowPlayer::startByName(const QString& name)
{
    const std::optional<WorkflowRecord> found = WorkflowStore::instance().findByName(name);
    if (!found) {
        qCWarning(txService).noquote() << "WorkflowPlayer: 找不到流程 ·" << name;
        return false;
    }
    return start(found->id);
}

// Just asks: a tool call in progress is not interrupted, and finished() comes later, when
// runNextStep() sees the flag or the step ends.
void WorkflowPlayer::stop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    qCInfo(txService).noquote() << "Workflow 回放:收到停止请求,当前步跑完后停";
    // A delay or retry pause in progress ends now rather than after its time.
    if (m_waitLoop)
        m_waitLoop->quit();
}

bool WorkflowPlayer::wait(int ms)
{
    if (!mayAct())
        return false;
    QEventLoop loop;
    // Waits can nest, since other code runs inside the loop. The outer loop is remembered and put
    // back, so that a later stop still reaches it.
    QPointer<QEventLoop> outer = m_waitLoop;
    m_waitLoop = &loop;
    bool elapsed = false;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire a few percent early; a step's delay is a minimum.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        // Set before leaving the loop, because it is what tells a full wait from one that was cut
        // short.
        elapsed = true;
        loop.quit();
    });
    timer.start(ms);
    loop.exec();
    m_waitLoop = outer;
    // Neither the timer nor a stop ended it: the application is leaving its
    // event loops (QCoreApplication::exit ends nested ones too).
    if (!elapsed && !m_stopRequested)
        m_quitting = true;
    // Even a wait that ran its full time counts as failed if a stop came in during it.
    return elapsed && mayAct();
}

// Handles one step and returns to the event loop. m_index moves on only after a success, so it is
// both the number of finished steps and the index of the next one.
void WorkflowPlayer::runNextStep()
{
    if (!m_running)
        return;
    const int total = totalSteps();
    if (m_stopRequested || m_quitting) {
        // m_index is used without adding one: a stop after two of five steps reads 2/5.
        finishRun(false, tr("已被用户停止(第 %1/%2 步)").arg(m_index).arg(total));
        return;
    }
    // Asked before the first step, so a refusal leaves nothing half done.
    if (m_index == 0 && !launchesAllowed()) {
        finishRun(false, tr("没有运行：这条导入的操作流要启动程序，你没有同意"));
        return;
    }
    if (m_index < total) {
        // Held by value, since executeStep() runs nested event loops while it uses the step.
        const WorkflowStep step = m_current.steps.at(m_index);
        emit stepStarted(m_index, step.tool);
        QString error;
        // Cleared for each step; it later tells a step that failed from one that was stopped
        // before its tool was called.
        m_stepCalled = false;
        const bool ok = executeStep(step, &error);
        if (!m_running)
            return;
        // A stop during the step's delay: the step never ran.
        if (!ok && !m_stepCalled) {
            // Sent even though no tool ran, so that the stepStarted() above gets its matching end;
            // the detail stays empty because there is no error.
            emit stepFinished(m_index, false, QString());
            finishRun(false, tr("已被用户停止(第 %1/%2 步)").arg(m_index).arg(total));
            return;
        }
        emit stepFinished(m_index, ok, ok ? QString() : error);
        if (ok) {
            ++m_index;
            // The gap is a queued call rather than a nested wait; a stop during it is noticed when
            // the next call begins.
            QTimer::singleShot(kStepGapMs, Qt::PreciseTimer, this, [this] { runNextStep(); });
            return;
        }
        // Evidence of where it went wrong, unless the user asked to stop.
        if (mayAct()) {
            QString ignored;
            // The result is dropped: a failed screenshot must not hide the step's own error.
            callTool(QStringLiteral("screenshot_fullscreen"), {}, &ignored);
        }
        // Here the failing step itself is named, so one is added: index 2 of five steps reads 3/5.
        // Tool and error go in with a single arg() call, so a %1 inside the tool name is not taken
        // for a placeholder.
        finishRun(false, tr("第 %1/%2 步失败(%3):%4")
                             .arg(m_index + 1)
                             .arg(total)
                             .arg(step.tool, error));
        return;
    }
    // Noted after the last step; stopped or failed runs do not get here.
    WorkflowStore::instance().noteRun(m_current.id);
    finishRun(true, tr("%n 步全部完成", nullptr, total));
}

bool WorkflowPlayer::launchesAllowed()
{
    if (!m_current.imported)
        return true;
    const QStringList lines = workflowpage::launchLines(m_current);
    // Without launches there is nothing to ask, and the imported mark stays; a launch step added
    // later would still bring up the question.
    if (lines.isEmpty())
        return true;
    bool allowed = false;
    if (launchQuestion()) {
        allowed = launchQuestion()(m_current.name, lines);
    } else {
        const QString text =
            tr("「%1」是导入的操作流，这是它第一次运行。它会启动这些程序：").arg(m_current.name) + QStringLiteral("\n\n") +
            lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + tr("让它启动这些程序吗？只问这一次。");
        allowed = TessaryMessageBox::confirm(nullptr, tr("Tessary · 操作流"), text, tr("允许并运行"), tr("不运行")) ==
                  TessaryMessageBox::Result::Yes;
    }
    qCInfo(txService).noquote() << "Workflow 回放 · 导入的流程要启动程序 ·" << m_current.name << "·"
                                << (allowed ? "允许" : "不允许");
    if (!allowed)
        return false;
    // The answer is kept in the store for later runs and in the running copy. A refusal changes
    // neither, so the next run asks again.
    WorkflowStore::instance().noteLaunchesAllowed(m_current.id);
    m_current.imported = false;
    return true;
}

bool WorkflowPlayer::executeStep(const WorkflowStep& step, QString* error)
{
    if (step.delayMs > 0 && !wait(step.delayMs))
        return false;
    if (!mayAct())
        return false;
    QJsonObject args = step.args;
    // The remembered element name is for the player alone and is taken out, so the tool does not
    // receive it as an argument.
    const QString remembered = args.take(QStringLiteral("_elementName")).toString();

    if (callTool(step.tool, args, error))
        return checkAssert(step, error);

    if (WorkflowRecorder::isElementIdTool(step.tool) && !remembered.isEmpty()) {
        const QString newId = relocateElement(remembered);
        // Calling again at once makes sense only with a different id. The new id stays in args, so
        // the retries below use it too.
        if (!newId.isEmpty() && newId != args.value(QStringLiteral("id")).toString()) {
            qCInfo(txService).noquote() << "Workflow 回放 · 元素重定位成功 ·" << remembered << "→" << newId;
            args.insert(QStringLiteral("id"), newId);
            if (callTool(step.tool, args, error))
                return checkAssert(step, error);
        }
    }
    // With retry = 2 the tool is called up to three times, plus once more if the element was found
    // under a new id.
    for (int attempt = 0; attempt < step.retry; ++attempt) {
        // After a stop, error still holds the message of the last failed call.
        if (!wait(kRetryPauseMs))
            break;
        if (callTool(step.tool, args, error))
            return checkAssert(step, error);
    }
    return false;
}

bool WorkflowPlayer::callTool(const QString& tool, const QJsonObject& arguments, QString* error)
{
    if (!mayAct())
        return false;
    // Set before the dispatch, so a call that fails still counts as made. When the player may not
    // act, the method returns without setting this or error.
    m_stepCalled = true;
    const QJsonObject result = McpToolDispatcher::instance().dispatch(kSource, tool, arguments);
    if (!result.value(QStringLiteral("isError")).toBool())
        return true;
    *error = firstText(result);
    return false;
}

// Looks a name up in a fresh element list and returns its id. A failed call, unreadable output and
// no match all give an empty string.
QString WorkflowPlayer::relocateElement(const QString& name)
{
    if (!mayAct())
        return {};
    const QJsonObject result =
        McpToolDispatcher::instance().dispatch(kSource, QStringLiteral("list_ui_elements"), {});
    if (result.value(QStringLiteral("isError")).toBool())
        return {};
    const QString text = firstText(result);
    // The list follows the last "JSON: " marker in the text; the 6 below is that marker's length.
    const int at = text.lastIndexOf(QLatin1String("JSON: "));
    if (at < 0)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(at + 6).trimmed().toUtf8());
    if (!doc.isArray())
        return {};
    const QJsonArray elements = doc.array();
    // Exact names go first, over the whole list: "Save" must find the button of that name even if
    // "Save as" is listed before it. Only then does a partial match count.
    for (const QJsonValue& v : elements) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("name")).toString() == name)
            return e.value(QStringLiteral("id")).toString();
    }
    for (const QJsonValue& v : elements) {
        const QJsonObject e = v.toObject();
        const QString n = e.value(QStringLiteral("name")).toString();
        if (!n.isEmpty() && n.contains(name))
            return e.value(QStringLiteral("id")).toString();
    }
    return {};
}

bool WorkflowPlayer::checkAssert(const WorkflowStep& step, QString* error)
{
    if (step.assertKind.isEmpty())
        return true;
    if (step.assertKind == QLatin1String("element_exists")) {
        // Uses the same lookup as relocation, so an element whose name merely contains the value
        // also passes.
        if (!relocateElement(step.assertValue).isEmpty())
            return true;
        *error = tr("断言失败:界面上找不到元素「%1」").arg(step.assertValue);
        return false;
    }
    if (step.assertKind == QLatin1String("text_contains")) {
        if (mayAct()) {
            const QJsonObject result =
                McpToolDispatcher::instance().dispatch(kSource, QStringLiteral("read_window_text"), {});
            if (!result.value(QStringLiteral("isError")).toBool() &&
                firstText(result).contains(step.assertValue))
                return true;
        }
        *error = tr("断言失败:窗口文本里没有「%1」").arg(step.assertValue);
        return false;
    }
    *error = tr("未知的断言类型:%1").arg(step.assertKind);
    return false;
}

void WorkflowPlayer::finishRun(bool ok, const QString& summary)
{
    // Cleared before finished() is sent, so a handler may start the next run straight away. The
    // record and index are kept and can still be read afterwards.
    m_running = false;
    if (ok)
        qCInfo(txService).noquote() << "Workflow 回放完成 ·" << m_current.name << "·" << summary;
    else
        qCWarning(txService).noquote() << "Workflow 回放中断 ·" << m_current.name << "·" << summary;
    emit finished(ok, summary);
}

}  // namespace tessary
