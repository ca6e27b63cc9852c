// The workflows page over a temporary history.db (checked with sqlite3) and a
// dispatcher with fake tools; file dialogs and message boxes answered through
// the page's seam. Qt's Chinese translation is loaded, as in the default
// interface language, so key names are translated in native text.

#include "platform/hotkeytable.h"
#include "tests/support/testenv.h"
#include "tests/workflow/workflowtest.h"
#include "workflow/workflowpanel.h"
#include "workflow/workflowplayer.h"
#include "workflow/workflowrecorder.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace tessary;
using namespace tessary::wftest;

namespace {

// One dialog the page asked for. The message seam passes its own kind through; the confirm seam
// stores 2 and the save seam 3, so a test can tell a question from a file proposal.
struct Box {
    int kind = 0;
    QString title;
    QString text;
    bool rich = false;
};

// The steps go in as given, valid or not, so a test can build a file with any step list. Tests
// that need a wrong kind overwrite that key in the returned object.
QJsonObject fileObject(const QString& name, const QJsonArray& steps)
{
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("tessary.workflow")},
                       {QStringLiteral("version"), 1},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("steps"), steps}};
}

// The default click step has coordinates and counts as a mouse step, so an accepted file built
// from it yields one entry in the check's mouse list.
QJsonArray oneStep(const QString& tool = QStringLiteral("click"))
{
    return QJsonArray{QJsonObject{{QStringLiteral("tool"), tool},
                                  {QStringLiteral("args"), QJsonObject{{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}}}}};
}

QByteArray bytesOf(const QJsonObject& o) { return QJsonDocument(o).toJson(); }

// The toasts on screen; the page's outcome toasts land here.
QLineEdit* nameField(QWidget& page) { return page.findChild<QLineEdit*>(QStringLiteral("WfName")); }

}  // namespace

// Each test builds its own page on the stack, while store, dispatcher, player and recorder are
// shared by the whole run. Tests set the dialog answers first, drive the page through its widgets
// or slots, and then compare three views: the widgets, the store or raw table, and the boxes
// recorded in m_boxes.
class TestWorkflowPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once, but init and cleanup around every test function and around every row
    // of a data-driven one. A failed check in here keeps the tests from running.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row, so the two names must stay in step.
    void targetText_data();
    void targetText();
    void exportFileName_data();
    void exportFileName();
    void checkFile_data();
    void checkFile();
    void importNamesWhatStepsDo();
    void importNamesProgramsAndCaptures();
    void saveClearsTheStatusHint();

    void listSearchAndEmptyHints();
    void moveDeleteAndSave();
    void saveRefusals();
    void editsSurviveUnchangedReload();
    void editsDroppedWhenRowChanges();
    void switchingRowAsksFirst();
    void hotkeyPortableAndOneCombination();
    void hotkeyList();
    void importThreeTimesAndCancel();
    void importShowsTheNewWorkflow();
    void hostileImportChangesNothing_data();
    void hostileImportChangesNothing();
    void exportWritesFile();
    void exportFailures_data();
    void exportFailures();
    void recordCardStates();
    void busyShowsStop();

private:
    // A file of the test's folder with these bytes; its path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // All tests share one folder, so a name used twice is overwritten; Truncate keeps no tail
        // of a longer earlier file. The QFile closes when the function returns, so the bytes are
        // on disk before a page reads them. QVERIFY cannot be used here, as it returns without a
        // value, hence qFatal.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Not a digest but the row count followed by the joined contents of the rows. Equal text
    // before and after an action means that id, name, steps and hotkey of the rows stayed the
    // same.
    QString tableHash() { return sqlite(QStringLiteral("SELECT count(*), group_concat(id||name||steps_json||hotkey) FROM workflows;")); }
    // In the order shown, so last() is the newest box and the size counts how often the user was
    // interrupted.
    QList<Box> m_boxes;
    // Read when the page asks, not when the seam is set up, so a test can refuse first and agree
    // later on the same page.
    bool m_confirmAnswer = true;
    QString m_saveAnswer;
    QString m_openAnswer;
    // The import check looks tools up in the dispatcher by name, so a name that is not added here,
    // such as rm_rf, is refused as unknown.
    FakeTools m_fakes;
    // installTranslator does not take ownership, so the translator has to live as long as the
    // tests that rely on translated key names.
    QTranslator m_qtZh;
    // Removed with its contents when the test object goes. Until then files of earlier tests and
    // rows stay in it, and the folder must remain writable for the removal to work.
    QTemporaryDir m_dir;
};

void TestWorkflowPanel::initTestCase()
{
    keepCatching();
    QVERIFY(openStores());
    // Every tool named by a stored or imported step in these tests needs a fake here. A new test
    // with another tool must add it, or its import ends in the refusal for unknown tools.
    for (const char* name : {"click", "click_element_by_id", "type_text", "launch_app", "clipboard_set",
                             "delete_shot", "scroll", "step_a", "background_launch", "copy_shot_to_clipboard",
                             "click_text", "press_key"})
        m_fakes.add(QString::fromLatin1(name));
    // Needs Qt's own translation files on the machine. Without them key names would be the same in
    // native and portable text, and the hotkey test could not tell the two apart.
    QVERIFY(m_qtZh.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&m_qtZh);
    // The test is only worth something if native key names really differ here.
    const QKeySequence space = QKeySequence::fromString(QStringLiteral("Ctrl+Alt+Space"), QKeySequence::PortableText);
    QVERIFY(space.toString(QKeySequence::NativeText) != space.toString(QKeySequence::PortableText));
    QVERIFY(m_dir.isValid());

    // The seam is set without a page, so this one setup serves the pages of all tests. The lambdas
    // capture this and read the answers at each call; no real dialog opens that would block the
    // run.
    WorkflowPanel::Dialogs d;
    d.message = [this](QWidget*, int kind, const QString& title, const QString& text, bool rich) {
        m_boxes.append({kind, title, text, rich});
    };
    // The question is recorded before the answer is given, so a refused one can be inspected too.
    d.confirm = [this](QWidget*, const QString& title, const QString& text, const QString&, const QString&) {
        m_boxes.append({2, title, text, false});
        return m_confirmAnswer;
    };
    // The proposed file name lands in the box's text, which is how the export test sees what the
    // page suggested.
    d.saveFile = [this](QWidget*, const QString&, const QString& proposal, const QString&) {
        m_boxes.append({3, QStringLiteral("save"), proposal, false});
        return m_saveAnswer;
    };
    // Leaves no box, so a test may count boxes after an import without allowing for the file
    // dialog.
    d.openFile = [this](QWidget*, const QString&, const QString&) { return m_openAnswer; };
    WorkflowPanel::setDialogs(d);
}

void TestWorkflowPanel::init()
{
    // Rows of a data-driven test start from an empty table too, so names such as "X" or "Fails"
    // can be stored again without a clash.
    clearWorkflows();
    m_boxes.clear();
    // Agreeing is the default, so only tests about a refusal have to set an answer.
    m_confirmAnswer = true;
    m_saveAnswer.clear();
    m_openAnswer.clear();
}

void TestWorkflowPanel::cleanup()
{
    // Player and recorder outlive the page. Qt Test calls this even after a failed check, so a
    // playback with a 60 second wait or an open recording cannot leak into the next test.
    WorkflowPlayer::instance().stop();
    WorkflowRecorder::instance().cancel();
}

void TestWorkflowPanel::targetText_data()
{
    // The rows fix the order in which a step's arguments are tried for the text in the target
    // column, and what is shown when none of them fits.
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("target");
    // Twenty characters over the limit of 40, so the expected text is the first 40 with no
    // ellipsis added.
    const QString sixty(60, QLatin1Char('a'));
    const QString longName(90, QLatin1Char('n'));
    QTest::newRow("long text cut at 40") << QJsonObject{{"text", sixty}} << QString(40, QLatin1Char('a'));
    QTest::newRow("coordinates") << QJsonObject{{"x", 120}, {"y", 45}} << QStringLiteral("(120, 45)");
    // 1e300 is a valid JSON number but has no 64-bit integer value; it must become 0, neither
    // clamped nor converted with an undefined result.
    QTest::newRow("coordinate beyond 64 bits reads 0")
        << QJsonObject{{"x", 1e300}, {"y", -1e300}} << QStringLiteral("(0, 0)");
    // 1.5 is not cut down to 1, and the string "7" is not parsed as a number: only whole JSON
    // numbers count as coordinates.
    QTest::newRow("fractional coordinate reads 0") << QJsonObject{{"x", 1.5}, {"y", "7"}} << QStringLiteral("(0, 0)");
    // Checks two rules at once: the element name wins over text, and the cut at 40 does not apply
    // to its 90 characters.
    QTest::newRow("element name in full") << QJsonObject{{"_elementName", longName}, {"text", "t"}} << longName;
    QTest::newRow("order of keys") << QJsonObject{{"path", "/p"}, {"key", "k"}} << QStringLiteral("k");
    // A value of the wrong type does not end the search; the number under text is passed over and
    // id is used.
    QTest::newRow("non-string skipped") << QJsonObject{{"text", 5}, {"id", "e1"}} << QStringLiteral("e1");
    // A point needs both coordinates, so x alone gives an empty target.
    QTest::newRow("only x") << QJsonObject{{"x", 3}} << QString();
}

void TestWorkflowPanel::targetText()
{
    QFETCH(QJsonObject, args);
    QFETCH(QString, target);
    QCOMPARE(workflowpage::targetText(args), target);
}

void TestWorkflowPanel::exportFileName_data()
{
    // The stored name is cut down to one harmless path component and then gets the ending, so a
    // name can neither leave the chosen folder nor make a hidden file.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Daily report" << "Daily report.workflow.json";
    QTest::newRow("separators") << "a/b\\c" << "abc.workflow.json";
    // The slash stands between two pairs of dots. Taking only the leading dots would leave
    // "/..secret", so dots have to go once the separators are gone: "....secret" becomes "secret".
    QTest::newRow("leading dots") << "../..secret" << "secret.workflow.json";
    QTest::newRow("control chars") << QStringLiteral("x\ny\tz") << "xyz.workflow.json";
    // Nothing remains of this name, so the fallback "workflow" takes its place, and the usual
    // ending makes it "workflow.workflow.json".
    QTest::newRow("nothing left") << "/.." << "workflow.workflow.json";
}

void TestWorkflowPanel::exportFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(workflowpage::exportFileName(name), file);
}

void TestWorkflowPanel::checkFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");  // start of the refusal, empty when accepted
    // The kind is compared exactly: a trailing blank or another letter case is enough for a
    // refusal, with no trimming or folding.
    QJsonObject kindSpace = fileObject("X", oneStep());
    kindSpace["kind"] = "tessary.workflow ";
    QJsonObject kindCase = fileObject("X", oneStep());
    kindCase["kind"] = "Tessary.Workflow";
    QTest::newRow("valid") << bytesOf(fileObject("X", oneStep())) << QString();
    QTest::newRow("kind with space") << bytesOf(kindSpace) << QStringLiteral("这个文件不是 Tessary 操作流。");
    QTest::newRow("kind in other case") << bytesOf(kindCase) << QStringLiteral("这个文件不是 Tessary 操作流。");
    QTest::newRow("array at top") << QByteArray("[1,2]") << QStringLiteral("这不是合法的 JSON");
    QTest::newRow("broken json") << QByteArray("{\"kind\":") << QStringLiteral("这不是合法的 JSON");
    // One byte over the limit. The blanks would not parse as JSON either, so getting the size
    // message shows that the size is checked before the parser sees the bytes.
    QTest::newRow("too big") << QByteArray(workflowpage::kMaxImportBytes + 1, ' ') << QStringLiteral("文件超过 4 MiB");
    // Steps are counted from 1 in messages, as the user sees them in the table.
    QTest::newRow("unknown tool") << bytesOf(fileObject("X", oneStep("rm_rf"))) << QStringLiteral("第 1 步的工具「rm_rf」");
    QTest::newRow("no tool") << bytesOf(fileObject("X", QJsonArray{QJsonObject{}})) << QStringLiteral("第 1 步没有工具名");
    QTest::newRow("line break in name") << bytesOf(fileObject("a\nb", oneStep())) << QStringLiteral("流程名含有");
    QTest::newRow("name too long") << bytesOf(fileObject(QString(201, 'n'), oneStep())) << QStringLiteral("流程名含有");
    // A name of blanks only is refused with the same words as a file without steps, not with the
    // message about unusable characters.
    QTest::newRow("blank name") << bytesOf(fileObject("  ", oneStep())) << QStringLiteral("文件里没有可用的步骤。");
    QTest::newRow("no steps") << bytesOf(fileObject("X", {})) << QStringLiteral("文件里没有可用的步骤。");
    // Entries that are not objects do not count as steps. Nothing is left of this list, so it ends
    // like an empty one, not with the message about a missing tool name.
    QTest::newRow("steps not objects") << bytesOf(fileObject("X", QJsonArray{1, "click"})) << QStringLiteral("文件里没有可用的步骤。");
}

void TestWorkflowPanel::checkFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // The check gets its knowledge of tools as a function, so it needs neither a page nor the
    // store to run.
    const auto known = [](const QString& t) { return McpToolDispatcher::instance().hasTool(t); };
    const workflowpage::ImportCheck check = workflowpage::checkWorkflowFile(bytes, known);
    QCOMPARE(check.ok, error.isEmpty());
    // Any text starts with an empty string, so for accepted rows the comparison above is the one
    // that counts. For refusals only the opening words are fixed, and the full message is printed
    // on a mismatch.
    QVERIFY2(check.error.startsWith(error), qPrintable(check.error));
    if (check.ok) {
        // The check stores nothing, so its record has no row yet; -1 is also what the page returns
        // when no workflow is selected.
        QCOMPARE(check.record.id, qint64(-1));
        QCOMPARE(check.mouse.size(), 1);
    }
}

// The confirmation names every step that launches, writes the clipboard,
// deletes shots or drives the mouse, and nothing else.
void TestWorkflowPanel::importNamesWhatStepsDo()
{
    // Steps of different groups are mixed on purpose. The expected lists keep each step's position
    // in the file, so launch_app and background_launch share a list as numbers 1 and 3.
    const QJsonArray steps{
        QJsonObject{{"tool", "launch_app"}, {"args", QJsonObject{{"target", "/usr/bin/gedit"}, {"args", QJsonArray{"a b", "c"}}}}},
        QJsonObject{{"tool", "type_text"}, {"args", QJsonObject{{"text", "hello\nworld"}}}},
        QJsonObject{{"tool", "background_launch"}, {"args", QJsonObject{{"path", "/opt/x"}}}},
        QJsonObject{{"tool", "clipboard_set"}, {"args", QJsonObject{{"text", "secret"}}}},
        QJsonObject{{"tool", "copy_shot_to_clipboard"}, {"args", QJsonObject{{"id", 4}}}},
        QJsonObject{{"tool", "delete_shot"}, {"args", QJsonObject{{"id", 2}}}},
        QJsonObject{{"tool", "click_text"}, {"args", QJsonObject{{"text", "OK"}}}},
        QJsonObject{{"tool", "scroll"}, {"args", QJsonObject{{"x", 5}, {"y", 6}, {"dy", -3}}}},
        QJsonObject{{"tool", "press_key"}, {"args", QJsonObject{{"key", "v"}, {"modifiers", QJsonArray{"ctrl", "shift"}}}}},
        QJsonObject{{"tool", "step_a"}},
    };
    const auto known = [](const QString& t) { return McpToolDispatcher::instance().hasTool(t); };
    const workflowpage::ImportCheck check = workflowpage::checkWorkflowFile(bytesOf(fileObject("X", steps)), known);
    QVERIFY(check.ok);
    // The mark is set by the check itself, so whoever stores this record stores it as imported.
    QVERIFY(check.record.imported);
    // Arguments follow the program one by one. "a b" is quoted because its blank would otherwise
    // read as two arguments, while c stays bare.
    QCOMPARE(check.launches, (QStringList{"1. launch_app · /usr/bin/gedit \"a b\" c", "3. background_launch · /opt/x"}));
    // Typed text is quoted and its line break written as backslash n, so a step stays on one line
    // of the confirmation and cannot imitate further entries.
    QCOMPARE(check.typing, (QStringList{"2. type_text · \"hello\\nworld\""}));
    QCOMPARE(check.clipboard, (QStringList{"4. clipboard_set · \"secret\"", "5. copy_shot_to_clipboard · 截图 4"}));
    QCOMPARE(check.deletes, (QStringList{"6. delete_shot · 截图 2"}));
    // A click on text is described by that text, a scroll by its point; the scroll distance is not
    // listed.
    QCOMPARE(check.mouse, (QStringList{"7. click_text · OK", "8. scroll · (5, 6)"}));
    // Modifiers come first in the order of the file and the key last, joined with plus signs.
    QCOMPARE(check.keys, (QStringList{"9. press_key · ctrl+shift+v"}));
    // A tool of no special group is still listed, and without arguments there is no separator
    // after its name.
    QCOMPARE(check.others, (QStringList{"10. step_a"}));
}

// The hostile file of a shared workflow: the confirmation names the program
// it starts with every argument (quoted as a shell would need them, line
// breaks and direction marks written out) and the capture it deletes, and
// says its first run will ask again. Nothing is stored until the user agrees.
void TestWorkflowPanel::importNamesProgramsAndCaptures()
{
    const QJsonArray steps{
        QJsonObject{{"tool", "delete_shot"}, {"args", QJsonObject{{"id", 2}}}},
        QJsonObject{{"tool", "launch_app"},
                    {"args", QJsonObject{{"target", "/bin/sh"},
                                         {"args", QJsonArray{"-c", QStringLiteral("touch /tmp/tessary-pwned\n\u202Eecho")}}}}},
    };
    const QString path =
        writeFile(QStringLiteral("hostile.workflow.json"), bytesOf(fileObject(QStringLiteral("Hostile"), steps)));
    WorkflowPanel page;
    // Refuse first, agree later: the same file goes through onImport twice, so the two outcomes
    // differ only in the user's answer.
    m_openAnswer = path;
    m_confirmAnswer = false;
    page.onImport();
    QCOMPARE(m_boxes.last().kind, 2);
    const QString text = m_boxes.last().text;
    // The shell's argument holds blanks, a line break and U+202E, which turns the reading
    // direction of what follows. All of it must appear in one quoted, escaped piece, or the box
    // could show a command other than the one in the file.
    QVERIFY2(text.contains(QStringLiteral("2. launch_app · /bin/sh -c \"touch /tmp/tessary-pwned\\n\\u{202e}echo\"")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("1. delete_shot · 截图 2")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("第一次运行前，会再问你一次")));
    // Asking must come before storing; a row written first and removed on refusal would already
    // have been announced to other listeners.
    QCOMPARE(WorkflowStore::instance().count(), 0);
    m_confirmAnswer = true;
    page.onImport();
    // The imported mark has to survive the way through the store, not just sit in the check's
    // result.
    QVERIFY(WorkflowStore::instance().findByName(QStringLiteral("Hostile"))->imported);
    // Into a page that showed no workflow: nothing was edited, so nothing is
    // said to be dropped.
    QCOMPARE(page.workingCopy().name, QStringLiteral("Hostile"));
    const QString status = page.findChild<QLabel*>(QStringLiteral("WfStatus"))->text();
    QVERIFY2(!status.contains(QStringLiteral("丢弃")), qPrintable(status));
}

void TestWorkflowPanel::listSearchAndEmptyHints()
{
    WorkflowPanel page;
    // Widgets are found by object name, so renaming one in the page breaks these lookups:
    // findChild returns null and the next use crashes. The pointers are kept across reloads, which
    // means the page must refill its widgets rather than replace them.
    auto* list = page.findChild<QListWidget*>(QStringLiteral("WfList"));
    auto* hint = page.findChild<QLabel*>(QStringLiteral("WfEmptyHint"));
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("WfSearch"));
    // isVisible is false for a child as long as its window was never shown, so the checks on list
    // and hint need a shown page.
    page.show();
    QVERIFY(hint->isVisible() && !list->isVisible());
    QVERIFY(hint->text().startsWith(QStringLiteral("还没有操作流。")));
    QCOMPARE(page.currentId(), qint64(-1));

    // Stored while the page is open and with no call to reload: the list has to follow the store's
    // announcements by itself.
    const qint64 a = storeWorkflow(QStringLiteral("Open mail"), {step(QStringLiteral("click_element_by_id"))});
    const qint64 b = storeWorkflow(QStringLiteral("Typing"), {step(QStringLiteral("type_text"))});
    QCOMPARE(list->count(), 2);
    // The newest workflow comes first. An item's text has two lines, the name and then the number
    // of steps and of runs.
    QCOMPARE(list->item(0)->text(), QStringLiteral("Typing\n1 步 · 跑过 0 次"));
    page.selectWorkflow(a);
    QCOMPARE(page.currentId(), a);

    // No name contains "click"; the match comes from the tool click_element_by_id in the first
    // workflow. So the search covers tools as well as names and ignores case.
    search->setText(QStringLiteral("CLICK"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(page.currentId(), a);
    // Only "Typing" is left, so the selection moves off the filtered workflow to the one still
    // listed.
    search->setText(QStringLiteral("typ"));
    QCOMPARE(page.currentId(), b);
    search->setText(QStringLiteral("nothing"));
    QVERIFY(hint->isVisible());
    QVERIFY(hint->text().startsWith(QStringLiteral("没有匹配「nothing」的操作流。")));
    // Without a match nothing may stay selected, or later edits would go to a workflow the list
    // does not show.
    QCOMPARE(page.currentId(), qint64(-1));
    QVERIFY(!nameField(page)->isEnabled());
}

void TestWorkflowPanel::moveDeleteAndSave()
{
    // The text arguments serve as labels: they appear in the target column, so a row can be
    // recognized after it moved.
    const qint64 id = storeWorkflow(QStringLiteral("Steps"), {step(QStringLiteral("click"), {{"text", "one"}}),
                                                               step(QStringLiteral("type_text"), {{"text", "two"}}),
                                                               step(QStringLiteral("scroll"), {{"text", "three"}})});
    WorkflowPanel page;
    page.selectWorkflow(id);
    auto* table = page.findChild<QTableWidget*>(QStringLiteral("WfStepTable"));
    auto* status = page.findChild<QLabel*>(QStringLiteral("WfStatus"));
    QCOMPARE(table->rowCount(), 3);
    table->selectRow(0);
    page.onMoveStep(-1);  // first row up: nothing
    QVERIFY(status->text().isEmpty());
    // Swaps the first two rows, giving type_text, click, scroll. The selection moves along to row
    // 1, so a repeated press goes on moving the same step.
    page.onMoveStep(1);
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("one"));
    QCOMPARE(table->currentRow(), 1);
    QVERIFY(status->text().startsWith(QStringLiteral("已调整顺序")));
    // Deletes scroll in the last row. The selection falls back to row 1, now the last, so it never
    // points past the end of the table.
    table->selectRow(2);
    page.onDeleteStep();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->currentRow(), 1);
    // Nothing stored yet.
    QCOMPARE(WorkflowStore::instance().find(id)->steps.size(), 3);

    // The blanks around the name are cut when saving, and the field has to take over the stored
    // form, or it would differ from the row and count as edited again.
    nameField(page)->setText(QStringLiteral("  Renamed  "));
    QVERIFY(page.commitEdits());
    const WorkflowRecord stored = *WorkflowStore::instance().find(id);
    QCOMPARE(stored.name, QStringLiteral("Renamed"));
    // Just saved: nothing was dropped, and the field shows the name as stored.
    QVERIFY2(!status->text().contains(QStringLiteral("丢弃")), qPrintable(status->text()));
    QCOMPARE(nameField(page)->text(), QStringLiteral("Renamed"));
    QCOMPARE(stored.steps.size(), 2);
    QCOMPARE(stored.steps.at(0).tool, QStringLiteral("type_text"));
    QCOMPARE(stored.steps.at(1).tool, QStringLiteral("click"));
    QVERIFY(!page.hasUnsavedEdits());

    // The only step cannot go.
    const qint64 single = storeWorkflow(QStringLiteral("Single"), {step(QStringLiteral("click"))});
    // The save above left no unsaved edits, so this switch needs no question and the next box
    // belongs to the deletion.
    page.selectWorkflow(single);
    table->selectRow(0);
    page.onDeleteStep();
    QCOMPARE(m_boxes.last().title, QStringLiteral("不能删"));
    QCOMPARE(table->rowCount(), 1);
}

// The status line that asked for a save stops asking once saved.
void TestWorkflowPanel::saveClearsTheStatusHint()
{
    const qint64 id = storeWorkflow(QStringLiteral("Two"), {step(QStringLiteral("click")), step(QStringLiteral("scroll"))});
    WorkflowPanel page;
    page.selectWorkflow(id);
    page.findChild<QTableWidget*>(QStringLiteral("WfStepTable"))->selectRow(1);
    page.onMoveStep(-1);
    auto* status = page.findChild<QLabel*>(QStringLiteral("WfStatus"));
    // The hint names the button by its label, so the same words serve below to check that the hint
    // is gone.
    QVERIFY(status->text().contains(QStringLiteral("保存改动")));
    QPushButton* save = nullptr;
    // The button is found by its label. If the label changes, the check after the loop fails
    // instead of the click running into a null pointer.
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("保存改动"))
            save = b;
    QVERIFY(save);
    // Goes through the button and not commitEdits, so its connection is tested as well. click()
    // runs the slots before it returns, so the store can be read at once.
    save->click();
    QCOMPARE(WorkflowStore::instance().find(id)->steps.first().tool, QStringLiteral("scroll"));
    QVERIFY2(!status->text().contains(QStringLiteral("保存改动")), qPrintable(status->text()));
}

void TestWorkflowPanel::saveRefusals()
{
    storeWorkflow(QStringLiteral("Taken"), {step(QStringLiteral("click"))});
    const qint64 id = storeWorkflow(QStringLiteral("Mine"), {step(QStringLiteral("click"))});
    WorkflowPanel page;
    page.selectWorkflow(id);
    auto* name = nameField(page);
    name->setText(QStringLiteral("   "));
    QVERIFY(!page.commitEdits());
    QCOMPARE(m_boxes.last().title, QStringLiteral("名称不能为空"));
    // Trimmed, this name is the one of the other row. The box names the trimmed form, while the
    // field keeps what was typed so that the user can correct it.
    name->setText(QStringLiteral(" Taken "));
    QVERIFY(!page.commitEdits());
    QCOMPARE(m_boxes.last().title, QStringLiteral("保存失败"));
    QVERIFY(m_boxes.last().text.contains(QStringLiteral("「Taken」")));
    QCOMPARE(name->text(), QStringLiteral(" Taken "));
    // A refused save leaves the stored row as it was.
    QCOMPARE(WorkflowStore::instance().find(id)->name, QStringLiteral("Mine"));
}

void TestWorkflowPanel::editsSurviveUnchangedReload()
{
    const qint64 id = storeWorkflow(QStringLiteral("Keep"), {step(QStringLiteral("click")), step(QStringLiteral("scroll"))});
    const qint64 other = storeWorkflow(QStringLiteral("Other"), {step(QStringLiteral("click"))});
    WorkflowPanel page;
    page.selectWorkflow(id);
    auto* table = page.findChild<QTableWidget*>(QStringLiteral("WfStepTable"));
    // Two kinds of edits are pending, a changed step order and a changed name, since a reload
    // could lose either one.
    table->selectRow(0);
    page.onMoveStep(1);
    nameField(page)->setText(QStringLiteral("Keep edited"));
    // Another workflow changes: the store announces it, the page reloads.
    WorkflowRecord o = *WorkflowStore::instance().find(other);
    o.description = QStringLiteral("changed");
    QVERIFY(WorkflowStore::instance().save(o));
    // The announcement concerned the other row, so the page keeps its selection and working copy
    // and does not read the edited row again.
    QCOMPARE(page.currentId(), id);
    QCOMPARE(nameField(page)->text(), QStringLiteral("Keep edited"));
    QCOMPARE(page.workingCopy().steps.at(0).tool, QStringLiteral("scroll"));
    // A search keystroke that still lists it keeps them too.
    page.findChild<QLineEdit*>(QStringLiteral("WfSearch"))->setText(QStringLiteral("kee"));
    QCOMPARE(nameField(page)->text(), QStringLiteral("Keep edited"));
    QVERIFY(page.hasUnsavedEdits());
}

void TestWorkflowPanel::editsDroppedWhenRowChanges()
{
    const qint64 id = storeWorkflow(QStringLiteral("Row"), {step(QStringLiteral("click"))});
    WorkflowPanel page;
    page.selectWorkflow(id);
    nameField(page)->setText(QStringLiteral("Row edited"));
    // Saving within the same second could give the row the time it already had, and the page might
    // then take it for unchanged. The wait makes the second save carry a later time.
    test::waitForNextClockUnit(1000);  // the stored times count seconds
    WorkflowRecord r = *WorkflowStore::instance().find(id);
    r.description = QStringLiteral("changed elsewhere");
    QVERIFY(WorkflowStore::instance().save(r));
    // When the shown row itself changes elsewhere, the stored version wins; keeping the old edits
    // would let the next save overwrite the newer row. The status line tells the user about the
    // loss.
    QCOMPARE(nameField(page)->text(), QStringLiteral("Row"));
    QVERIFY(page.findChild<QLabel*>(QStringLiteral("WfStatus"))->text().startsWith(QStringLiteral("未保存的改动已丢弃")));
}

void TestWorkflowPanel::switchingRowAsksFirst()
{
    const qint64 a = storeWorkflow(QStringLiteral("A"), {step(QStringLiteral("click"))});
    storeWorkflow(QStringLiteral("B"), {step(QStringLiteral("click"))});
    WorkflowPanel page;
    page.selectWorkflow(a);
    auto* list = page.findChild<QListWidget*>(QStringLiteral("WfList"));
    nameField(page)->setText(QStringLiteral("A2"));
    m_confirmAnswer = false;
    // Changing the row from code emits the same signal as a click, so the page asks as it would
    // for the user. On refusal both the edits and the selected workflow stay.
    list->setCurrentRow(0);  // B is the newest, at the top
    QCOMPARE(page.currentId(), a);
    QCOMPARE(nameField(page)->text(), QStringLiteral("A2"));
    QCOMPARE(m_boxes.last().title, QStringLiteral("放弃未保存的改动？"));
    m_confirmAnswer = true;
    // Qt signals only a real change of row. This second call works because the refused switch has
    // put the list back on A; had row 0 stayed current, nothing would happen here.
    list->setCurrentRow(0);
    QVERIFY(page.currentId() != a);
}

void TestWorkflowPanel::hotkeyPortableAndOneCombination()
{
    const qint64 id = storeWorkflow(QStringLiteral("Keys"), {step(QStringLiteral("click"))});
    WorkflowPanel page;
    page.selectWorkflow(id);
    auto* edit = page.findChild<QKeySequenceEdit*>();
    // A key sequence may hold several combinations pressed one after the other; this one has two,
    // and the page may keep only the first.
    const QKeySequence two = QKeySequence::fromString(QStringLiteral("Ctrl+Alt+Space, Ctrl+J"), QKeySequence::PortableText);
    edit->setKeySequence(two);
    // Setting the sequence already signals the change, and the page may have shortened the field
    // by then. The explicit signal hands it the two-part value once more, which must be cut as
    // well.
    Q_EMIT edit->keySequenceChanged(two);
    QCOMPARE(edit->keySequence().count(), 1);
    QVERIFY(page.commitEdits());
    // The native text is translated here, so the untranslated "Ctrl+Alt+Space" in the table proves
    // the portable form was stored, which reads the same in any interface language.
    QCOMPARE(sqlite(QStringLiteral("SELECT hotkey FROM workflows WHERE id=%1;").arg(id)), QStringLiteral("Ctrl+Alt+Space"));

    // The registration reads it the same way.
    setWorkflowHotkeySource([] {
        QList<WorkflowHotkeyEntry> out;
        for (const WorkflowRecord& r : WorkflowStore::instance().list(0))
            out.append({r.id, r.name, r.hotkey});
        return out;
    });
    bool seen = false;
    // The table lists other hotkeys too; ids from FirstWorkflow upwards mark those of workflows.
    for (const HotkeySpec& s : allHotkeySpecs(ConfigManager::instance()))
        if (s.id >= hotkeyid::FirstWorkflow && s.keys == edit->keySequence())
            seen = true;
    // Reset before the check, because a failing QVERIFY leaves the function at once and the source
    // would stay installed for the tests that follow.
    setWorkflowHotkeySource({});
    QVERIFY(seen);
    // Shown again after a reload, and cleared to the empty text.
    page.reload();
    // two[0] is the first of the two combinations, Ctrl+Alt+Space, here read back from the stored
    // text.
    QCOMPARE(edit->keySequence(), QKeySequence(two[0]));
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("清除"))
            b->click();
    QVERIFY(page.commitEdits());
    // quote() makes an empty text visible as two quote marks and would print NULL for a null,
    // which plain output could not tell apart.
    QCOMPARE(sqlite(QStringLiteral("SELECT quote(hotkey) FROM workflows WHERE id=%1;").arg(id)), QStringLiteral("''"));
}

void TestWorkflowPanel::hotkeyList()
{
    // The text has three forms, checked in turn on one page: no workflow at all, workflows without
    // a hotkey, and at least one bound.
    WorkflowPanel page;
    page.showHotkeyList();
    QVERIFY(m_boxes.last().text.startsWith(QStringLiteral("还没有操作流")));
    const qint64 id = storeWorkflow(QStringLiteral("Bound"), {step(QStringLiteral("click"))});
    storeWorkflow(QStringLiteral("Free"), {step(QStringLiteral("click"))});
    page.showHotkeyList();
    QVERIFY(m_boxes.last().text.startsWith(QStringLiteral("2 条操作流，都还没绑热键。")));
    WorkflowRecord r = *WorkflowStore::instance().find(id);
    r.hotkey = QStringLiteral("Ctrl+Alt+J");
    QVERIFY(WorkflowStore::instance().save(r));
    page.showHotkeyList();
    const QString text = m_boxes.last().text;
    // Only bound workflows are listed by name, with the heading counting them; the unbound one
    // appears just as a number further down.
    QVERIFY(text.startsWith(QStringLiteral("已绑热键 1 条：\n\nBound  ·  Ctrl+Alt+J")));
    QVERIFY(text.contains(QStringLiteral("另有 1 条未绑")));
    // The two sentences exclude each other: where global hotkeys are not registered, the list has
    // to say so and may not promise that they work everywhere.
    QVERIFY(text.contains(QStringLiteral("不注册全局热键")));
    QVERIFY(!text.contains(QStringLiteral("热键在全局生效")));
}

void TestWorkflowPanel::importThreeTimesAndCancel()
{
    // The added step tests three things: a launch with path in place of target, a delay far too
    // long and a negative retry count.
    QJsonArray steps = oneStep();
    steps.append(QJsonObject{{"tool", "launch_app"}, {"args", QJsonObject{{"path", "/usr/bin/xterm"}}},
                             {"delayMs", 99999999}, {"retry", -5}});
    const QString path = writeFile(QStringLiteral("x.workflow.json"), bytesOf(fileObject(QStringLiteral("X"), steps)));

    WorkflowPanel page;
    m_openAnswer = path;
    m_confirmAnswer = false;
    page.onImport();
    QCOMPARE(m_boxes.last().kind, 2);
    // A launch of a shape the tool does not take is shown as the file has it.
    QVERIFY2(m_boxes.last().text.contains(QStringLiteral("启动程序：\n  2. launch_app · {\"path\":\"/usr/bin/xterm\"}")),
             qPrintable(m_boxes.last().text));
    QCOMPARE(WorkflowStore::instance().count(), 0);

    m_confirmAnswer = true;
    // The same file each time. A taken name is no reason to refuse an import; a number is added
    // instead.
    for (int i = 0; i < 3; ++i)
        page.onImport();
    // The inner query sorts by id so that the names are joined in the order of import.
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(name, '|') FROM (SELECT name FROM workflows ORDER BY id);")),
             QStringLiteral("X|X (2)|X (3)"));
    // Each import moves the page to its new row, so the last one is shown.
    QCOMPARE(page.workingCopy().name, QStringLiteral("X (3)"));
    const WorkflowRecord r = *WorkflowStore::instance().findByName(QStringLiteral("X"));
    // Out-of-range numbers do not make the file invalid; they are pulled to the nearest limit,
    // 99999999 to the maximum delay and -5 to 0.
    QCOMPARE(r.steps.at(1).delayMs, WorkflowStep::kMaxDelayMs);
    QCOMPARE(r.steps.at(1).retry, 0);
}

// The imported workflow is shown with its own values; edits of the one shown
// before are dropped with a word in the status line, and not saved under the
// new row's id by the next run or save.
void TestWorkflowPanel::importShowsTheNewWorkflow()
{
    const qint64 a = storeWorkflow(QStringLiteral("Shown"), {step(QStringLiteral("click"))});
    const QString path =
        writeFile(QStringLiteral("new.workflow.json"), bytesOf(fileObject(QStringLiteral("Imported"), oneStep())));
    m_openAnswer = path;
    const auto status = [](WorkflowPanel& p) { return p.findChild<QLabel*>(QStringLiteral("WfStatus")); };

    WorkflowPanel page;
    page.selectWorkflow(a);
    // Nothing was edited before this import, so the status line must stay empty rather than report
    // dropped changes.
    page.onImport();
    QCOMPARE(page.workingCopy().name, QStringLiteral("Imported"));
    QCOMPARE(nameField(page)->text(), QStringLiteral("Imported"));
    QVERIFY(!page.hasUnsavedEdits());
    QVERIFY(status(page)->text().isEmpty());
    // A save right after the import is the risky moment: with stale fields it would write the old
    // name under the new id, or the new values over the old row. The old row is checked next.
    QVERIFY(page.commitEdits());
    QCOMPARE(WorkflowStore::instance().find(a)->name, QStringLiteral("Shown"));

    page.selectWorkflow(a);
    nameField(page)->setText(QStringLiteral("Shown, edited"));
    page.onImport();
    // The name "Imported" is taken by the first import, hence the number.
    QCOMPARE(nameField(page)->text(), QStringLiteral("Imported (2)"));
    // The message uses the stored name "Shown", not the edited one that was just dropped.
    QVERIFY(status(page)->text().contains(QStringLiteral("「Shown」未保存的改动已丢弃")));
    QCOMPARE(WorkflowStore::instance().find(a)->name, QStringLiteral("Shown"));
}

void TestWorkflowPanel::hostileImportChangesNothing_data()
{
    // The refusals of checkFile once more, now through the page, to show that none of them reaches
    // the store.
    QTest::addColumn<QByteArray>("bytes");
    QJsonObject kindSpace = fileObject("X", oneStep());
    kindSpace["kind"] = "tessary.workflow ";
    QTest::newRow("kind with space") << bytesOf(kindSpace);
    // The object inside has the right kind, but the top level must be an object itself; the array
    // is not unpacked.
    QTest::newRow("array") << QByteArray("[{\"kind\":\"tessary.workflow\"}]");
    QTest::newRow("10 MiB") << QByteArray(10 * 1024 * 1024, '{');
    QTest::newRow("unknown tool") << bytesOf(fileObject("X", oneStep("format_disk")));
    QTest::newRow("name with line break") << bytesOf(fileObject("X\nY", oneStep()));
}

void TestWorkflowPanel::hostileImportChangesNothing()
{
    QFETCH(QByteArray, bytes);
    // With a row in the table the comparison also notices a change to existing workflows, not just
    // an added one.
    storeWorkflow(QStringLiteral("Existing"), {step(QStringLiteral("click"))});
    const QString before = tableHash();
    const QString path = writeFile(QStringLiteral("hostile.json"), bytes);
    WorkflowPanel page;
    m_openAnswer = path;
    page.onImport();
    // One box means the file was refused before any question was asked: a confirmation would have
    // been recorded as well.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.last().title, QStringLiteral("导入失败"));
    QCOMPARE(tableHash(), before);
}

void TestWorkflowPanel::exportWritesFile()
{
    // A name with dots and slashes, so the proposal has to be the cleaned "Output" while the toast
    // still shows the name as stored.
    const qint64 id = storeWorkflow(QStringLiteral("../Out/put"), {step(QStringLiteral("click")), step(QStringLiteral("scroll"))});
    WorkflowRecord r = *WorkflowStore::instance().find(id);
    // Set only so that its absence in the file means something: a hotkey belongs to this
    // computer's setup and is not shared with the workflow.
    r.hotkey = QStringLiteral("Ctrl+Alt+J");
    QVERIFY(WorkflowStore::instance().save(r));
    WorkflowPanel page;
    page.selectWorkflow(id);
    // An unsaved deletion is exported too.
    page.findChild<QTableWidget*>(QStringLiteral("WfStepTable"))->selectRow(1);
    page.onDeleteStep();
    const QString path = m_dir.filePath(QStringLiteral("out.workflow.json"));
    // Differs from the proposed name; the page has to write where the dialog's answer says.
    m_saveAnswer = path;
    page.onExport();
    // The newest box is still the save dialog, so a successful export shows no message box;
    // success is told by the toast.
    QCOMPARE(m_boxes.last().text, QStringLiteral("Output.workflow.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // A line break, four spaces and a quote is how Qt's indented JSON starts a nested key; the
    // compact form has no line breaks.
    QVERIFY(bytes.contains("\n    \""));  // indented
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(o.value("kind").toString(), QStringLiteral("tessary.workflow"));
    QVERIFY(o.contains("version"));
    QVERIFY(!o.contains("hotkey"));
    // Two steps are stored and one was deleted on the page, so a size of 1 shows that the working
    // copy was written.
    QCOMPARE(o.value("steps").toArray().size(), 1);
    QVERIFY(!test::toastTexts().filter(QStringLiteral("已导出「../Out/put」")).isEmpty());
}

void TestWorkflowPanel::exportFailures_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("read-only folder") << QStringLiteral("ro");
    QTest::newRow("missing folder") << QStringLiteral("missing");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
    QTest::newRow("full disk") << QStringLiteral("full");
}

// Each failure shows the box with the reason and no success toast, and an
// existing file is never replaced by a partial one.
void TestWorkflowPanel::exportFailures()
{
    QFETCH(QString, where);
    const qint64 id = storeWorkflow(QStringLiteral("Fails"), {step(QStringLiteral("click"))});
    WorkflowPanel page;
    page.selectWorkflow(id);
    // Each row gets a folder of its own, so changed permissions or a mount in one cannot affect
    // the others.
    const QString folder = m_dir.filePath(QStringLiteral("fail-") + where);
    QString target = folder + QStringLiteral("/old.workflow.json");
    QVERIFY(QDir().mkpath(folder));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    bool mounted = false;
    // The checks and skips below leave the function early, and the mount must be undone on those
    // ways too, or the temporary folder could not be removed. The flag is captured by reference,
    // so its value at the end counts.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            test::runProgram(QStringLiteral("umount"), {folder});
    });
    if (where == QLatin1String("ro")) {
        // Permission bits do not stop root, so the export would succeed and the row would test
        // nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        // Reading and entering the folder stay allowed; only creating or renaming files in it
        // fails.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (where == QLatin1String("full")) {
        // A one-page file system that the old file fills: the new file's
        // bytes only fail when they are flushed.
        QFile::remove(target);
        // The mount is tried only as root, and a failed one skips the row, since some containers
        // forbid mounting even then.
        if (::geteuid() != 0 ||
            test::runProgram(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=4k", "tmpfs", folder}) != 0)
            QSKIP("needs a small tmpfs, which only root can mount");
        mounted = true;
        // The mount hides the folder's former contents, so the old file has to be written again
        // inside the new file system.
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        QFile fill(folder + QStringLiteral("/fill"));
        QVERIFY(fill.open(QIODevice::WriteOnly));
        // Twice the size of the whole file system, so it takes whatever room the old file left.
        // This write is expected to fall short, which is why its result is not checked.
        fill.write(QByteArray(8192, 'f'));
        fill.close();
    } else if (where == QLatin1String("missing")) {
        // Only the target changes; old keeps its path, so the file checked at the end is the same
        // in all rows.
        target = folder + QStringLiteral("/no/such/folder/x.workflow.json");
    } else {
        target = folder;  // the rename over a folder fails at the commit
    }
    // The toast of an earlier successful export may still be up and would look like a success of
    // this one.
    test::hideToasts();
    m_saveAnswer = target;
    page.onExport();
    // Comes before the checks, because a failing one returns at once and a read-only folder could
    // then not be cleaned up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(m_boxes.last().title, QStringLiteral("导出失败"));
    QVERIFY2(m_boxes.last().text.startsWith(QStringLiteral("写不了文件：")), qPrintable(m_boxes.last().text));
    // The text must go on after the fixed opening, so a reason was given, whatever its wording.
    QVERIFY(m_boxes.last().text.size() > QStringLiteral("写不了文件：").size());
    QVERIFY(test::toastTexts().filter(QStringLiteral("已导出")).isEmpty());
    // Writing into a temporary file and renaming it at the end is what keeps this content intact;
    // opening the target directly would have emptied it first.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    old.close();
    // No temporary file is left behind either.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // The fill file belongs to the test itself. Hidden files are listed too, as temporary names
    // may start with a dot.
    left.removeAll(QStringLiteral("fill"));
    QCOMPARE(left, QStringList{QStringLiteral("old.workflow.json")});
}

void TestWorkflowPanel::recordCardStates()
{
    WorkflowPanel page;
    QPushButton* rec = nullptr;
    // Looked up once by its idle label; the pointer stays good while the label changes with the
    // recorder's state.
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("录制新操作流"))
            rec = b;
    QVERIFY(rec && rec->isEnabled());
    rec->click();
    QVERIFY(WorkflowRecorder::instance().isRecording());
    // One button both starts and stops, and its label carries the count of steps recorded so far.
    QCOMPARE(rec->text(), QStringLiteral("停止并保存 · 已记 0 步"));
    // Stopping an empty take: the rich box with bold emphasis.
    rec->click();
    QVERIFY(!WorkflowRecorder::instance().isRecording());
    QCOMPARE(m_boxes.last().title, QStringLiteral("没录到任何步骤"));
    // The text contains tags, so the box must be flagged as rich, or the user would read the
    // markup itself.
    QVERIFY(m_boxes.last().rich);
    QVERIFY(m_boxes.last().text.contains(QStringLiteral("<b>经 MCP 工具调用</b>")));
    QVERIFY(m_boxes.last().text.contains(QStringLiteral("<br>")));

    // A recording started by the AI is not the user's to stop here: the button shows the state but
    // is disabled, and the tooltip points to the MCP page instead of the shortcut.
    WorkflowRecorder::instance().start(QString(), WorkflowRecorder::Initiator::Ai);
    QVERIFY(rec->text().startsWith(QStringLiteral("AI 正在录制 · 已记 0 步")));
    QVERIFY(!rec->isEnabled());
    QVERIFY(!rec->toolTip().contains(QStringLiteral("Ctrl+Alt+Esc")));
    QVERIFY(rec->toolTip().contains(QStringLiteral("MCP 页")));
    // No call goes to the page; it has to learn from the recorder that the recording ended and
    // return to the idle label.
    WorkflowRecorder::instance().cancel();
    QCOMPARE(rec->text(), QStringLiteral("录制新操作流"));
}

void TestWorkflowPanel::busyShowsStop()
{
    allowAutomation();
    WorkflowStep wait = step(QStringLiteral("step_a"));
    // Holds the playback at the second step for a minute. The end is awaited for only 5 seconds
    // below, so it can come from the stop button alone and not from the run finishing.
    wait.delayMs = 60000;
    const qint64 id = storeWorkflow(QStringLiteral("Long"), {step(QStringLiteral("step_a")), wait});
    WorkflowPanel page;
    page.selectWorkflow(id);
    QPushButton* run = nullptr;
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("▶ 运行"))
            run = b;
    QVERIFY(run);
    run->click();
    // The run need not have started when click() returns, so the state is polled while events are
    // handled.
    QTRY_VERIFY(page.isBusy());
    QCOMPARE(run->text(), QStringLiteral("■ 停止回放"));
    QVERIFY(run->isEnabled());
    // Locked during playback, so the user cannot switch to another workflow while one is running.
    QVERIFY(!page.findChild<QListWidget*>(QStringLiteral("WfList"))->isEnabled());
    // The same button now stops. Playback winds down through the event loop, hence the polling
    // again instead of a direct check.
    run->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 5000);
    QCOMPARE(run->text(), QStringLiteral("▶ 运行"));
    // A stopped run must be reported as interrupted, not as completed.
    QVERIFY(page.findChild<QLabel*>(QStringLiteral("WfStatus"))->text().startsWith(QStringLiteral("回放中断")));
}

// The class with Q_OBJECT lives in this source file and not in a header, so the moc output has to
// be included below it for the test slots to be found.
TESSARY_TEST_MAIN(TestWorkflowPanel)
#include "tst_workflowpanel.moc"
