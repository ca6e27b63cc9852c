// The player against the real dispatcher with fake tools (pacing, delays,
// retries, relocation, assertions, evidence screenshot, stop), and the tools
// workflow_list and workflow_run. The last case leaves the event loops as a
// quitting program does.
#include "tests/support/timerorder.h"
#include "tests/workflow/workflowtest.h"
#include "workflow/workflowhooks.h"
#include "workflow/workflowplayer.h"
#include "workflow/workflowrecorder.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessary;
using namespace tessary::wftest;

namespace {

// Polls while processing events, so a replay whose waits run on this thread's event loop can go on
// and end meanwhile; a plain sleep would hold it up. Returns false when the scaled time runs out
// with the player still running.
bool waitIdle()
{
    return QTest::qWaitFor([] { return !WorkflowPlayer::instance().isRunning(); }, test::eventWaitMs());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and feeds each slot the rows of
// its _data twin. The order matters here: quittingLeavesDesktopAlone calls QCoreApplication::exit
// and has to stay last, so a new case goes above it.
class TestWorkflowPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void failingStepRetriesThenEvidence();
    void allStepsCountARun();
    void refusedStarts();
    void relocation_data();
    void relocation();
    void assertions_data();
    void assertions();
    void delayBeforeStep();
    void stopEndsWaitsAtOnce_data();
    void stopEndsWaitsAtOnce();
    void importedLaunchAsksOnce();

    void workflowList();
    void workflowRun_data();
    void workflowRun();
    void workflowRunTimesOutAndStaysBusy();
    void replayedStepsAreRecorded();

    void quittingLeavesDesktopAlone();

private:
    // Registered with the dispatcher once in initTestCase and shared by the whole class. Between
    // cases only the scripted answers and the call log are reset. A standing entry answers call
    // after call, a queued list is used up call by call, and texts gives the output of a call that
    // succeeds.
    FakeTools m_fakes;
};

void TestWorkflowPlayer::initTestCase()
{
    keepCatching();
    QVERIFY(openStores());
    installWorkflowIntoDispatcher();
    McpToolDispatcher::instance().registerBuiltinTools();
    // Some of these names act on the desktop, such as click and launch_app. With fakes behind them
    // a replay only leaves entries in the call log, which the cases then compare.
    for (const char* name : {"step_a", "step_b", "step_c", "click", "clipboard_set", "click_element_by_id",
                             "list_ui_elements", "read_window_text", "screenshot_fullscreen", "launch_app"})
        m_fakes.add(QString::fromLatin1(name));
    allowAutomation();
}

void TestWorkflowPlayer::init()
{
    keepCatching();
    // countMessages looks through this list, so a message left by an earlier case would spoil the
    // exact counts.
    g_messages.clear();
    m_fakes.reset();
    // As on this platform: element queries and window text are not supported.
    m_fakes.standing.insert(QStringLiteral("list_ui_elements"),
                            QStringLiteral("UI element enumeration not supported on this platform"));
    // Rows of relocation and assertions with an empty text column leave these two answers in
    // place, and that is how they reach the path of a failing query. Rows with a text remove the
    // entry first.
    m_fakes.standing.insert(QStringLiteral("read_window_text"),
                            QStringLiteral("readWindowText not supported on this platform"));
    // Data-driven cases store the same name again for each row, and the store refuses a name that
    // is already taken, so the table has to be empty before each one.
    clearWorkflows();
}

// Runs after each row, also after one that failed half way. The player is a singleton that refuses
// a second start while it is busy, so a replay left going would break the next case;
// workflowRunTimesOutAndStaysBusy leaves one on purpose. The recorder is cancelled for
// replayedStepsAreRecorded, which ends with its take still open.
void TestWorkflowPlayer::cleanup()
{
    WorkflowPlayer::instance().stop();
    QVERIFY(waitIdle());
    WorkflowRecorder::instance().cancel();
}

// Follows one failing run from start to end. With retry = 2 the second step is called 1 + 2 = 3
// times, then one screenshot is taken as evidence and the run ends, so step_c is never called.
void TestWorkflowPlayer::failingStepRetriesThenEvidence()
{
    WorkflowStep b = step(QStringLiteral("step_b"));
    b.retry = 2;
    const qint64 id = storeWorkflow(QStringLiteral("three"), {step(QStringLiteral("step_a")), b, step(QStringLiteral("step_c"))});
    m_fakes.standing.insert(QStringLiteral("step_b"), QStringLiteral("boom"));
    WorkflowPlayer& p = WorkflowPlayer::instance();
    QSignalSpy started(&p, &WorkflowPlayer::started);
    QSignalSpy stepDone(&p, &WorkflowPlayer::stepFinished);
    QSignalSpy finished(&p, &WorkflowPlayer::finished);
    QVERIFY(p.start(id));
    // The signal is already in the spy when start() returns, so no wait is needed here. Its third
    // argument is the number of steps.
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(2).toInt(), 3);
    QVERIFY(finished.wait(5000));
    QCOMPARE(m_fakes.toolsCalled(),
             (QStringList{"step_a", "step_b", "step_b", "step_b", "screenshot_fullscreen"}));
    // 120 ms after the first step, 300 ms before each retry.
    QVERIFY(m_fakes.calls[1].atMs - m_fakes.calls[0].atMs >= 110);
    // Calls 1 and 2 are the first try and the first retry of step_b, so this gap is a retry pause.
    // Only lower bounds are checked, each 10 ms under the nominal wait, so a loaded machine that
    // runs late does not break them.
    QVERIFY(m_fakes.calls[2].atMs - m_fakes.calls[1].atMs >= 290);
    // One signal for step_a and one for step_b: the three tries of step_b are reported once, after
    // the last of them.
    QCOMPARE(stepDone.count(), 2);
    // The index in the signal counts from 0, while the summary below counts from 1: index 1 here
    // is step 2/3 there.
    QCOMPARE(stepDone.at(1).at(0).toInt(), 1);
    QCOMPARE(stepDone.at(1).at(1).toBool(), false);
    QCOMPARE(stepDone.at(1).at(2).toString(), QStringLiteral("boom"));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("第 2/3 步失败(step_b):boom"));
    // Only a run that completes its steps is counted; compare allStepsCountARun, where the same
    // field becomes 1.
    QCOMPARE(WorkflowStore::instance().find(id)->runCount, 0);
    QVERIFY(!p.isRunning());
    // The replayed calls are audited under their own source.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM mcp_audit WHERE source = 'workflow_replay' AND tool = "
                                   "'screenshot_fullscreen';")),
             QStringLiteral("1"));
}

void TestWorkflowPlayer::allStepsCountARun()
{
    const qint64 id = storeWorkflow(QStringLiteral("ok"), {step(QStringLiteral("step_a"), {{"x", 1}}),
                                                           step(QStringLiteral("step_b")), step(QStringLiteral("step_c"))});
    QSignalSpy finished(&WorkflowPlayer::instance(), &WorkflowPlayer::finished);
    // The blanks around the name are trimmed before the lookup, so this finds the workflow stored
    // as "ok".
    QVERIFY(WorkflowPlayer::instance().startByName(QStringLiteral(" ok ")));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("3 步全部完成"));
    QCOMPARE(m_fakes.calls.at(0).args, (QJsonObject{{"x", 1}}));
    const std::optional<WorkflowRecord> r = WorkflowStore::instance().find(id);
    QCOMPARE(r->runCount, 1);
    QVERIFY(r->lastRunAt.isValid());
    // The player keeps the record of its last run after it has gone idle, so current() can still
    // be read here.
    QCOMPARE(WorkflowPlayer::instance().current().name, QStringLiteral("ok"));
}

// A refused start returns false, logs its reason and emits no started signal. The spy is set up
// before the first attempt, so it covers all five: an unknown id, an unknown name, a workflow
// without steps, one that is accepted and one made while that one runs.
void TestWorkflowPlayer::refusedStarts()
{
    WorkflowPlayer& p = WorkflowPlayer::instance();
    QSignalSpy started(&p, &WorkflowPlayer::started);
    QVERIFY(!p.start(424242));
    QVERIFY(!p.startByName(QStringLiteral("nobody")));
    // Written straight into the table, so the case does not depend on whether the store would
    // accept a workflow without steps.
    sqlite(QStringLiteral("INSERT INTO workflows (name, steps_json, created_at, updated_at) VALUES ('empty', '[]', "
                          "'2020-01-01T00:00:00', '2020-01-01T00:00:00');"));
    QVERIFY(!p.startByName(QStringLiteral("empty")));
    // Two, because the unknown id and the empty workflow end in the same check: "empty" is found
    // by its name and is then refused for having no steps. "nobody" fails earlier, at the name
    // lookup, and has its own message below.
    QCOMPARE(countMessages(QStringLiteral("WorkflowPlayer: 流程不存在或没有步骤 · id =")), 2);
    QCOMPARE(countMessages(QStringLiteral("WorkflowPlayer: 找不到流程 · nobody")), 1);

    WorkflowStep slow = step(QStringLiteral("step_a"));
    // Keeps the first replay waiting before its only step while the second start is tried; without
    // the delay it could be over too soon to be in the way.
    slow.delayMs = 600;
    const qint64 a = storeWorkflow(QStringLiteral("slow"), {slow});
    const qint64 b = storeWorkflow(QStringLiteral("other"), {step(QStringLiteral("step_b"))});
    QVERIFY(p.start(a));
    QVERIFY(!p.start(b));
    QCOMPARE(countMessages(QStringLiteral("WorkflowPlayer: 已有流程在回放,拒绝并行")), 1);
    QCOMPARE(started.count(), 1);
    QVERIFY(waitIdle());
    QCOMPARE(m_fakes.toolsCalled(), QStringList{"step_a"});  // the running replay went on
}

// Each row gives what the element query answers, the name remembered for the step and the ids the
// click should be tried with. The first try uses the stored id "stale". After it fails the player
// looks for the remembered name in the list, and the single retry uses the id found, or "stale"
// again if there is none.
void TestWorkflowPlayer::relocation_data()
{
    QTest::addColumn<QString>("listText");  // empty: the query fails as on this platform
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("idsTried");
    QTest::addColumn<bool>("ok");
    const QString list = QStringLiteral("3 elements\nJSON: [{\"id\":\"e7\",\"name\":\"保存文件\"},{\"id\":\"e8\","
                                        "\"name\":\"保存\"},{\"id\":\"e9\",\"name\":\"\"}]");
    // For the name 保存, e7 (保存文件) comes first in the list and contains it, but e8 matches it
    // exactly and is taken. An exact match therefore beats an earlier partial one.
    QTest::newRow("exact name first") << list << "保存" << QStringList{"stale", "e8"} << true;
    // Without an exact match, an element whose name contains the remembered one is good enough:
    // 保存文件 contains 保存, so the retry goes to e7.
    QTest::newRow("contained name") << QStringLiteral("x\nJSON: [{\"id\":\"e7\",\"name\":\"保存文件\"}]") << "保存"
                                    << QStringList{"stale", "e7"} << true;
    // The list also holds e9 with an empty name. An empty text is contained in every text, so this
    // row shows that such an element is not taken as a match for 打开.
    QTest::newRow("no such element") << list << "打开" << QStringList{"stale", "stale"} << false;
    QTest::newRow("not supported here") << QString() << "保存" << QStringList{"stale", "stale"} << false;
    // The name matches, but the id found is the one that has just failed. This does not count as a
    // relocation, so the success message must not be logged.
    QTest::newRow("same id found") << QStringLiteral("JSON: [{\"id\":\"stale\",\"name\":\"保存\"}]") << "保存"
                                   << QStringList{"stale", "stale"} << false;
    // Text before the list may itself hold the marker. "nothing" after the first marker is no
    // JSON; the list after the last one is what gives e2.
    QTest::newRow("last JSON marker wins") << QStringLiteral("JSON: nothing\nJSON: [{\"id\":\"e2\",\"name\":\"保存\"}]")
                                           << "保存" << QStringList{"stale", "e2"} << true;
}

void TestWorkflowPlayer::relocation()
{
    QFETCH(QString, listText);
    QFETCH(QString, remembered);
    QFETCH(QStringList, idsTried);
    QFETCH(bool, ok);
    if (!listText.isEmpty()) {
        // The standing failure from init has to go, so that the query answers with this row's
        // list.
        m_fakes.standing.remove(QStringLiteral("list_ui_elements"));
        m_fakes.texts.insert(QStringLiteral("list_ui_elements"), listText);
    }
    // Stale ids fail; any other id works.
    m_fakes.queued.insert(QStringLiteral("click_element_by_id"), {QStringLiteral("Element not found: stale")});
    // The failures are used up in the order of the calls: with one queued the second click
    // succeeds, with two the first try and its only retry both fail. Which id each click carried
    // is checked separately, through idsTried.
    if (!ok)
        m_fakes.queued[QStringLiteral("click_element_by_id")] << QStringLiteral("Element not found: stale");
    // The remembered name travels inside the stored arguments, under a key meant for the player
    // alone. The player uses it for the search and strips it before the call, which the loop below
    // checks on each click.
    WorkflowStep s = step(QStringLiteral("click_element_by_id"), {{"id", "stale"}, {"_elementName", remembered}});
    s.retry = 1;
    const qint64 id = storeWorkflow(QStringLiteral("reloc"), {s});
    QSignalSpy finished(&WorkflowPlayer::instance(), &WorkflowPlayer::finished);
    QVERIFY(WorkflowPlayer::instance().start(id));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), ok);
    // The log can also hold the element query and the evidence screenshot, so only the clicks are
    // picked out for the comparison.
    QStringList tried;
    for (const Call& c : m_fakes.calls) {
        if (c.tool == QLatin1String("click_element_by_id")) {
            tried << c.args.value("id").toString();
            QVERIFY(!c.args.contains("_elementName"));  // never sent to a tool
        }
    }
    QCOMPARE(tried, idsTried);
    QCOMPARE(countMessages(QStringLiteral("Workflow 回放 · 元素重定位成功")), ok ? 1 : 0);
}

// The summary shows whether the assertion held: the step itself succeeds in each row, so a failure
// comes from the check made after it.
void TestWorkflowPlayer::assertions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("windowText");  // empty: read_window_text fails as here
    QTest::addColumn<QString>("summary");
    QTest::newRow("text found") << "text_contains" << "Saved" << "Text in foreground window:\nFile Saved ok"
                                << "1 步全部完成";
    // An empty value is contained in whatever text the window has, so the check passes once the
    // text could be read. The row "text not readable here" has the same empty value and fails,
    // because there the reading itself fails.
    QTest::newRow("empty value passes") << "text_contains" << "" << "Text in foreground window:\nanything"
                                        << "1 步全部完成";
    // The comparison is case-sensitive: "saved" is not found in "File Saved".
    QTest::newRow("text missing") << "text_contains" << "saved" << "Text in foreground window:\nFile Saved"
                                  << "第 1/1 步失败(step_a):断言失败:窗口文本里没有「saved」";
    QTest::newRow("text not readable here") << "text_contains" << "" << ""
                                            << "第 1/1 步失败(step_a):断言失败:窗口文本里没有「」";
    // The window text plays no part for this kind. It asks for the elements, and that query still
    // has its standing failure from init, so the element counts as not found.
    QTest::newRow("element not found here") << "element_exists" << "OK" << ""
                                            << "第 1/1 步失败(step_a):断言失败:界面上找不到元素「OK」";
    // A kind the player does not know fails the step instead of being skipped, so a misspelt
    // assertion cannot pass unnoticed.
    QTest::newRow("unknown kind") << "looks_nice" << "x" << "" << "第 1/1 步失败(step_a):未知的断言类型:looks_nice";
}

void TestWorkflowPlayer::assertions()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, windowText);
    QFETCH(QString, summary);
    if (!windowText.isEmpty()) {
        m_fakes.standing.remove(QStringLiteral("read_window_text"));
        m_fakes.texts.insert(QStringLiteral("read_window_text"), windowText);
    }
    WorkflowStep s = step(QStringLiteral("step_a"));
    s.assertKind = kind;
    s.assertValue = value;
    s.retry = 3;  // an assertion failure is final
    const qint64 id = storeWorkflow(QStringLiteral("assert"), {s});
    QSignalSpy finished(&WorkflowPlayer::instance(), &WorkflowPlayer::finished);
    QVERIFY(WorkflowPlayer::instance().start(id));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(1).toString(), summary);
    // The call to step_a succeeded, and trying again would repeat its action just because the
    // check after it failed. So one call is expected in spite of retry = 3. Only step_a is
    // counted, as the queries and the screenshot can be in the log too.
    QCOMPARE(m_fakes.toolsCalled().count(QStringLiteral("step_a")), 1);
}

// Measures from the stepStarted signal to the tool's call, which also fixes that the signal comes
// before the delay and not after it.
void TestWorkflowPlayer::delayBeforeStep()
{
    WorkflowStep s = step(QStringLiteral("step_a"));
    s.delayMs = 1500;
    const qint64 id = storeWorkflow(QStringLiteral("delay"), {s});
    qint64 startedAt = -1;
    // The lambda writes to a local variable, while both the player and this object outlive the
    // function. The single-shot connection is gone after the first signal, so a replay in a later
    // case cannot write to a variable that no longer exists.
    connect(&WorkflowPlayer::instance(), &WorkflowPlayer::stepStarted, this,
            [&] { startedAt = m_fakes.clock.elapsed(); }, Qt::SingleShotConnection);
    QSignalSpy finished(&WorkflowPlayer::instance(), &WorkflowPlayer::finished);
    QVERIFY(WorkflowPlayer::instance().start(id));
    QVERIFY(finished.wait(5000));
    QCOMPARE(m_fakes.calls.size(), 1);
    // Has to be checked before the difference is used: had the signal never come, startedAt would
    // still be -1 and the difference would only get larger, so the next check would pass.
    QVERIFY(startedAt >= 0);
    QVERIFY2(m_fakes.calls[0].atMs - startedAt >= 1490, qPrintable(QString::number(m_fakes.calls[0].atMs - startedAt)));
}

void TestWorkflowPlayer::stopEndsWaitsAtOnce_data()
{
    QTest::addColumn<bool>("inDelay");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("summary");
    // The stop comes 150 ms after the start, inside the 45 s delay of the first step. No step is
    // done yet, hence 0/2 and no calls.
    QTest::newRow("during a delay") << true << QStringList{} << "已被用户停止(第 0/2 步)";
    // The first step has no gap before it, so it is called at once and fails. The stop at 150 ms
    // then falls into the first 300 ms retry pause. The run ends with the step's own failure as
    // its summary, not with the text for a stop by the user.
    QTest::newRow("during retry pauses") << false << QStringList{"step_a"} << "第 1/2 步失败(step_a):boom";
}

void TestWorkflowPlayer::stopEndsWaitsAtOnce()
{
    QFETCH(bool, inDelay);
    QFETCH(QStringList, calls);
    QFETCH(QString, summary);
    WorkflowStep s = step(QStringLiteral("step_a"));
    if (inDelay) {
        s.delayMs = 45000;
    } else {
        // Twenty retries with 300 ms pauses would go on for about 6 s, so the single call expected
        // in this row shows that the stop cut them off.
        s.retry = 20;
        m_fakes.standing.insert(QStringLiteral("step_a"), QStringLiteral("boom"));
    }
    const qint64 id = storeWorkflow(QStringLiteral("stoppable"), {s, step(QStringLiteral("step_b"))});
    WorkflowPlayer& p = WorkflowPlayer::instance();
    QSignalSpy finished(&p, &WorkflowPlayer::finished);
    QElapsedTimer t;
    // From a timer, as the tray's row does: the player is inside its wait.
    QTimer::singleShot(150, this, [&] {
        // Started in the timer's callback, so an invalid clock further down means the run ended
        // without the stop having been made.
        t.start();
        p.stop();
    });
    QVERIFY(p.start(id));
    // Ended by the stop, far from the 45 s delay or the retries' end.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, test::scaledMs(20000));
    QVERIFY2(t.isValid() && t.elapsed() < test::scaledMs(20000), qPrintable(QString::number(t.elapsed())));
    QCOMPARE(finished.at(0).at(1).toString(), summary);
    // A step the run still went on to would follow its gap.
    QVERIFY(test::timerOfLengthFired(WorkflowPlayer::kStepGapMs));
    QCOMPARE(m_fakes.toolsCalled(), calls);  // no evidence screenshot after a stop
}

// A launch in an imported workflow that has not been let start programs
// asks before the first step, naming the program and its arguments, however
// the run was started. Declined, no step runs and the next run asks again;
// allowed, it runs and later runs do not ask. A workflow recorded here
// never asks.
void TestWorkflowPlayer::importedLaunchAsksOnce()
{
    WorkflowRecord r;
    r.name = QStringLiteral("shared");
    r.steps = {step(QStringLiteral("step_a")),
               step(QStringLiteral("launch_app"), {{"target", "/bin/sh"}, {"args", QJsonArray{"-c", "touch /tmp/x"}}})};
    // This mark is what makes the player ask. The record goes through save() directly so that the
    // mark can be set, and is read back to see that the store keeps it.
    r.imported = true;
    QVERIFY(WorkflowStore::instance().save(r));
    QVERIFY(WorkflowStore::instance().find(r.id)->imported);
    const qint64 own = storeWorkflow(QStringLiteral("own"), {step(QStringLiteral("launch_app"), {{"target", "/bin/true"}})});
    QStringList asked;
    bool answer = false;
    // The player hands over the workflow's name and one line for each launch, and goes on only if
    // the answer is true. Joining them with '|' lets one comparison check the name, the number of
    // lines and their text.
    WorkflowPlayer::setLaunchQuestion([&](const QString& name, const QStringList& lines) {
        asked << name + QLatin1Char('|') + lines.join(QLatin1Char('|'));
        return answer;
    });
    // The question is set for the whole class and holds references to the locals above. The guard
    // removes it on every way out, also when a failing check returns early; otherwise a later run
    // could call into variables that are gone.
    const auto guard = qScopeGuard([] { WorkflowPlayer::setLaunchQuestion({}); });
    WorkflowPlayer& p = WorkflowPlayer::instance();
    QSignalSpy finished(&p, &WorkflowPlayer::finished);

    QVERIFY(p.start(r.id));
    QVERIFY(finished.wait(5000));
    // The spy gathers the runs of the whole case, so the newest entry is the one to look at. A
    // declined run still starts, as start() returned true; the refusal arrives through the
    // finished signal.
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY2(finished.last().at(1).toString().contains(QStringLiteral("你没有同意")),
             qPrintable(finished.last().at(1).toString()));
    // The launch is the second step, hence "2." although nothing has run. The argument with a
    // blank in it is shown in quotes, so it can be told from two separate arguments.
    QCOMPARE(asked, QStringList{QStringLiteral("shared|2. launch_app · /bin/sh -c \"touch /tmp/x\"")});
    // Not even step_a ran, although it stands before the launch, and no evidence screenshot was
    // taken.
    QVERIFY(m_fakes.calls.isEmpty());
    QVERIFY(WorkflowStore::instance().find(r.id)->imported);

    // Through the MCP tool as an AI client runs it.
    answer = true;
    QVERIFY(!call(QStringLiteral("workflow_run"), {{"name", "shared"}}).value(QStringLiteral("isError")).toBool());
    QCOMPARE(asked.size(), 2);
    QCOMPARE(m_fakes.toolsCalled(), (QStringList{"step_a", "launch_app"}));
    // Permission is kept by clearing the mark in the store, so it lasts beyond this one run.
    QVERIFY(!WorkflowStore::instance().find(r.id)->imported);

    QVERIFY(p.start(r.id));
    QVERIFY(finished.wait(5000));
    QVERIFY(p.start(own));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.last().at(0).toBool(), true);
    // Still the two questions from the declined and the allowed run: neither the repeated run of
    // "shared" nor the workflow recorded here has added one.
    QCOMPARE(asked.size(), 2);
}

void TestWorkflowPlayer::workflowList()
{
    QCOMPARE(firstText(call(QStringLiteral("workflow_list"))),
             QStringLiteral("No saved workflows yet. Record one: call workflow_record_start, do the task with the "
                            "normal tools, then workflow_record_stop{name:\"...\"}."));
    // One more step than the readable list shows: it names the first four tools and then an
    // ellipsis, while the JSON part carries all five.
    QList<WorkflowStep> five;
    for (const char* t : {"click", "scroll", "type_text", "press_key", "clipboard_set"})
        five << step(QString::fromLatin1(t));
    WorkflowRecord r;
    r.name = QStringLiteral("five");
    r.description = QStringLiteral("does five things");
    r.steps = five;
    QVERIFY(WorkflowStore::instance().save(r));
    const qint64 plain = storeWorkflow(QStringLiteral("plain"), {step(QStringLiteral("click"))});
    // The list puts the latest update first, and both workflows were saved within moments of each
    // other. Moving this one back to 2020 fixes the order, with "plain" on top.
    sqlite(QStringLiteral("UPDATE workflows SET updated_at = '2020-01-01T00:00:00', run_count = 2 WHERE id = %1;").arg(r.id));
    const QString text = firstText(call(QStringLiteral("workflow_list"), {{"limit", 200}}));
    const QString expected =
        QStringLiteral("2 workflow(s):\n"
                       "  id=%1 · \"plain\" · 1 step(s) · ran 0 time(s)\n      click\n"
                       "  id=%2 · \"five\" · 5 step(s) · ran 2 time(s) · does five things\n"
                       "      click → scroll → type_text → press_key → …\n"
                       "\nRun one with workflow_run{name:\"...\"}.\nJSON: "
                       "[{\"description\":\"\",\"id\":%1,\"name\":\"plain\",\"runCount\":0,\"stepCount\":1,\"steps\":[\"click\"]},"
                       "{\"description\":\"does five things\",\"id\":%2,\"name\":\"five\",\"runCount\":2,\"stepCount\":5,"
                       "\"steps\":[\"click\",\"scroll\",\"type_text\",\"press_key\",\"clipboard_set\"]}]")
            .arg(plain)
            .arg(r.id);
    QCOMPARE(text, expected);
    // The limit keeps the most recently updated entry, and the heading counts the entries listed,
    // not those stored.
    QVERIFY(firstText(call(QStringLiteral("workflow_list"), {{"limit", 1}})).startsWith("1 workflow(s):\n  id=" + QString::number(plain)));
}

void TestWorkflowPlayer::workflowRun_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("by name") << QByteArray(R"({"name":"  good "})") << false << "Workflow \"good\" finished: 1 步全部完成"
                             << QStringList{"step_a"};
    // The id is known only after the workflow has been stored, so the row carries the marker
    // ID_BAD and workflowRun puts the number in. Both keys name an existing workflow here, and the
    // calls show which one ran.
    QTest::newRow("id wins over name") << QByteArray(R"({"id":ID_BAD,"name":"good"})") << true
                                       << "Workflow \"bad\" stopped: 第 1/1 步失败(step_b):nope"
                                       << QStringList{"step_b", "screenshot_fullscreen"};
    // "good" exists, yet nothing runs: an id that is not found does not fall back to the name.
    QTest::newRow("unknown id") << QByteArray(R"({"id":99999,"name":"good"})") << true
                                << "No workflow with id=99999. Call workflow_list to see what exists." << QStringList{};
    QTest::newRow("unknown name") << QByteArray(R"({"name":"nope"})") << true
                                  << "No workflow named \"nope\". Call workflow_list to see what exists." << QStringList{};
    // The arguments are checked against the tool's input schema before a workflow is looked up, so
    // a wrong type gets this answer and no tool is called.
    QTest::newRow("id as a word") << QByteArray(R"({"id":"three"})") << true
                                  << "Invalid arguments for workflow_run: \"id\" must be an integer, got the string "
                                     "\"three\". Nothing was done; call it again with the arguments its input schema declares."
                                  << QStringList{};
    QTest::newRow("nothing") << QByteArray("{}") << true << "Provide either 'name' (preferred) or 'id'." << QStringList{};
    QTest::newRow("no steps") << QByteArray(R"({"name":"empty"})") << true << "Failed to start workflow \"empty\"."
                              << QStringList{};
}

void TestWorkflowPlayer::workflowRun()
{
    QFETCH(QByteArray, args);
    QFETCH(bool, isError);
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    storeWorkflow(QStringLiteral("good"), {step(QStringLiteral("step_a"))});
    const qint64 bad = storeWorkflow(QStringLiteral("bad"), {step(QStringLiteral("step_b"))});
    sqlite(QStringLiteral("INSERT INTO workflows (name, steps_json, created_at, updated_at) VALUES ('empty', '[]', "
                          "'2020-01-01T00:00:00', '2020-01-01T00:00:00');"));
    m_fakes.standing.insert(QStringLiteral("step_b"), QStringLiteral("nope"));
    // Has to come before parsing: ID_BAD stands without quotes, so the row's text is valid JSON
    // only once the number is in its place.
    args.replace("ID_BAD", QByteArray::number(bad));
    const QJsonObject result = call(QStringLiteral("workflow_run"), QJsonDocument::fromJson(args).object());
    QCOMPARE(result.value("isError").toBool(), isError);
    QCOMPARE(firstText(result), text);
    QCOMPARE(m_fakes.toolsCalled(), calls);
}

void TestWorkflowPlayer::workflowRunTimesOutAndStaysBusy()
{
    // The player's waits are nested inside this call's wait, so the time-out
    // answers once the wait in progress (here the second step's delay) is over.
    QList<WorkflowStep> steps;
    for (const char* t : {"step_a", "step_b", "step_c"}) {
        steps << step(QString::fromLatin1(t));
        // Puts the 1000 ms time-out inside the second delay: the first step waits until about 700
        // ms, the gap adds 120 ms, and the second delay runs from about 820 to 1520 ms. The answer
        // comes after that delay, when the player has moved on, hence "step 3/3" in the text
        // below.
        steps.last().delayMs = 700;
    }
    storeWorkflow(QStringLiteral("long"), steps);
    QElapsedTimer t;
    t.start();
    const QJsonObject result = call(QStringLiteral("workflow_run"), {{"name", "long"}, {"timeout_ms", 1000}});
    const qint64 waited = t.elapsed();
    // Not before the least time-out; before the flow's end, which the player
    // still running (below) shows.
    QVERIFY2(waited >= 1000 && waited < test::scaledMs(20000), qPrintable(QString::number(waited)));
    QVERIFY(result.value("isError").toBool());
    QCOMPARE(firstText(result), QStringLiteral("Workflow \"long\" is still running after 1000 ms (step 3/3). It was NOT "
                                               "stopped — take a screenshot to see where it is, or call workflow_run "
                                               "again later to check. Pass a larger timeout_ms for long flows."));
    // The time-out ends only the waiting of the tool call. The replay goes on, which the busy
    // answer below needs; cleanup stops it.
    QVERIFY(WorkflowPlayer::instance().isRunning());
    QCOMPARE(firstText(call(QStringLiteral("workflow_run"), {{"name", "long"}})),
             QStringLiteral("Another workflow (\"long\") is already replaying. Wait for it to finish — two flows would "
                            "fight over the mouse."));
}

void TestWorkflowPlayer::replayedStepsAreRecorded()
{
    // Two steps are replayed but one is recorded, since step_a is not among the tools the recorder
    // takes.
    storeWorkflow(QStringLiteral("src"), {step(QStringLiteral("click"), {{"x", 4}}), step(QStringLiteral("step_a"))});
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    rec.start(QStringLiteral("take"), WorkflowRecorder::Initiator::Ai);
    QVERIFY(!call(QStringLiteral("workflow_run"), {{"name", "src"}}).value("isError").toBool());
    // workflow_run itself is not a step; the replayed click is.
    QCOMPARE(rec.stepCount(), 1);
    QCOMPARE(rec.steps().at(0).tool, QStringLiteral("click"));
}

void TestWorkflowPlayer::quittingLeavesDesktopAlone()
{
    // QCoreApplication::exit ends the nested wait of a delay: the step after
    // it never acts, and the workflow_run call waiting for it returns.
    WorkflowStep s = step(QStringLiteral("step_a"));
    s.delayMs = 30000;
    storeWorkflow(QStringLiteral("quit"), {s, step(QStringLiteral("step_b"))});
    // Fires well inside the 30 s delay of the first step, while the player is waiting in it.
    QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
    QElapsedTimer t;
    t.start();
    // The time-out is longer than the delay, so it cannot be what ends this call early.
    const QJsonObject result = call(QStringLiteral("workflow_run"), {{"name", "quit"}, {"timeout_ms", 60000}});
    // Ended by the exit, far from the 30 s delay.
    QVERIFY2(t.elapsed() < test::scaledMs(20000), qPrintable(QString::number(t.elapsed())));
    QVERIFY(result.value("isError").toBool());
    // Whichever loop the exit reached first, nothing was called, neither at
    // once nor after a step's gap.
    QVERIFY(test::timerOfLengthFired(WorkflowPlayer::kStepGapMs));
    QVERIFY(m_fakes.toolsCalled().isEmpty());
    QVERIFY(!WorkflowPlayer::instance().isRunning());
}

TESSARY_TEST_MAIN(TestWorkflowPlayer)
#include "tst_workflowplayer.moc"
