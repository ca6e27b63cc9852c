// The MCP page's cards as a user drives them: the seven client cards over a
// home with fixtures (Zed's settings with comments connected in place), the
// install dialog, the gates and the arming of automation, the self-test card
// against the real tessary-mcp (a check again reads the client files too),
// and the call audit with its filter and CSV export (read back by Python's
// csv module), following new calls, newest first under an arrow down.

#include "mcp/setup/mcppanel.h"
#include "mcpsetuptest.h"
#include "tests/support/testbounds.h"
#include "tests/support/windowwait.h"

#include "core/configmanager.h"
#include "core/darkflag.h"
#include "history/storageservice.h"
#include "platform/automationarmer.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/pill.h"
#include "ui/switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTimer>

using namespace tessary;
using namespace mcpsetuptest;

namespace {

// With TESSARY_MCP_SHOTS set, pictures of the whole page in both themes go there.
void pageShots(const QString& name)
{
    // With the variable unset or empty the helper returns at once, so the tests call it
    // unconditionally and ordinary runs write no pictures.
    const QString dir = QString::fromLocal8Bit(qgetenv("TESSARY_MCP_SHOTS"));
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // The flag is shared by the whole process. It is put back after the second picture so that the
    // rest of the test goes on in the theme it started with.
    const bool was = ui::detail::darkFlag;
    // A page built in each theme (the test has no application object to
    // announce a theme change to a living page).
    for (bool dark : {false, true}) {
        ui::detail::darkFlag = dark;
        McpPanel page;
        // grab() renders the widget at its present size, so the height has to hold the whole page
        // rather than one screenful.
        page.resize(1180, 2300);
        page.show();
        if (!test::waitExposed(&page))
            qWarning("page not exposed; the picture may be blank");
        // Delivers queued events such as layout requests before the grab; without this the picture
        // could catch a half-arranged page.
        QCoreApplication::sendPostedEvents();
        // A name of page-armed gives page-armed-light.png and then page-armed-dark.png in the
        // folder.
        page.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    ui::detail::darkFlag = was;
}

// Runs `action` while `onModal` handles each modal dialog that opens.
void withModal(const std::function<void()>& action, const std::function<void(QDialog*)>& onModal)
{
    // The timer has to run before the action starts: a modal dialog keeps action() inside its own
    // event loop, and the timeouts delivered in that loop are the way onModal gets to the dialog.
    QTimer t;
    t.setInterval(30);
    QObject::connect(&t, &QTimer::timeout, [&] {
        // This runs on every tick, so one dialog may be handed over again until it closes. The
        // handler has to close it, otherwise action() never returns.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            onModal(d);
    });
    t.start();
    action();
    t.stop();
}

// Compares the whole text, hidden buttons included, and gives the first match or null. Some texts
// follow the state, so a caller looks a button up again after its text has changed.
QPushButton* button(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The object name is the prefix plus the client key, so codex finds McpClientCard_codex. An
// unknown key gives null, which the helpers below do not accept.
ui::Card* card(McpPanel& panel, const QString& key)
{
    return panel.findChild<ui::Card*>(QStringLiteral("McpClientCard_") + key);
}

// The automation card has a label named McpState as well, so the search has to start from one card
// and not from the page.
QString stateOf(ui::Card* c)
{
    return c->findChild<QLabel*>(QStringLiteral("McpState"))->text();
}

// Found by object name because its text depends on the state; a stale entry, for one, makes it
// read 更新指向.
QPushButton* primaryOf(ui::Card* c)
{
    return c->findChild<QPushButton*>(QStringLiteral("McpClientPrimary"));
}

// The button exists on a card with nothing to remove too, only disabled, so tests ask isEnabled()
// and not whether it was found.
QPushButton* removeOf(ui::Card* c)
{
    return c->findChild<QPushButton*>(QStringLiteral("McpClientRemove"));
}


}  // namespace

// Qt Test runs the slots in the order declared here, in one process. They share the ConfigManager
// and StorageService singletons, so a test sets the values it relies on and puts back what could
// disturb a later one.
class TestMcpPageCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void clientCardsOverFixtures();
    // Qt Test pairs this with csvFields by the _data suffix and runs csvFields once for each row.
    void csvFields_data();
    void csvFields();
    void armingAndGates();
    void selfTestCard();
    void auditCard();
};

// Runs once before the other slots, so that settings and storage are ready when the first page is
// built.
void TestMcpPageCards::initTestCase()
{
    ConfigManager::instance().load();
    StorageService::instance().initialize();
}

// One scenario in which each step builds on the files the last one left: read the states, look
// into a dialog and cancel it, connect Codex, re-point Cursor, remove it, connect Zed. Reordering
// the steps changes the expected states. The fixtures must be on disk before the panel is built.
void TestMcpPageCards::clientCardsOverFixtures()
{
    // Kept to the end of the test, because the commands written into the client files are compared
    // with program.sidecar further down.
    ProgramFolder program;
    const QString home = QDir::homePath();
    // Claude Code: installed in the default file; instance 1 and 2 folders
    // with a missing and an unreadable file.
    QVERIFY(mcpsetup::installToFile(mcpsetup::claudeCodeConfigPath(), mcpsetup::ClientFormat::JsonMcpServers).ok);
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.claude-instance-1")));
    QVERIFY(writeFile(home + QStringLiteral("/.claude-instance-2/.claude.json"), "{ broken"));
    // Codex: folder present, no entry.
    QVERIFY(writeFile(mcpsetup::codexConfigPath(), "model = \"o3\"\n"));
    // Cursor: an entry naming a program that moved away.
    QVERIFY(writeFile(mcpsetup::cursorConfigPath(),
                      "{\"mcpServers\":{\"tessary\":{\"command\":\"/old/place/tessary-mcp\",\"args\":[]}}}\n"));
    // Zed: its settings with comments, as Zed writes them.
    const QByteArray zed = "// my settings\n{\n  \"theme\": \"One Dark\", // inline\n}\n";
    // The bytes are kept in a variable because the file is compared with them again after steps
    // that concern other clients.
    QVERIFY(writeFile(mcpsetup::zedConfigPath(), zed));
    // OpenCode: a file that is no JSON, which we refuse to rewrite.
    const QByteArray broken = "{ \"mcp\": { broken";
    QVERIFY(writeFile(mcpsetup::openCodeConfigPath(), broken));
    // Cline, Claude Desktop: nothing at all.

    McpPanel panel;
    panel.resize(1100, 900);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    // Checks the seven cards first, naming the key that is missing, since stateOf and its siblings
    // use the card without a null check.
    for (const char* key : {"claude-code", "claude-desktop", "codex", "cursor", "cline", "zed", "opencode"})
        QVERIFY2(card(panel, QString::fromLatin1(key)), key);
    // The default file is connected, and that is enough for this state although instance 1 has no
    // file and instance 2 cannot be parsed.
    QCOMPARE(stateOf(card(panel, QStringLiteral("claude-code"))), QStringLiteral("已接入 · 指向当前程序"));
    QCOMPARE(stateOf(card(panel, QStringLiteral("codex"))), QStringLiteral("未接入"));
    // Codex has a folder but no entry and counts as not connected; Cline has not even a folder and
    // counts as not installed.
    QCOMPARE(stateOf(card(panel, QStringLiteral("cline"))), QStringLiteral("未安装"));
    QVERIFY(!removeOf(card(panel, QStringLiteral("cline")))->isEnabled());
    // The pointer is used again after re-pointing and removing, which relies on the page updating
    // its cards in place and not building new ones.
    ui::Card* cursor = card(panel, QStringLiteral("cursor"));
    QCOMPARE(stateOf(cursor), QStringLiteral("已接入 · 指向旧程序"));
    QCOMPARE(cursor->accent(), ui::Card::Accent::Warning);
    QCOMPARE(primaryOf(cursor)->text(), QStringLiteral("更新指向"));
    ui::Card* zedCard = card(panel, QStringLiteral("zed"));
    QCOMPARE(stateOf(zedCard), QStringLiteral("未接入"));
    // Comments do not make the settings unreadable, so Zed can be connected, while the file
    // OpenCode has stops both of its buttons.
    QVERIFY(primaryOf(zedCard)->isEnabled());
    ui::Card* openCode = card(panel, QStringLiteral("opencode"));
    QCOMPARE(stateOf(openCode), QStringLiteral("配置文件无法解析"));
    QVERIFY(!primaryOf(openCode)->isEnabled());
    QVERIFY(!removeOf(openCode)->isEnabled());
    // The button shows because one entry, Cursor's, is stale; once that is re-pointed it must be
    // hidden again.
    QVERIFY(button(&panel, QStringLiteral("全部更新指向"))->isVisible());
    QVERIFY(panel.findChild<QLabel*>() != nullptr);
    // The two are Claude Code and Cursor: an entry that points to an old program still counts as
    // connected.
    bool clientsBadge = false;
    for (QLabel* l : panel.findChildren<QLabel*>())
        clientsBadge = clientsBadge || l->text() == QStringLiteral("2 / 7 个客户端已接入");
    QVERIFY(clientsBadge);
    // The pictures come from pages of their own, so the panel under test keeps its state.
    pageShots(QStringLiteral("page-fixtures"));

    // Claude Code's dialog: installed unticked, missing ticked, unreadable
    // unticked and disabled; "select all" ticks only the enabled ones.
    QStringList seen;
    // The click returns only when the dialog has closed, so the list is complete by the time it is
    // compared.
    withModal([&] { QTest::mouseClick(primaryOf(card(panel, QStringLiteral("claude-code"))), Qt::LeftButton); },
              [&](QDialog* d) {
                  if (d->objectName() != QLatin1String("McpInstallDialog"))
                      return;
                  const QList<QCheckBox*> boxes = d->findChildren<QCheckBox*>();
                  QCheckBox* all = nullptr;
                  for (QCheckBox* b : boxes) {
                      // Each box is noted as label, ticked, enabled, with 0 or 1 for the flags.
                      // The entry 实例 1:1:1 is the box labelled 实例 1, ticked and enabled.
                      if (b->text() == QStringLiteral("全选"))
                          all = b;
                      else
                          seen << QStringLiteral("%1:%2:%3").arg(b->text()).arg(b->isChecked()).arg(b->isEnabled());
                  }
                  if (all) {
                      // The state of the select-all box is noted before it is ticked, since the
                      // expected list has it unticked at first.
                      seen << QStringLiteral("all:%1").arg(all->isChecked());
                      // The toggled signal is handled within this call, so the loop after it
                      // already sees the new ticks.
                      all->setChecked(true);
                      for (QCheckBox* b : boxes)
                          if (b != all)
                              seen << QStringLiteral("after:%1").arg(b->isChecked());
                  }
                  // Closing ends the dialog's event loop. Left open, the next tick would add the
                  // same entries to the list again.
                  d->reject();
              });
    // Three boxes, the select-all box, then the three boxes again. The last entry is after:0
    // because the disabled box of instance 2 must stay unticked.
    QCOMPARE(seen, QStringList({QStringLiteral("本地生产环境（全局）:0:1"), QStringLiteral("实例 1:1:1"),
                                QStringLiteral("实例 2:0:0"), QStringLiteral("all:0"), QStringLiteral("after:1"),
                                QStringLiteral("after:1"), QStringLiteral("after:0")}));

    // Codex: connect through the dialog; tomllib reads our table.
    withModal([&] { QTest::mouseClick(primaryOf(card(panel, QStringLiteral("codex"))), Qt::LeftButton); },
              [](QDialog* d) {
                  // Nothing is ticked here, so the connect works only because the dialog opens
                  // with the missing target already chosen.
                  if (QPushButton* ok = button(d, QStringLiteral("接入选中")))
                      ok->click();
              });
    // Read straight after the click with no waiting: the card has to be up to date when the dialog
    // is done.
    QCOMPARE(stateOf(card(panel, QStringLiteral("codex"))), QStringLiteral("已接入 · 指向当前程序"));
    const PeerRead toml = pythonToml(mcpsetup::codexConfigPath());
    QVERIFY2(toml.ok, qPrintable(toml.error));
    // The key that was in the file before must survive the install.
    QCOMPARE(toml.doc.toObject().value(QStringLiteral("model")).toString(), QStringLiteral("o3"));
    // A missing table or key yields an empty value at each step of this chain, so it ends as a
    // failed comparison with an empty string and not as a crash.
    QCOMPARE(toml.doc.toObject().value(QStringLiteral("mcp_servers")).toObject().value(QStringLiteral("tessary"))
                 .toObject().value(QStringLiteral("command")).toString(),
             QDir::fromNativeSeparators(program.sidecar));

    // Re-point all: only the stale Cursor entry changes; Zed stays as it was.
    const QByteArray claudeBefore = readFile(mcpsetup::claudeCodeConfigPath());
    // The byte comparisons below cover three kinds of file that must be left alone: already
    // current, not connected, and unreadable.
    QTest::mouseClick(button(&panel, QStringLiteral("全部更新指向")), Qt::LeftButton);
    QCOMPARE(stateOf(cursor), QStringLiteral("已接入 · 指向当前程序"));
    QVERIFY(!button(&panel, QStringLiteral("全部更新指向"))->isVisible());
    QCOMPARE(readFile(mcpsetup::claudeCodeConfigPath()), claudeBefore);
    QCOMPARE(readFile(mcpsetup::zedConfigPath()), zed);
    QCOMPARE(readFile(mcpsetup::openCodeConfigPath()), broken);

    // Remove leaves a valid file without our entry.
    QTest::mouseClick(removeOf(cursor), Qt::LeftButton);
    QCOMPARE(stateOf(cursor), QStringLiteral("未接入"));
    const PeerRead json = pythonJson(mcpsetup::cursorConfigPath());
    // The parse result has to be checked first. A file that failed to parse would give an empty
    // object, and the check for the missing entry would pass on it.
    QVERIFY2(json.ok, qPrintable(json.error));
    QVERIFY(!json.doc.toObject().value(QStringLiteral("mcpServers")).toObject().contains(QStringLiteral("tessary")));
    QCOMPARE(readFile(mcpsetup::zedConfigPath()), zed);

    // Zed through its card: connected, and its comments are still there.
    withModal([&] { QTest::mouseClick(primaryOf(zedCard), Qt::LeftButton); },
              [](QDialog* d) {
                  if (QPushButton* ok = button(d, QStringLiteral("接入选中")))
                      ok->click();
              });
    QCOMPARE(stateOf(zedCard), QStringLiteral("已接入 · 指向当前程序"));
    const QByteArray zedNow = readFile(mcpsetup::zedConfigPath());
    // The fixture's theme line already ends its value with a comma, so the new member can go in
    // after it and everything up to that line must stay the same byte for byte.
    QVERIFY2(zedNow.startsWith("// my settings\n{\n  \"theme\": \"One Dark\", // inline\n"), zedNow.constData());
    const PeerRead zedRead = jsoncParser(mcpsetup::zedConfigPath());
    QVERIFY2(zedRead.ok, qPrintable(zedRead.error));
    // Zed's command is an object with a path inside, where Cursor's entry has the command as a
    // plain string.
    QCOMPARE(zedRead.doc["context_servers"]["tessary"]["command"]["path"].toString(),
             QDir::fromNativeSeparators(program.sidecar));
}

// The rows state the rule: the field is wrapped in quotes and inner quotes are doubled. A first
// character of =, +, -, @, tab or carriage return gets an apostrophe before it, so that a
// spreadsheet takes the field as text and not as a formula.
void TestMcpPageCards::csvFields_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("\"abc\"");
    // The comma needs nothing beyond the outer quotes; only the two inner quote marks are doubled.
    QTest::newRow("quotes") << QStringLiteral("a \"b\", c") << QStringLiteral("\"a \"\"b\"\", c\"");
    // The apostrophe goes inside the quotes, which makes it part of the value a reader gets back.
    QTest::newRow("formula") << QStringLiteral("=1+1") << QStringLiteral("\"'=1+1\"");
    QTest::newRow("plus") << QStringLiteral("+x") << QStringLiteral("\"'+x\"");
    QTest::newRow("minus") << QStringLiteral("-x") << QStringLiteral("\"'-x\"");
    QTest::newRow("at") << QStringLiteral("@x") << QStringLiteral("\"'@x\"");
    QTest::newRow("tab") << QStringLiteral("\tx") << QStringLiteral("\"'\tx\"");
    QTest::newRow("cr") << QStringLiteral("\rx") << QStringLiteral("\"'\rx\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    // A line break stays as it is, since a quoted CSV field may run over several lines.
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
}

void TestMcpPageCards::csvFields()
{
    // Name and type have to match a column added in csvFields_data.
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(csvField(in), out);
}

void TestMcpPageCards::armingAndGates()
{
    ProgramFolder program;
    ConfigManager& cfg = ConfigManager::instance();
    // The settings are shared with the other tests, so the starting state is set in full, and any
    // earlier arming dropped, before the page reads it.
    cfg.setMcpAllowAutomation(true);
    cfg.setMcpAutomationAlwaysAllow(false);
    cfg.setMcpAutomationArmDefaultSecs(300);
    AutomationArmer::instance().disarm();

    McpPanel panel;
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    auto* state = panel.findChild<QWidget*>(QStringLiteral("McpAutomationCard"))->findChild<QLabel*>(QStringLiteral("McpState"));
    auto* countdown = panel.findChild<QLabel*>(QStringLiteral("McpCountdown"));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("McpArmSecs"));
    QVERIFY(state && countdown && combo);
    // Factory state: always-allow off, nothing armed, the arm button ready.
    QCOMPARE(state->text(), QStringLiteral("○ 未授权（AI 鼠键操作会被拒）"));
    QCOMPARE(countdown->text(), QStringLiteral("--:--"));
    // The button's text is made from the default duration: 300 seconds reads as 5 分钟, and 60
    // seconds below as 1 分钟.
    QPushButton* arm = button(&panel, QStringLiteral("立即授权 5 分钟"));
    QVERIFY(arm && arm->isEnabled());
    QVERIFY(panel.summaryText().contains(QStringLiteral("鼠键未授权")));
    // No text promises an emergency stop, yielding or a sensitive-window check.
    for (QLabel* l : panel.findChildren<QLabel*>()) {
        QVERIFY2(!l->text().contains(QStringLiteral("Ctrl + Alt + Esc")), qPrintable(l->text()));
        QVERIFY2(!l->text().contains(QStringLiteral("AI 就会让路")), qPrintable(l->text()));
        QVERIFY2(!l->text().contains(QStringLiteral("一律拒绝，隔离桌面")), qPrintable(l->text()));
    }

    // Choosing an item stores the new default at once, without arming anything.
    combo->setCurrentIndex(0);  // 1 minute
    QCOMPARE(cfg.mcpAutomationArmDefaultSecs(), 60);
    arm = button(&panel, QStringLiteral("立即授权 1 分钟"));
    QVERIFY(arm);
    QTest::mouseClick(arm, Qt::LeftButton);
    // The expiry is stored in whole seconds, so the first figure is 1:00 or 0:59.
    const QString first = countdown->text();
    QVERIFY2(first == QStringLiteral("1:00") || first == QStringLiteral("0:59"), qPrintable(first));
    QCOMPARE(state->text(), QStringLiteral("✓ 已授权 · 剩余 %1").arg(first));
    QVERIFY(panel.summaryText().contains(QStringLiteral("鼠键已授权 · 剩余 %1").arg(first)));
    // The stored expiry is a point in time in epoch seconds, not a duration; after the revoke
    // below it is 0.
    QVERIFY(cfg.mcpAutomationArmedUntil() > QDateTime::currentSecsSinceEpoch());
    // It ticks down in the card and in the summary. The figure is read from
    // the clock, so a process held off the CPU for a while may skip seconds.
    const auto secondsOf = [](const QString& mmss) {
        // Turns the figure into seconds: 1:00 gives 60 and 0:59 gives 59. Text without exactly one
        // colon, such as ∞, gives -1.
        const QStringList parts = mmss.split(QLatin1Char(':'));
        return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
    };
    // The waiting macro keeps the event loop running, which the countdown needs in order to move.
    QTRY_VERIFY_WITH_TIMEOUT(countdown->text() != first, 5000);
    const QString next = countdown->text();
    QVERIFY2(secondsOf(next) >= 0 && secondsOf(next) < secondsOf(first), qPrintable(next));
    pageShots(QStringLiteral("page-armed"));
    // Taking the pictures may use up some time, so the summary may show either the figure read
    // before or the one the card shows now.
    QVERIFY2(panel.summaryText().contains(QStringLiteral("剩余 %1").arg(next)) ||
                 panel.summaryText().contains(QStringLiteral("剩余 %1").arg(countdown->text())),
             qPrintable(panel.summaryText()));

    QTest::mouseClick(button(&panel, QStringLiteral("立即收回")), Qt::LeftButton);
    QCOMPARE(countdown->text(), QStringLiteral("--:--"));
    // The revoke has to clear the stored expiry and not just the label.
    QCOMPARE(cfg.mcpAutomationArmedUntil(), qint64(0));

    // Always allow, then a revoke turns it off again.
    auto* always = panel.findChild<ui::Switch*>();
    // The page has several switches, so the right one is picked by its accessible name.
    for (ui::Switch* s : panel.findChildren<ui::Switch*>())
        if (s->accessibleName() == QStringLiteral("始终允许 AI 控制鼠键，不限时"))
            always = s;
    always->setChecked(true);
    QCOMPARE(countdown->text(), QStringLiteral("∞"));
    // With no time limit the duration has no meaning, so the combo is disabled meanwhile.
    QVERIFY(!combo->isEnabled());
    QVERIFY(cfg.mcpAutomationAlwaysAllow());
    QTest::mouseClick(button(&panel, QStringLiteral("立即收回")), Qt::LeftButton);
    QVERIFY(!always->isChecked());
    QVERIFY(!cfg.mcpAutomationAlwaysAllow());
    QCOMPARE(state->text(), QStringLiteral("○ 未授权（AI 鼠键操作会被拒）"));

    // Master off wins over everything.
    for (ui::Switch* s : panel.findChildren<ui::Switch*>())
        if (s->accessibleName() == QStringLiteral("允许 AI 控制鼠标键盘"))
            s->setChecked(false);
    QCOMPARE(countdown->text(), QStringLiteral("已关闭"));
    QVERIFY(panel.summaryText().contains(QStringLiteral("鼠键已关闭")));
    QVERIFY(!cfg.mcpAllowAutomation());
    // Set back in the settings, because with this gate off the countdown would read 已关闭 where ∞ is
    // expected further down.
    cfg.setMcpAllowAutomation(true);

    // A gate switch writes only its own setting.
    const bool rec = cfg.mcpAllowRecording();
    for (ui::Switch* s : panel.findChildren<ui::Switch*>())
        if (s->accessibleName() == QStringLiteral("允许 AI 录屏"))
            s->setChecked(!rec);
    QCOMPARE(cfg.mcpAllowRecording(), !rec);

    // What the settings page stored shows when the page is shown again.
    panel.hide();
    // Written past the hidden page, so its widgets are out of date until it is shown again.
    cfg.setMcpAutomationArmDefaultSecs(900);
    cfg.setMcpAutomationAlwaysAllow(true);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    QCOMPARE(combo->currentData().toInt(), 900);
    QVERIFY(always->isChecked());
    QCOMPARE(countdown->text(), QStringLiteral("∞"));
    // Refilling the combo must not write a different duration back over the stored one.
    QCOMPARE(cfg.mcpAutomationArmDefaultSecs(), 900);
    cfg.setMcpAutomationAlwaysAllow(false);

    // A stored custom default gets its own item.
    cfg.setMcpAutomationArmDefaultSecs(45);
    McpPanel custom;
    auto* customCombo = custom.findChild<QComboBox*>(QStringLiteral("McpArmSecs"));
    // Five items with the extra one for 45 seconds. This page is never shown, so its constructor
    // alone must have filled the combo and the button's text.
    QCOMPARE(customCombo->count(), 5);
    QCOMPARE(customCombo->currentText(), QStringLiteral("45 秒（自定义）"));
    QVERIFY(button(&custom, QStringLiteral("立即授权 45 秒")));
    cfg.setMcpAutomationArmDefaultSecs(300);
}

void TestMcpPageCards::selfTestCard()
{
    const QString exe = QStringLiteral(TESSARY_MCP_EXE);
    // The override names the program, not the sidecar: the folder is what counts, as the real
    // tessary-mcp is looked for beside it.
    mcpsetup::detail::setProgramPathOverride(QFileInfo(exe).absolutePath() + QStringLiteral("/tessary"));
    McpPanel panel;
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    // A client file that came while the page showed: checking again reads it.
    QDir(QFileInfo(mcpsetup::clineConfigPath()).absolutePath()).removeRecursively();
    // With the folder gone and the page already showing, the card is brought to not installed
    // first, so the later change can only come from the check itself.
    panel.refreshClients();
    QCOMPARE(stateOf(card(panel, QStringLiteral("cline"))), QStringLiteral("未安装"));
    // An empty object is a readable file without an entry, which moves the state from 未安装 to 未接入.
    QVERIFY(writeFile(mcpsetup::clineConfigPath(), "{}\n"));
    panel.runSelfTest();
    QCOMPARE(stateOf(card(panel, QStringLiteral("cline"))), QStringLiteral("未接入"));
    auto* log = panel.findChild<QPlainTextEdit*>(QStringLiteral("McpSelfTestLog"));
    QVERIFY(log->isVisible());
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains(QStringLiteral("[OK] MCP 链路往返 OK · server=")), qPrintable(lines[0]));
    QVERIFY(lines[0].contains(QStringLiteral("协议=2024-11-05")));
    // Compared with the count from the probe and not a fixed number, so adding a tool does not
    // break the test.
    QVERIFY(lines[0].contains(QStringLiteral("工具数=%1").arg(panel.lastProbe().toolCount)));
    QVERIFY(lines[1].contains(QStringLiteral("[--] 平台：Linux / X11")));
    QVERIFY(!log->toPlainText().contains(QStringLiteral("Windows")));
    QVERIFY(panel.summaryText().startsWith(QStringLiteral("MCP 链路正常 · ")));
    QVERIFY(button(&panel, QStringLiteral("重新自检"))->isEnabled());

    // The sidecar gone: the failure line and both badges in Danger.
    ProgramFolder gone;
    // Only the sidecar is taken out of the new program folder, so the launch itself fails and no
    // protocol exchange takes place.
    QFile::remove(gone.sidecar);
    panel.runSelfTest();
    // The first line was the [OK] one after the earlier run, so this also shows that a new run
    // replaces the log and does not append to it.
    QVERIFY2(log->toPlainText().split(QLatin1Char('\n')).first().contains(QStringLiteral("[!!] MCP 链路往返失败：无法启动")),
             qPrintable(log->toPlainText()));
    bool tools = false;
    bool protocol = false;
    for (ui::Badge* b : panel.findChildren<ui::Badge*>()) {
        // Text and tone must match on the same badge; a right text in another tone does not count.
        tools = tools || (b->text() == QStringLiteral("工具清单取不到") && b->tone() == ui::Tone::Danger);
        protocol = protocol || (b->text() == QStringLiteral("协议未协商") && b->tone() == ui::Tone::Danger);
    }
    QVERIFY(tools && protocol);
    QVERIFY(panel.summaryText().startsWith(QStringLiteral("MCP 自检未通过")));
    mcpsetup::detail::setProgramPathOverride(QString());
}

void TestMcpPageCards::auditCard()
{
    StorageService& store = StorageService::instance();
    // The row counts below (3, then 4, then 5) rely on an empty audit to start from.
    store.clearMcpAudit();
    store.insertMcpAudit(QStringLiteral("external_mcp"), QStringLiteral("click"), QStringLiteral("{\"x\":1}"),
                         QStringLiteral("Refused: gate"), QStringLiteral("denied"), {});
    // The quotes, comma and line break in the arguments and the leading = in the result are there
    // for the CSV export further down.
    store.insertMcpAudit(QStringLiteral("ai_chat"), QStringLiteral("click_text"), QStringLiteral("a \"q\", b\nline 2"),
                         QStringLiteral("=1+1"), QStringLiteral("error"), {});
    store.insertMcpAudit(QStringLiteral("external_mcp"), QStringLiteral("list_visible_windows"), QString(),
                         QStringLiteral("3 windows"), QStringLiteral("auto"), {});
    // Across New Year: December of last year must sort below January.
    const QString db = store.dbPath();
    const int year = QDate::currentDate().year();
    QByteArray out;
    // The times are rewritten in the database itself. The two calls end up twenty seconds apart
    // across the year's end, and a sort by month and day alone would put December on top. The
    // match on tool is exact, so the first update leaves click_text alone.
    QCOMPARE(test::runProgram(QStringLiteral("sqlite3"),
                              {db, QStringLiteral("UPDATE mcp_audit SET created_at='%1-12-31T23:59:50.000' WHERE tool='click';"
                                                  "UPDATE mcp_audit SET created_at='%2-01-01T00:00:10.000' WHERE tool='click_text';")
                                       .arg(year - 1)
                                       .arg(year)},
                              &out),
             0);

    McpPanel panel;
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    auto* table = panel.findChild<QTableWidget*>(QStringLiteral("McpAuditTable"));
    QCOMPARE(table->rowCount(), 3);
    // The call whose time was not rewritten is the newest and comes first; column 1 holds the tool
    // and column 3 the verdict.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("list_visible_windows"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("click_text"));
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("click"));
    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("门控拒绝"));
    QCOMPARE(table->item(2, 3)->foreground().color(), ui::c(ui::Role::Danger));
    QCOMPARE(table->item(1, 3)->foreground().color(), ui::c(ui::Role::Warning));
    // sqlite3 agrees on the refused count.
    QCOMPARE(test::runProgram(QStringLiteral("sqlite3"),
                              {db, QStringLiteral("SELECT COUNT(*) FROM mcp_audit WHERE verdict='denied';")}, &out),
             0);
    const int deniedInDb = out.trimmed().toInt();
    bool deniedBadge = false;
    // The badge must be visible too, because a hidden one with the right text would tell the user
    // nothing.
    for (ui::Badge* b : panel.findChildren<ui::Badge*>())
        deniedBadge = deniedBadge || (b->text() == QStringLiteral("%1 次被拒").arg(deniedInDb) && b->isVisible());
    QVERIFY(deniedBadge);

    auto* filter = panel.findChild<QLineEdit*>(QStringLiteral("McpAuditFilter"));
    // The filter ignores case and matches parts of a name, so CLICK finds click and click_text but
    // not list_visible_windows: 2 of 3.
    filter->setText(QStringLiteral("CLICK"));
    QCOMPARE(table->rowCount(), 2);
    bool counted = false;
    for (ui::Badge* b : panel.findChildren<ui::Badge*>())
        counted = counted || b->text() == QStringLiteral("2 / 3 条命中");
    QVERIFY(counted);
    // This text is in no tool name, only in the source of one call, so the filter has to look at
    // the source too.
    filter->setText(QStringLiteral("ai_chat"));
    QCOMPARE(table->rowCount(), 1);
    filter->clear();
    QCOMPARE(table->rowCount(), 3);

    // Export, read back by Python's csv module.
    QTemporaryDir dir;
    const QString csv = dir.path() + QStringLiteral("/audit.csv");
    // With the path given in advance the click writes the file directly, so it needs no withModal
    // around it.
    McpPanel::setExportPathOverride(csv);
    QTest::mouseClick(button(&panel, QStringLiteral("导出 CSV")), Qt::LeftButton);
    McpPanel::setExportPathOverride(QString());
    const QByteArray bytes = readFile(csv);
    // The export starts with the UTF-8 byte order mark. Python's utf-8-sig takes it off again;
    // otherwise it would stick to the first heading and the comparison with 时间 would fail.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Opening with newline='' leaves line breaks inside quoted fields to the csv module, which the
    // two-line argument needs.
    QCOMPARE(test::runProgram(python(),
                              {QStringLiteral("-c"),
                               QStringLiteral("import csv,json,sys\n"
                                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                                              "print(json.dumps(rows,ensure_ascii=False))"),
                               csv},
                              &out),
             0);
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    // One heading row and three calls.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].toArray().first().toString(), QStringLiteral("时间"));
    QJsonArray clickText;
    // The row is looked up by tool name, so this part does not depend on the order of the export.
    // If it is missing the array stays empty and the comparisons below fail.
    for (const QJsonValue& r : rows)
        if (r.toArray().at(1).toString() == QStringLiteral("click_text"))
            clickText = r.toArray();
    QCOMPARE(clickText.at(2).toString(), QStringLiteral("a \"q\", b\nline 2"));
    QCOMPARE(clickText.at(3).toString(), QStringLiteral("'=1+1"));
    // The file carries the stored verdict word, not a translated text like the one the table shows
    // for a refusal.
    QCOMPARE(clickText.at(4).toString(), QStringLiteral("error"));

    // A file that cannot be written: an error toast, nothing claimed.
    McpPanel::setExportPathOverride(dir.path() + QStringLiteral("/no/such/folder/x.csv"));
    QTest::mouseClick(button(&panel, QStringLiteral("导出 CSV")), Qt::LeftButton);
    McpPanel::setExportPathOverride(QString());
    bool error = false;
    for (QLabel* l : panel.findChildren<QLabel*>())
        error = error || (l->isVisible() && l->text().startsWith(QStringLiteral("写不了这个文件：")));
    QVERIFY(error);

    // Calls that come while the page shows are listed without Refresh; those
    // made while it was away are there the moment it shows again.
    const auto latest = [&panel] {
        // Finds the badge by the start of its text, as the number after it changes. With no such
        // badge the empty result fails the comparison.
        for (ui::Badge* b : panel.findChildren<ui::Badge*>())
            if (b->text().startsWith(QStringLiteral("最近 ")))
                return b->text();
        return QString();
    };
    QCOMPARE(latest(), QStringLiteral("最近 3 条"));
    store.insertMcpAudit(QStringLiteral("external_mcp"), QStringLiteral("count_shots"), QString(),
                         QStringLiteral("12"), QStringLiteral("auto"), {});
    // Nothing is clicked here; the page has to notice the new call by itself while the macro runs
    // the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 4, test::scaledMs(10000));
    QCOMPARE(latest(), QStringLiteral("最近 4 条"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("count_shots"));
    panel.hide();
    store.insertMcpAudit(QStringLiteral("external_mcp"), QStringLiteral("get_screen_info"), QString(),
                         QStringLiteral("1 screen"), QStringLiteral("auto"), {});
    panel.show();
    // Compared at once, with no waiting, so the reload has to happen within show() and not at some
    // later tick.
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(latest(), QStringLiteral("最近 5 条"));

    // Newest first under an arrow that points down.
    QHeaderView* header = table->horizontalHeader();
    // Column 0 is the time, so descending order there means newest first.
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Draws the arrow with the header's own style on a small image and judges the direction from
    // its shape, because the sort order alone does not tell which way a style points it.
    const auto arrowPointsDown = [header](Qt::SortOrder order) {
        QImage img(24, 24, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = img.rect();
        // Black on a white ground, so that the grey threshold below can tell the arrow from the
        // background.
        option.palette.setColor(QPalette::WindowText, Qt::black);
        // What Qt's header hands its style for the order it shows.
        option.sortIndicator = order == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
        // The header is set to the same order as the option, so both agree whichever of them the
        // style reads.
        header->setSortIndicator(0, order);
        QPainter painter(&img);
        header->style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, &painter, header);
        // The painter has to finish before the pixels are read.
        painter.end();
        // The arrow's widest row above its narrowest: it points down.
        int widest = -1, widestAt = -1, narrowAt = -1, narrowest = 1000;
        for (int y = 0; y < img.height(); ++y) {
            // Counts the dark pixels of one row; faint edge pixels of grey 160 or lighter are left
            // out.
            int ink = 0;
            for (int x = 0; x < img.width(); ++x)
                ink += qGray(img.pixel(x, y)) < 160;
            if (ink > widest) {
                widest = ink;
                widestAt = y;
            }
            // Blank rows are skipped, or one of them would count as the narrowest.
            if (ink > 0 && ink < narrowest) {
                narrowest = ink;
                narrowAt = y;
            }
        }
        // Rows of 9, 7, 5, 3 and 1 dark pixels from y = 8 put the widest at 8 and the narrowest at
        // 12, so the arrow points down. An image without ink gives false, as 0 is not above 1000.
        return widest > narrowest && widestAt < narrowAt;
    };
    QVERIFY(arrowPointsDown(Qt::DescendingOrder));
    // The opposite order must fail the same test, which shows that the measure really tells the
    // two directions apart.
    QVERIFY(!arrowPointsDown(Qt::AscendingOrder));
    // The two measurements changed the live header's indicator, so the order the table really has
    // is set again.
    header->setSortIndicator(0, Qt::DescendingOrder);
}

TESSARY_TEST_MAIN(TestMcpPageCards)
#include "tst_mcppagecards.moc"
