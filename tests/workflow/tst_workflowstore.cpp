// The step and workflow records with their JSON, and the workflow store on a
// temporary history.db, read back with the sqlite3 command-line tool.
#include "tests/workflow/workflowtest.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::wftest;

// Runs the workflow records and WorkflowStore through Qt Test, and checks the stored rows with SQL
// sent past the store through sqlite(). initTestCase() must run its steps in order: it probes the
// store before it is ready, builds an older table, then lets initialize() upgrade it. The tests
// share the one store instance and its table, so the storage tests start with clearWorkflows() and
// do not depend on each other's rows. Each _data() function feeds the test of the same name, one
// call per row. Log output is judged through g_messages, and change notices through a QSignalSpy
// on workflowsChanged.
class TestWorkflowStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void stepToJson_data();
    void stepToJson();
    void stepFromJson_data();
    void stepFromJson();
    void workflowFileRoundTrip();
    void workflowFromJsonSkipsNonObjects();

    void saveNewTrimsNameAndStamps();
    void saveRefusals_data();
    void saveRefusals();
    void updateKeepsCountsAndMovesToFront();
    void noteRunAndRemove();
    void listLimits_data();
    void listLimits();
    void findByName();
    void unreadableSteps_data();
    void unreadableSteps();

private:
    // Set in initTestCase() while the two old rows still exist, and asserted later in
    // saveNewTrimsNameAndStamps().
    bool m_migratedHotkeys = false;
    bool m_quietBeforeInit = false;
};

// The order matters here: the store is probed first, then initialized without storage, and the old
// table has to exist before the initialize() call that succeeds.
void TestWorkflowStore::initTestCase()
{
    keepCatching();
    WorkflowStore& store = WorkflowStore::instance();
    // Before initialize: every operation answers as for a store not ready.
    WorkflowRecord early;
    // The record has a name and a step, so save() cannot be refusing it as invalid; what remains
    // is that the store is not ready.
    early.name = QStringLiteral("early");
    early.steps = {step(QStringLiteral("click"))};
    g_messages.clear();
    // g_messages is tested last in the chain, so it covers the four calls before it: they must
    // answer empty or false and also log nothing.
    m_quietBeforeInit = store.count() == 0 && store.list(0).isEmpty() && !store.save(early) &&
                        !store.find(1) && g_messages.isEmpty();
    QVERIFY(!store.initialize());  // history.db not open yet
    QCOMPARE(countMessages(QStringLiteral("WorkflowStore: history.db 未就绪")), 1);

    // A table of an earlier version, without the hotkey column.
    StorageService::instance().initialize();
    QVERIFY(StorageService::instance().isReady());
    // Both rows leave out run_count and description and take the column defaults. One has a single
    // step and the other an empty array, and both count as workflows in the ready message.
    sqlite(QStringLiteral(
        "CREATE TABLE workflows (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,"
        " description TEXT NOT NULL DEFAULT '', steps_json TEXT NOT NULL, created_at TEXT NOT NULL,"
        " updated_at TEXT NOT NULL, last_run_at TEXT, run_count INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO workflows (name, steps_json, created_at, updated_at) VALUES"
        " ('old one', '[{\"tool\":\"click\",\"args\":{}}]', '2025-01-01T10:00:00', '2025-01-01T10:00:00'),"
        " ('old two', '[]', '2025-01-02T10:00:00', '2025-01-02T10:00:00');"));
    QVERIFY(store.initialize());
    QVERIFY(store.initialize());  // again: nothing happens
    // A count of 1 after two successful calls shows that the second initialize() did not announce
    // itself again.
    QCOMPARE(countMessages(QStringLiteral("WorkflowStore ready · 2 workflow(s)")), 1);
    // NULL = '' is not true in SQL, so a result of 2 means the added column holds an empty string,
    // not NULL, in both old rows.
    m_migratedHotkeys = sqlite(QStringLiteral("SELECT count(*) FROM workflows WHERE hotkey = '';")) == "2";
}

void TestWorkflowStore::init()
{
    keepCatching();
    // Qt Test calls init() before every data row too, so message counts start from zero for each
    // row.
    g_messages.clear();
}

void TestWorkflowStore::stepToJson_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("retry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("keys");
    const QStringList base{"args", "tool"};
    QTest::newRow("plain") << 0 << 0 << "" << "" << base;
    // A negative delay is left out of the JSON just like 0, so -5 gives the same two keys as the
    // plain step.
    QTest::newRow("negative delay") << -5 << 0 << "" << "" << base;
    QTest::newRow("delay and retry") << 1500 << 3 << "" << ""
                                     << QStringList{"args", "delayMs", "retry", "tool"};
    // The kind alone decides: once it is set, assertValue is written even when empty. The next row
    // is the reverse, where a value without a kind is dropped.
    QTest::newRow("kind with empty value")
        << 0 << 0 << "text_contains" << "" << QStringList{"args", "assertKind", "assertValue", "tool"};
    QTest::newRow("value without kind") << 0 << 0 << "" << "x" << base;
}


void TestWorkflowStore::stepToJson()
{
    QFETCH(int, delay);
    QFETCH(int, retry);
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QStringList, keys);
    WorkflowStep s = step(QStringLiteral("click"), {{"x", 3}});
    s.delayMs = delay;
    s.retry = retry;
    s.assertKind = kind;
    s.assertValue = value;
    const QJsonObject o = s.toJson();
    QStringList got = o.keys();
    // Sorted so that the comparison with the expected lists, which are in alphabetical order, does
    // not depend on key order.
    got.sort();
    QCOMPARE(got, keys);
    QCOMPARE(o.value("args").toObject().value("x").toInt(), 3);
    if (o.contains("assertValue"))
        QCOMPARE(o.value("assertValue").toString(), value);
}

void TestWorkflowStore::stepFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("retry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("argsEmpty");
    QTest::newRow("full") << QByteArray(R"({"tool":"click","args":{"x":1},"delayMs":1500,"retry":3,"assertKind":"text_contains"})")
                          << "click" << 1500 << 3 << "text_contains" << false;
    // A numeric string is not converted: "1500" reads as 0. The retry of 3 beside it still
    // arrives, so one bad field does not spoil the others.
    QTest::newRow("delay as string") << QByteArray(R"({"tool":"t","delayMs":"1500","retry":3})") << "t" << 0 << 3
                                     << "" << true;
    // Fractions are not rounded or cut: 2.5 gives 0, not 2, and 1.5 gives 0, not 1.
    QTest::newRow("fractions") << QByteArray(R"({"tool":"t","delayMs":2.5,"retry":1.5})") << "t" << 0 << 0 << "" << true;
    QTest::newRow("negatives read as 0") << QByteArray(R"({"tool":"t","delayMs":-5,"retry":-2})") << "t" << 0 << 0
                                         << "" << true;
    // Too large values are clamped, not dropped: 86400000 becomes 300000 and 1000 becomes 20. The
    // next row shows that both limits are themselves allowed.
    QTest::newRow("waits kept within bounds") << QByteArray(R"({"tool":"t","delayMs":86400000,"retry":1000})")
                                              << "t" << 300000 << 20 << "" << true;
    QTest::newRow("bounds themselves") << QByteArray(R"({"tool":"t","delayMs":300000,"retry":20})") << "t"
                                       << 300000 << 20 << "" << true;
    // A number as tool, an array as args and a bool as assertKind each fall back to empty instead
    // of failing the whole step.
    QTest::newRow("wrong types") << QByteArray(R"({"tool":5,"args":[1],"assertKind":true})") << "" << 0 << 0 << ""
                                 << true;
    QTest::newRow("empty") << QByteArray("{}") << "" << 0 << 0 << "" << true;
}

void TestWorkflowStore::stepFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, tool);
    QFETCH(int, delay);
    QFETCH(int, retry);
    QFETCH(QString, kind);
    QFETCH(bool, argsEmpty);
    const WorkflowStep s = WorkflowStep::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(s.tool, tool);
    QCOMPARE(s.delayMs, delay);
    QCOMPARE(s.retry, retry);
    QCOMPARE(s.assertKind, kind);
    QCOMPARE(s.args.isEmpty(), argsEmpty);
}

void TestWorkflowStore::workflowFileRoundTrip()
{
    WorkflowRecord r;
    // The id, run count, hotkey and creation time get non-default values so that the checks below
    // can tell whether any of them leaks through the file.
    r.id = 9;
    r.name = QStringLiteral(" 名字 ");
    r.description = QStringLiteral("desc");
    r.steps = {step(QStringLiteral("click"), {{"x", 1}}), step(QStringLiteral("type_text"), {{"text", "hi"}})};
    r.steps[1].assertKind = QStringLiteral("element_exists");
    r.steps[1].assertValue = QStringLiteral("OK");
    r.runCount = 4;
    r.hotkey = QStringLiteral("Ctrl+1");
    r.createdAt = QDateTime::currentDateTime();
    const QJsonObject file = r.toJson();
    QCOMPARE(file.value("kind").toString(), QStringLiteral("tessary.workflow"));
    QCOMPARE(file.value("version").toInt(), 1);
    QVERIFY(!file.contains("id") && !file.contains("hotkey") && !file.contains("runCount"));
    const WorkflowRecord back = WorkflowRecord::fromJson(file);
    QCOMPARE(back.name, r.name);  // not trimmed
    QCOMPARE(back.description, r.description);
    QCOMPARE(back.steps.size(), 2);
    // Comparing the JSON of the second step covers its tool, args and both assert fields at once.
    QCOMPARE(back.steps[1].toJson(), r.steps[1].toJson());
    // A record read from a file has id -1, the same id saveRefusals() uses for a record that is
    // not stored yet.
    QCOMPARE(back.id, qint64(-1));
    QVERIFY(!back.createdAt.isValid() && !back.updatedAt.isValid() && !back.lastRunAt.isValid());
    QCOMPARE(back.runCount, 0);
    QVERIFY(back.hotkey.isEmpty());
}

void TestWorkflowStore::workflowFromJsonSkipsNonObjects()
{
    // Neither kind nor version is looked at here; only the importer checks.
    const WorkflowRecord r = WorkflowRecord::fromJson(QJsonDocument::fromJson(
        R"({"kind":"other","name":"n","steps":[1,"two",{"tool":"click"}]})").object());
    QCOMPARE(r.name, QStringLiteral("n"));
    // Of the three array entries, the number 1 and the string "two" are skipped and the object
    // after them is still read.
    QCOMPARE(r.steps.size(), 1);
    QCOMPARE(r.steps[0].tool, QStringLiteral("click"));
}

void TestWorkflowStore::saveNewTrimsNameAndStamps()
{
    // The two flags are checked here and not where they are set, because a failed check in
    // initTestCase() would keep all the test functions from running.
    QVERIFY(m_quietBeforeInit);
    QVERIFY(m_migratedHotkeys);
    clearWorkflows();
    // Created after clearWorkflows(), so the count below covers save() alone.
    QSignalSpy changed(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged);
    WorkflowRecord r;
    r.name = QStringLiteral("  demo  ");
    r.steps = {step(QStringLiteral("click"), {{"x", 5}})};
    QVERIFY(WorkflowStore::instance().save(r));
    QCOMPARE(changed.count(), 1);
    QVERIFY(r.id > 0);
    // Trimming applies to the stored row only: the caller's record keeps its spaces while the name
    // column holds "demo". The id and both times, however, are written back into the record.
    QCOMPARE(r.name, QStringLiteral("  demo  "));
    QVERIFY(r.createdAt.isValid() && r.updatedAt == r.createdAt);
    // In SQL, joining anything with NULL gives NULL, so last_run_at goes through ifnull; otherwise
    // the whole row would come back empty. No value here contains '|', so the split gives seven
    // fields.
    const QString row = sqlite(QStringLiteral("SELECT name || '|' || description || '|' || created_at || '|' || "
                                              "ifnull(last_run_at,'NULL') || '|' || run_count || '|' || hotkey || '|' "
                                              "|| steps_json FROM workflows WHERE id = %1;")
                                   .arg(r.id));
    const QStringList f = row.split('|');
    QCOMPARE(f.size(), 7);
    QCOMPARE(f[0], QStringLiteral("demo"));
    QCOMPARE(f[1], QString());
    // Times are stored to the second, without fraction or zone. Two saves within one second
    // therefore get equal stamps, which is why the ordering tests set updated_at by hand.
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(f[2]).hasMatch(), qPrintable(f[2]));
    QCOMPARE(f[3], QStringLiteral("NULL"));
    QCOMPARE(f[4], QStringLiteral("0"));
    // QJsonObject keeps its keys sorted, so args comes before tool and the text can be compared
    // exactly. The zero delay and retry are not written.
    QCOMPARE(f[6], QStringLiteral(R"([{"args":{"x":5},"tool":"click"}])"));
}

void TestWorkflowStore::saveRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("steps");
    QTest::addColumn<qint64>("id");  // 0: new; -2: an id without a row
    QTest::addColumn<QString>("warning");
    QTest::newRow("no steps") << "flow" << 0 << qint64(0) << "WorkflowStore::save 拒绝无效记录";
    QTest::newRow("blank name") << "   " << 1 << qint64(0) << "WorkflowStore::save 拒绝无效记录";
    QTest::newRow("name taken") << "taken" << 1 << qint64(0) << "WorkflowStore::save 失败 ·";
    // Trimming comes before the name is compared: " taken " becomes "taken" and collides with the
    // stored row.
    QTest::newRow("name taken after trimming") << " taken " << 1 << qint64(0) << "WorkflowStore::save 失败 ·";
    QTest::newRow("id without a row") << "ghost" << 1 << qint64(-2) << "WorkflowStore::save 失败 ·";
}

void TestWorkflowStore::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(int, steps);
    QFETCH(qint64, id);
    QFETCH(QString, warning);
    clearWorkflows();
    QVERIFY(storeWorkflow(QStringLiteral("taken"), {step(QStringLiteral("click"))}) > 0);
    // A snapshot of id, name and update time of the rows; comparing it again at the end shows that
    // a refused save added, renamed or touched nothing.
    const QString before = sqlite(QStringLiteral("SELECT group_concat(id || name || updated_at) FROM workflows;"));
    QSignalSpy changed(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged);
    WorkflowRecord r;
    r.name = name;
    for (int i = 0; i < steps; ++i)
        r.steps.append(step(QStringLiteral("click")));
    // The marker -2 becomes 987654, an id no row has; the other data rows use -1 and so try to
    // insert.
    r.id = id == -2 ? 987654 : -1;
    const qint64 idBefore = r.id;
    // Cleared after storeWorkflow() so that just the messages of the refused save are counted.
    g_messages.clear();
    QVERIFY(!WorkflowStore::instance().save(r));
    QCOMPARE(r.id, idBefore);
    // A refused save must leave the caller's record as it was, with its id unchanged and no time
    // stamped.
    QVERIFY(!r.updatedAt.isValid());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(countMessages(warning), 1);
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(id || name || updated_at) FROM workflows;")), before);
}

void TestWorkflowStore::updateKeepsCountsAndMovesToFront()
{
    clearWorkflows();
    const qint64 a = storeWorkflow(QStringLiteral("a"), {step(QStringLiteral("click"))});
    const qint64 b = storeWorkflow(QStringLiteral("b"), {step(QStringLiteral("click"))});
    // a is the older one; b has run twice.
    sqlite(QStringLiteral("UPDATE workflows SET updated_at = '2020-01-01T00:00:00', created_at = "
                          "'2020-01-01T00:00:00' WHERE id = %1; UPDATE workflows SET updated_at = "
                          "'2021-01-01T00:00:00' WHERE id = %2;")
               .arg(a)
               .arg(b));
    QCOMPARE(WorkflowStore::instance().list(0).first().id, b);
    QVERIFY(WorkflowStore::instance().noteRun(a));
    const QString lastRun = sqlite(QStringLiteral("SELECT last_run_at FROM workflows WHERE id = %1;").arg(a));
    // The record is loaded after noteRun() and then edited, so the save is an update of an
    // existing id.
    std::optional<WorkflowRecord> rec = WorkflowStore::instance().find(a);
    QVERIFY(rec);
    rec->name = QStringLiteral("a2");
    rec->description = QStringLiteral("now described");
    rec->hotkey = QStringLiteral("Ctrl+Shift+1");
    QSignalSpy changed(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged);
    QVERIFY(WorkflowStore::instance().save(*rec));
    QCOMPARE(changed.count(), 1);
    // The new name and hotkey are stored, while created_at, the run count of 1 and last_run_at
    // from noteRun() stay as they were.
    QCOMPARE(sqlite(QStringLiteral("SELECT name || '|' || created_at || '|' || run_count || '|' || last_run_at || '|' "
                                   "|| hotkey FROM workflows WHERE id = %1;")
                        .arg(a)),
             QStringLiteral("a2|2020-01-01T00:00:00|1|%1|Ctrl+Shift+1").arg(lastRun));
    QCOMPARE(WorkflowStore::instance().list(0).first().id, a);
}

void TestWorkflowStore::noteRunAndRemove()
{
    clearWorkflows();
    const qint64 a = storeWorkflow(QStringLiteral("a"), {step(QStringLiteral("click"))});
    // An old update time makes it visible if noteRun() changes updated_at; a fresh one could match
    // by chance within the same second.
    sqlite(QStringLiteral("UPDATE workflows SET updated_at = '2020-01-01T00:00:00' WHERE id = %1;").arg(a));
    QSignalSpy changed(&WorkflowStore::instance(), &WorkflowStore::workflowsChanged);
    QVERIFY(WorkflowStore::instance().noteRun(a));
    QVERIFY(WorkflowStore::instance().noteRun(a));
    // After clearWorkflows() the table holds a alone, so a + 100 names no row; it and 0 must both
    // return false.
    QVERIFY(!WorkflowStore::instance().noteRun(a + 100));
    QVERIFY(!WorkflowStore::instance().noteRun(0));
    const std::optional<WorkflowRecord> rec = WorkflowStore::instance().find(a);
    QVERIFY(rec);
    QCOMPARE(rec->runCount, 2);
    QVERIFY(rec->lastRunAt.isValid());
    // Running a workflow raises its count and sets its last run time, but does not move
    // updated_at, so it does not change the list order, and no workflowsChanged is sent.
    QCOMPARE(rec->updatedAt, QDateTime::fromString("2020-01-01T00:00:00", Qt::ISODate));
    QCOMPARE(changed.count(), 0);

    QVERIFY(!WorkflowStore::instance().remove(a + 100));
    QVERIFY(!WorkflowStore::instance().remove(-1));
    QCOMPARE(changed.count(), 0);
    QVERIFY(WorkflowStore::instance().remove(a));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!WorkflowStore::instance().find(a));
    QCOMPARE(WorkflowStore::instance().count(), 0);
}

void TestWorkflowStore::listLimits_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"f6", "f5", "f4", "f3", "f2", "f1"};
    // Zero and negative limits both mean no limit, and a limit above the row count returns what
    // there is.
    QTest::newRow("0 lists all") << 0 << all;
    QTest::newRow("-1 lists all") << -1 << all;
    QTest::newRow("2 lists the newest two") << 2 << QStringList{"f6", "f5"};
    QTest::newRow("500 lists all") << 500 << all;
}

void TestWorkflowStore::listLimits()
{
    QFETCH(int, limit);
    QFETCH(QStringList, names);
    clearWorkflows();
    for (int i = 1; i <= 6; ++i) {
        const qint64 id = storeWorkflow(QStringLiteral("f%1").arg(i), {step(QStringLiteral("click"))});
        // Row i is dated 2020-01-0i, so f6 is the newest and f1 the oldest. The pattern works for
        // a single digit only: i = 10 would give the invalid day 010.
        sqlite(QStringLiteral("UPDATE workflows SET updated_at = '2020-01-0%1T00:00:00' WHERE id = %2;").arg(i).arg(id));
    }
    QStringList got;
    for (const WorkflowRecord& r : WorkflowStore::instance().list(limit))
        got << r.name;
    QCOMPARE(got, names);
}

void TestWorkflowStore::findByName()
{
    clearWorkflows();
    const qint64 id = storeWorkflow(QStringLiteral("Save file"), {step(QStringLiteral("click"))});
    // value_or() supplies an empty record when nothing is found, so a miss fails the comparison
    // instead of reading an empty optional.
    QCOMPARE(WorkflowStore::instance().findByName(QStringLiteral("  Save file ")).value_or(WorkflowRecord()).id, id);
    QVERIFY(!WorkflowStore::instance().findByName(QStringLiteral("save file")));  // case counts
    // Names that differ only in case are distinct, so both rows can exist side by side.
    QVERIFY(storeWorkflow(QStringLiteral("save file"), {step(QStringLiteral("click"))}) > 0);
    QVERIFY(!WorkflowStore::instance().findByName(QStringLiteral("   ")));
    QVERIFY(!WorkflowStore::instance().findByName(QString()));
}

void TestWorkflowStore::unreadableSteps_data()
{
    QTest::addColumn<QString>("stepsJson");
    // This row is valid JSON but not an array, the next one does not parse at all; both must end
    // the same way, as a listed workflow without steps.
    QTest::newRow("an object") << R"({"tool":"click"})";
    QTest::newRow("broken JSON") << R"([{"tool":)";
}

void TestWorkflowStore::unreadableSteps()
{
    QFETCH(QString, stepsJson);
    clearWorkflows();
    QString quoted = stepsJson;
    // Doubling single quotes keeps the text inside its SQL literal if a data row ever contains
    // one.
    quoted.replace('\'', QStringLiteral("''"));
    // Inserted directly, since save() builds steps_json itself. The hotkey column is left out and
    // so depends on its default.
    sqlite(QStringLiteral("INSERT INTO workflows (name, steps_json, created_at, updated_at) VALUES ('bad', '%1', "
                          "'x', 'y');")
               .arg(quoted));
    g_messages.clear();
    const QList<WorkflowRecord> listed = WorkflowStore::instance().list(0);
    QCOMPARE(listed.size(), 1);
    QVERIFY(listed[0].steps.isEmpty());
    QVERIFY(!listed[0].createdAt.isValid());  // text that does not parse gives no time
    // The result is ignored; the call is made for the warning it logs when it reads the row.
    WorkflowStore::instance().findByName(QStringLiteral("bad"));
    int warnings = 0;
    for (const QString& m : g_messages)
        warnings += m.contains(QStringLiteral("steps_json 解析失败")) ? 1 : 0;
    // One warning for list() and one for findByName(): the damaged text is reported on each read.
    QCOMPARE(warnings, 2);
}

TESSARY_TEST_MAIN(TestWorkflowStore)
#include "tst_workflowstore.moc"
