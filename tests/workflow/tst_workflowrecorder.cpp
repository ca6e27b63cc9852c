// The recorder fed by the real dispatcher (fake tools, a temporary
// history.db) and the record tools workflow_record_start and
// workflow_record_stop.
#include "tests/workflow/workflowtest.h"
#include "workflow/workflowhooks.h"
#include "workflow/workflowrecorder.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::wftest;

namespace {

// Used both as the registered control name and as the text of the click, so the two sides of the
// comparison cannot drift apart.
const QString kBadgeStop = QStringLiteral("停止并保存操作流录制");

}  // namespace

// The cases share the one recorder and often end with a take still open. There is no cleanup slot:
// init drops that take before the next case or row.
class TestWorkflowRecorder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void shouldRecord_data();
    void shouldRecord();
    void dispatchedCallsBecomeSteps_data();
    void dispatchedCallsBecomeSteps();
    void ownControlsAreNotRecorded();
    void elementIdsGetNoNameHere();
    void restartDropsSteps();
    void stopWithoutSteps();
    void timeMadeNamesStayUnique();
    void refusedSaveKeepsTake();

    void recordToolsAnswer_data();
    void recordToolsAnswer();
    void aiCannotWipeUsersTake();
    void stopToolRetryAfterRefusal();

private:
    FakeTools m_fakes;
};

void TestWorkflowRecorder::initTestCase()
{
    keepCatching();
    QVERIFY(openStores());
    installWorkflowIntoDispatcher();
    McpToolDispatcher::instance().registerBuiltinTools();
    QVERIFY(McpToolDispatcher::instance().hasTool(QStringLiteral("workflow_record_start")));
    // Query tools such as get_screen_info are faked as well. Their calls then succeed, so a
    // missing step shows that the recorder left them out and not that the call failed.
    for (const char* name : {"click", "click_text", "click_element_by_id", "type_text", "scroll", "mouse_move",
                             "clipboard_set", "get_screen_info", "read_window_text", "wait_for_ui_idle",
                             "list_ui_elements", "element_from_point", "activate_window", "background_screenshot",
                             "press_key", "launch_app"})
        m_fakes.add(QString::fromLatin1(name));
}

void TestWorkflowRecorder::init()
{
    keepCatching();
    g_messages.clear();
    m_fakes.reset();
    WorkflowRecorder::instance().cancel();
    // An empty name takes the control off the recorder's list. cancel() is about the take; a name
    // left registered would go on filtering clicks in later cases.
    WorkflowRecorder::instance().setControlElementName(QStringLiteral("badge-stop-btn"), QString());
    clearWorkflows();
}

void TestWorkflowRecorder::shouldRecord_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("recordable");
    const QStringList yes{"click", "click_text", "click_mark", "type_text", "type_into_element", "scroll",
                          "scroll_element_into_view", "drag", "press_key", "mouse_move", "window_control",
                          "select_text", "dismiss_dialog", "handle_file_dialog", "launch_app", "clipboard_set",
                          "background_screenshot", "background_list_windows", "wait_for_ui_idle",
                          "list_ui_elements", "element_from_point", "activate_window"};
    // Besides the workflow tools and plain queries this covers the empty name and "Click", which
    // shows that names are compared with their case. Looking at the screen is no rule for being
    // left out: list_ui_elements and background_screenshot are in the list above.
    const QStringList no{"", "workflow_record_start", "workflow_record_stop", "workflow_run", "workflow_list",
                         "get_screen_info", "read_window_text", "count_shots", "screenshot_fullscreen",
                         "clipboard_get", "Click", "get_element_state"};
    for (const QString& t : yes)
        QTest::newRow(qPrintable("yes " + t)) << t << true;
    for (const QString& t : no)
        QTest::newRow(qPrintable("no " + (t.isEmpty() ? QStringLiteral("(empty)") : t))) << t << false;
}

void TestWorkflowRecorder::shouldRecord()
{
    QFETCH(QString, tool);
    QFETCH(bool, recordable);
    QCOMPARE(WorkflowRecorder::shouldRecord(tool), recordable);
}

// A call becomes a step when its tool is recordable and the call succeeded. The rows vary one of
// the two at a time: click with three answers, then different tools that answer "ok".
void TestWorkflowRecorder::dispatchedCallsBecomeSteps_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("click ok") << "click" << "ok" << true;
    QTest::newRow("click failed") << "click" << "Click failed" << false;
    QTest::newRow("click refused") << "click" << "Refused: not armed" << false;
    QTest::newRow("query") << "get_screen_info" << "ok" << false;
    QTest::newRow("read text") << "read_window_text" << "ok" << false;
    QTest::newRow("wait for idle") << "wait_for_ui_idle" << "ok" << true;
    QTest::newRow("activate") << "activate_window" << "ok" << true;
    QTest::newRow("background read") << "background_screenshot" << "ok" << true;
    // No fake is registered under this name, so the "ok" is never given and the call leaves no
    // step.
    QTest::newRow("unregistered tool") << "scroll_nowhere" << "ok" << false;
    QTest::newRow("workflow_list") << "workflow_list" << "ok" << false;
}

void TestWorkflowRecorder::dispatchedCallsBecomeSteps()
{
    QFETCH(QString, tool);
    QFETCH(QString, answer);
    QFETCH(bool, recorded);
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    // Not recording: nothing is noted.
    call(tool);
    QCOMPARE(rec.stepCount(), 0);
    rec.start(QStringLiteral("t"), WorkflowRecorder::Initiator::Ai);
    QSignalSpy steps(&rec, &WorkflowRecorder::stepRecorded);
    // Set only now, after the call made while idle, so this row's answer applies to the recorded
    // call alone.
    m_fakes.standing.insert(tool, answer);
    const QJsonObject args{{"x", 10}, {"y", 20}};
    call(tool, args);
    QCOMPARE(rec.stepCount(), recorded ? 1 : 0);
    QCOMPARE(steps.count(), recorded ? 1 : 0);
    if (recorded) {
        // The signal carries the number of steps so far, so the first step reports 1;
        // restartDropsSteps sees the same signal with 0.
        QCOMPARE(steps.at(0).at(0).toInt(), 1);
        const WorkflowStep s = rec.steps().at(0);
        QCOMPARE(s.tool, tool);
        QCOMPARE(s.args, args);
        // A recorded step starts out without delay, retries or assertion: the recorder does not
        // turn the pauses between the calls into delays.
        QVERIFY(s.delayMs == 0 && s.retry == 0 && s.assertKind.isEmpty());
    }
}

// Clicks on the recorder's own buttons are left out of the take; otherwise a replay would press
// them again. Controls are registered under a key with the label they show at the moment, and a
// click is matched by that label.
void TestWorkflowRecorder::ownControlsAreNotRecorded()
{
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    rec.setControlElementName(QStringLiteral("badge-stop-btn"), kBadgeStop);
    rec.setControlElementName(QStringLiteral("panel-record-btn"), QStringLiteral("■ 停止录制"));
    QCOMPARE(rec.controlElementNames(), (QSet<QString>{kBadgeStop, QStringLiteral("■ 停止录制")}));
    rec.start(QString(), WorkflowRecorder::Initiator::User);
    call(QStringLiteral("click_text"), {{"text", kBadgeStop}});
    call(QStringLiteral("click_text"), {{"text", QStringLiteral("■ 停止录制")}});
    QCOMPARE(rec.stepCount(), 0);
    call(QStringLiteral("type_text"), {{"text", kBadgeStop}});  // only clicks are filtered
    call(QStringLiteral("click_text"), {{"text", 42}});         // not a text: never matches
    // Two steps from the last two calls: the typed text equals a control's label but is no click,
    // and 42 is a number, which is not compared with the labels.
    QCOMPARE(rec.stepCount(), 2);
    // The acted element's name and a remembered name count too.
    QVERIFY(WorkflowRecorder::targetsControlElement(QStringLiteral("click"), {}, rec.controlElementNames(), kBadgeStop));
    QVERIFY(WorkflowRecorder::targetsControlElement(QStringLiteral("click_element_by_id"),
                                                    {{"_elementName", kBadgeStop}}, rec.controlElementNames(), {}));
    // The same label with no controls registered: the match depends on the names handed in, not on
    // a label built into the recorder.
    QVERIFY(!WorkflowRecorder::targetsControlElement(QStringLiteral("click"), {{"text", kBadgeStop}}, {}, {}));

    rec.setControlElementName(QStringLiteral("badge-stop-btn"), QString());
    // Clearing a key that was never set does nothing; the other control stays registered, as the
    // next check shows.
    rec.setControlElementName(QStringLiteral("never-registered"), QString());
    QCOMPARE(rec.controlElementNames(), QSet<QString>{QStringLiteral("■ 停止录制")});
    call(QStringLiteral("click_text"), {{"text", kBadgeStop}});
    // The same click was left out at the start of this case and is recorded now that the label is
    // no longer registered: 2 + 1 = 3.
    QCOMPARE(rec.stepCount(), 3);
    // init clears only the badge's name, so this one has to be taken off here or it would filter
    // clicks in later cases.
    rec.setControlElementName(QStringLiteral("panel-record-btn"), QString());
}

void TestWorkflowRecorder::elementIdsGetNoNameHere()
{
    // Element queries are not supported on this platform: the step keeps
    // its arguments as they were.
    const QJsonObject args{{"id", "el-3"}};
    QCOMPARE(WorkflowRecorder::enrichArgs(QStringLiteral("click_element_by_id"), args), args);
    // The expected value is the same object as above, so this also shows that no name key is added
    // to a plain click.
    QCOMPARE(WorkflowRecorder::enrichArgs(QStringLiteral("click"), {{"id", "el-3"}}), args);
}

// Starting again while recording replaces the take without ending it first. The spies are made
// after the two calls, so they see only what the second start emits.
void TestWorkflowRecorder::restartDropsSteps()
{
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    rec.start(QStringLiteral("first"), WorkflowRecorder::Initiator::Ai);
    call(QStringLiteral("click"));
    call(QStringLiteral("scroll"));
    QSignalSpy changed(&rec, &WorkflowRecorder::recordingChanged);
    QSignalSpy steps(&rec, &WorkflowRecorder::stepRecorded);
    rec.start(QStringLiteral("second"), WorkflowRecorder::Initiator::User);
    // A single signal with true, not a false followed by a true, so a listener does not see the
    // recording go off in between.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(steps.count(), 1);
    // Reports a count of 0, which lets a display of the step count go back without asking the
    // recorder.
    QCOMPARE(steps.at(0).at(0).toInt(), 0);
    QCOMPARE(rec.stepCount(), 0);
    QCOMPARE(rec.takeName(), QStringLiteral("second"));
    QCOMPARE(rec.initiator(), WorkflowRecorder::Initiator::User);
    QCOMPARE(countMessages(QStringLiteral("Workflow 录制开始 · second · 发起方 = 用户")), 1);
}

// Both an idle recorder and an empty take give -1, but they differ in effect: the empty take is
// ended and dropped. A save refused for its name also gives -1 and keeps the recording going, see
// refusedSaveKeepsTake.
void TestWorkflowRecorder::stopWithoutSteps()
{
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    QCOMPARE(rec.stopAndSave(QStringLiteral("x"), {}), qint64(-1));  // idle
    rec.start(QStringLiteral("empty"), WorkflowRecorder::Initiator::Ai);
    QSignalSpy changed(&rec, &WorkflowRecorder::recordingChanged);
    QCOMPARE(rec.stopAndSave(QString(), QString()), qint64(-1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    QVERIFY(!rec.isRecording());
    QCOMPARE(WorkflowStore::instance().count(), 0);
    QCOMPARE(countMessages(QStringLiteral("Workflow 录制结束 · 没录到任何步骤,不落库")), 1);
}

void TestWorkflowRecorder::timeMadeNamesStayUnique()
{
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    // The names of this second and the next two are taken already.
    const QDateTime now = QDateTime::currentDateTime();
    // A take without a name is called after the clock, to the second. If it is 12:00:05 now, the
    // names for :05, :06 and :07 are taken, so the recorder meets a taken name even if the second
    // changes before it makes its own. It then adds " (2)".
    for (int s = 0; s < 3; ++s)
        storeWorkflow(QStringLiteral("录制 %1").arg(now.addSecs(s).toString(QStringLiteral("MM-dd HH:mm:ss"))),
                      {step(QStringLiteral("click"))});
    rec.start(QStringLiteral("   "), WorkflowRecorder::Initiator::User);
    call(QStringLiteral("click"));
    // Both the name given at the start and the one given here are blank, which counts as no name
    // at all. The description is not trimmed.
    const qint64 id = rec.stopAndSave(QStringLiteral(" "), QStringLiteral(" kept as given "));
    QVERIFY(id > 0);
    const std::optional<WorkflowRecord> saved = WorkflowStore::instance().find(id);
    QVERIFY(saved);
    QVERIFY2(QRegularExpression(QStringLiteral("^录制 \\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\(2\\)$"))
                 .match(saved->name)
                 .hasMatch(),
             qPrintable(saved->name));
    QCOMPARE(saved->description, QStringLiteral(" kept as given "));
    // The three names stored in advance and the new take: nothing was overwritten.
    QCOMPARE(WorkflowStore::instance().count(), 4);
}

// A refused save must not cost the user the take: the recorder stays on with its steps, so saving
// can be tried again under another name.
void TestWorkflowRecorder::refusedSaveKeepsTake()
{
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    storeWorkflow(QStringLiteral("taken"), {step(QStringLiteral("click"))});
    rec.start(QStringLiteral("taken"), WorkflowRecorder::Initiator::User);
    call(QStringLiteral("click"), {{"x", 1}});
    call(QStringLiteral("clipboard_set"), {{"text", "hello"}});
    QSignalSpy changed(&rec, &WorkflowRecorder::recordingChanged);
    g_messages.clear();
    QCOMPARE(rec.stopAndSave(QString(), QString()), qint64(-1));  // the take's own name is taken
    // The blanks are trimmed before the name is compared, so this is refused as well and is logged
    // with the same text as the call above, which makes two messages.
    QCOMPARE(rec.stopAndSave(QStringLiteral(" taken "), QString()), qint64(-1));
    QVERIFY(rec.isRecording());
    QCOMPARE(rec.stepCount(), 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(countMessages(QStringLiteral("Workflow 录制结果落库失败(重名?)· taken")), 2);
    // The clipboard text never reaches the log.
    for (const QString& m : g_messages)
        QVERIFY2(!m.contains(QStringLiteral("hello")), qPrintable(m));

    // The same take, now under a free name: both steps are still there. Only this save ends the
    // recording and empties the recorder.
    const qint64 id = rec.stopAndSave(QStringLiteral("fresh"), QString());
    QVERIFY(id > 0);
    QVERIFY(!rec.isRecording());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(WorkflowStore::instance().find(id)->steps.size(), 2);
    QCOMPARE(rec.stepCount(), 0);
    QVERIFY(rec.takeName().isEmpty());
}

// The text column holds the beginning of the answer, not the whole. recordingAfter matters most in
// the error rows: an empty take is ended, while a taken name leaves the recording running.
void TestWorkflowRecorder::recordToolsAnswer_data()
{
    QTest::addColumn<bool>("recordFirst");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("recordingAfter");
    QTest::newRow("start") << false << 0 << "workflow_record_start" << QByteArray(R"({"name":"  flow "})") << false
                           << "Recording started as \"flow\". Now just do the task" << true;
    QTest::newRow("start without name") << false << 0 << "workflow_record_start" << QByteArray("{}") << false
                                        << "Recording started. Now just do" << true;
    // The take replaced here was started through the same tool, and then a restart is allowed.
    // aiCannotWipeUsersTake covers a take started by the user.
    QTest::newRow("start again") << true << 2 << "workflow_record_start" << QByteArray(R"({"name":"b"})") << false
                                 << "Already recording (2 step(s) so far). Restarting — the previous take is discarded."
                                 << true;
    QTest::newRow("stop while idle") << false << 0 << "workflow_record_stop" << QByteArray("{}") << true
                                     << "Not recording. Call workflow_record_start first." << false;
    // With discard set the name is ignored and nothing is saved.
    QTest::newRow("discard") << true << 3 << "workflow_record_stop" << QByteArray(R"({"discard":true,"name":"x"})")
                             << false << "Recording discarded (3 step(s) thrown away)." << false;
    QTest::newRow("save trimmed") << true << 2 << "workflow_record_stop" << QByteArray(R"({"name":"  My flow  "})")
                                  << false << "Saved workflow \"My flow\" (id=" << false;
    // Reported as an error, yet the recording is over, so the client has to start again.
    QTest::newRow("nothing recorded") << true << 0 << "workflow_record_stop" << QByteArray(R"({"name":"n"})") << true
                                      << "Nothing was recorded, so nothing was saved." << false;
    QTest::newRow("name taken") << true << 2 << "workflow_record_stop" << QByteArray(R"({"name":"taken"})") << true
                                << "Could not save the recording (2 step(s)) — most likely the name is already taken. "
                                   "The recording is still running"
                                << true;
}

void TestWorkflowRecorder::recordToolsAnswer()
{
    QFETCH(bool, recordFirst);
    QFETCH(int, steps);
    QFETCH(QString, tool);
    QFETCH(QByteArray, args);
    QFETCH(bool, isError);
    QFETCH(QString, text);
    QFETCH(bool, recordingAfter);
    storeWorkflow(QStringLiteral("taken"), {step(QStringLiteral("click"))});
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    if (recordFirst) {
        // Started through the tool and not through the recorder, so the take belongs to the AI
        // side, as the check of the initiator below expects.
        QCOMPARE(call(QStringLiteral("workflow_record_start"), {{"name", "a"}}).value("isError").toBool(), false);
        for (int i = 0; i < steps; ++i)
            call(QStringLiteral("click"), {{"x", i}});
    }
    const QJsonObject result = call(tool, QJsonDocument::fromJson(args).object());
    QCOMPARE(result.value("isError").toBool(), isError);
    QVERIFY2(firstText(result).startsWith(text), qPrintable(firstText(result)));
    QCOMPARE(rec.isRecording(), recordingAfter);
    QCOMPARE(rec.initiator(), WorkflowRecorder::Initiator::Ai);
    // Also holds for "start again", where two clicks had been recorded before: the restart has
    // dropped them.
    if (tool == QLatin1String("workflow_record_start"))
        QCOMPARE(rec.stepCount(), 0);
    // currentDataTag() gives a plain C string; with a QByteArray on the other side the contents
    // are compared, not the pointers.
    if (QTest::currentDataTag() == QByteArray("save trimmed")) {
        const std::optional<WorkflowRecord> saved = WorkflowStore::instance().findByName(QStringLiteral("My flow"));
        QVERIFY(saved);
        QCOMPARE(firstText(result), QStringLiteral("Saved workflow \"My flow\" (id=%1) with 2 step(s). Replay it any "
                                                   "time with workflow_run{name:\"My flow\"}.")
                                        .arg(saved->id));
        // Reads the name from the table itself. The lookup above used the trimmed name, so this
        // shows that the stored value has no blanks left either.
        QCOMPARE(sqlite(QStringLiteral("SELECT name FROM workflows WHERE id = %1;").arg(saved->id)),
                 QStringLiteral("My flow"));
    }
    // The record tools themselves never become steps.
    for (const WorkflowStep& s : rec.steps())
        QVERIFY(!s.tool.startsWith(QLatin1String("workflow_")));
}

// The start tool refuses to replace a take that the user began. It must leave everything as it
// was: the three steps, the name, the initiator, and no signal to listeners.
void TestWorkflowRecorder::aiCannotWipeUsersTake()
{
    WorkflowRecorder& rec = WorkflowRecorder::instance();
    rec.start(QStringLiteral("mine"), WorkflowRecorder::Initiator::User);
    call(QStringLiteral("click"));
    call(QStringLiteral("scroll"));
    call(QStringLiteral("mouse_move"));
    QSignalSpy changed(&rec, &WorkflowRecorder::recordingChanged);
    const QJsonObject result = call(QStringLiteral("workflow_record_start"), {{"name", "ai take"}});
    QVERIFY(result.value("isError").toBool());
    // The answer names the user's take and its size, so the client can tell what it would have
    // thrown away.
    QVERIFY2(firstText(result).contains(QStringLiteral("\"mine\"")) && firstText(result).contains(QStringLiteral("3 step(s)")),
             qPrintable(firstText(result)));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rec.stepCount(), 3);
    QCOMPARE(rec.takeName(), QStringLiteral("mine"));
    QCOMPARE(rec.initiator(), WorkflowRecorder::Initiator::User);
}

void TestWorkflowRecorder::stopToolRetryAfterRefusal()
{
    // The error text promises a retry under another name; it works.
    storeWorkflow(QStringLiteral("taken"), {step(QStringLiteral("click"))});
    // Started without a name, so the names tried below come from the stop calls alone.
    call(QStringLiteral("workflow_record_start"));
    call(QStringLiteral("click"));
    QVERIFY(call(QStringLiteral("workflow_record_stop"), {{"name", "taken"}}).value("isError").toBool());
    const QJsonObject again = call(QStringLiteral("workflow_record_stop"), {{"name", "other"}});
    QVERIFY2(!again.value("isError").toBool(), qPrintable(firstText(again)));
    // The one click made before the refused stop is what gets saved, so the first attempt neither
    // lost it nor added a step.
    QCOMPARE(WorkflowStore::instance().findByName(QStringLiteral("other"))->steps.size(), 1);
}

TESSARY_TEST_MAIN(TestWorkflowRecorder)
#include "tst_workflowrecorder.moc"
