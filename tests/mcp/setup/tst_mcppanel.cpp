// The hub's MCP page and the usage-rules dialog, driven as a user would:
// the status card and the summary, the toast banner, the rules dialog in
// each state and its writes.

#include "mcp/setup/mcpguidancedialog.h"
#include "mcp/setup/mcppanel.h"
#include "mcpsetuptest.h"
#include "tests/support/testbounds.h"
#include "tests/support/windowwait.h"

#include "core/displayformats.h"
#include "core/pathdisplay.h"
#include "platform/automationarmer.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/pill.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace tessary;
using namespace mcpsetuptest;
namespace g = tessary::mcpguidance;

namespace {

// Closes every modal box that opens while `action` runs and returns their texts.
QStringList closingModals(const std::function<void()>& action)
{
    // A modal box runs its own event loop inside `action`, so `action` can't return until the box
    // is closed. The timer ticks every 30 ms in that loop and closes it from there. Each tick that
    // finds a box adds one entry, so the callers' check for a size of 1 means exactly one box came
    // up.
    QStringList texts;
    QTimer closer;
    closer.setInterval(30);
    // The lambda holds `texts` by reference. `closer` is declared after it and so is destroyed
    // first, which keeps the reference valid for as long as the timer can fire.
    QObject::connect(&closer, &QTimer::timeout, [&texts] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // The themed box carries its title in a label of its own.
            QStringList parts;
            if (!w->windowTitle().isEmpty())
                parts << w->windowTitle();
            // The window title and the non-empty label texts are joined with '|', so a test can
            // check the title with startsWith("已写入|") and the rest with contains().
            for (QLabel* l : w->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    parts << l->text();
            texts << parts.join(QLatin1Char('|'));
            // accept() ends the dialog with an accepted result, so a box that asks a question is
            // answered with consent. close() on a QDialog would reject it instead.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->accept();
            else
                w->close();
        }
    });
    closer.start();
    action();
    closer.stop();
    return texts;
}

// With TESSARY_MCP_SHOTS set, a picture of the widget goes there for a look.
void snapshot(QWidget* w, const QString& name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("TESSARY_MCP_SHOTS"));
    if (dir.isEmpty())
        return;
    // Saving a pixmap doesn't create folders, so the target has to exist first.
    QDir().mkpath(dir);
    // Layouts and polish still posted are done before the picture.
    QCoreApplication::sendPostedEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The match is exact and covers hidden children too: a hit proves that a widget holds the text,
// not that it can be seen. Gives nullptr when nothing matches.
template <typename T>
T* findByText(QWidget* root, const QString& text)
{
    for (T* w : root->findChildren<T*>())
        if (w->text() == text)
            return w;
    return nullptr;
}

}  // namespace

// QtTest runs the private slots as tests in the order declared here. A slot ending in _data only
// feeds rows to the test of the same name, and init() is not a test itself.
class TestMcpPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void countdownTexts_data();
    void countdownTexts();
    void freshPageStatusAndSummary();
    void toastsReplaceAndRestart();
    void guidanceDialogStates();
    void guidanceDialogEditsSurvive();
    void guidanceDialogRefusesVanishedTarget();
};

// Runs before each test function and each data row. The armer is one instance for the whole
// process, so anything armed in one test would otherwise still be armed in the next.
void TestMcpPanel::init()
{
    // Factory settings for the arming gate: nothing armed.
    AutomationArmer::instance().disarm();
}

void TestMcpPanel::countdownTexts_data()
{
    // Minutes don't roll over into hours: 7200 / 60 gives "120:00". Seconds are padded to two
    // digits, so 125 = 2 * 60 + 5 gives "2:05", and a negative count is clamped to "0:00".
    QTest::addColumn<qint64>("secs");
    QTest::addColumn<QString>("text");
    QTest::newRow("5") << qint64(5) << QStringLiteral("0:05");
    QTest::newRow("125") << qint64(125) << QStringLiteral("2:05");
    QTest::newRow("3599") << qint64(3599) << QStringLiteral("59:59");
    QTest::newRow("7200") << qint64(7200) << QStringLiteral("120:00");
    QTest::newRow("-3") << qint64(-3) << QStringLiteral("0:00");
}

void TestMcpPanel::countdownTexts()
{
    QFETCH(qint64, secs);
    QFETCH(QString, text);
    // The expected warning has to be registered before the call that logs it. An expected message
    // that never arrives fails the test, so it is registered for the negative row alone.
    if (secs < 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("duration::countdown 收到负的秒数 -3")));
    QCOMPARE(duration::countdown(secs), text);
}

void TestMcpPanel::freshPageStatusAndSummary()
{
    // Has to exist before the panel, because the page's program path is compared with
    // `program.exe` below.
    ProgramFolder program;  // installed build under a temporary folder
    McpPanel panel;
    // Attached before show(), or the announcement that showing the page makes would be missed.
    QSignalSpy summaries(&panel, &McpPanel::summaryChanged);
    panel.resize(1000, 800);
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    QVERIFY(!summaries.isEmpty());  // every show re-checks the clients and re-announces
    const QString summary = summaries.last().at(0).toString();
    // The text sent with the signal and the getter must agree, whichever of the two a listener
    // uses.
    QCOMPARE(summary, panel.summaryText());
    QVERIFY2(summary.startsWith(QStringLiteral("MCP 未自检  ·  ")), qPrintable(summary));
    // No emergency stop is promised: the desktop here gives us no hotkeys.
    QVERIFY2(!summary.contains(QStringLiteral("急停")), qPrintable(summary));
    QVERIFY(!summary.contains(QStringLiteral("Ctrl+Alt+Esc")));

    QVERIFY(findByText<QLabel>(&panel, QStringLiteral("工具数未自检")));
    QVERIFY(findByText<QLabel>(&panel, QStringLiteral("协议未协商")));
    auto* pill = panel.findChild<ui::Pill*>();
    QVERIFY(pill);
    QCOMPARE(pill->text(), QStringLiteral("生产构建"));
    QVERIFY(!pill->isEnabled());
    auto* path = panel.findChild<QLabel*>(QStringLiteral("McpExePath"));
    QVERIFY(path);
    // The path is shown in its display form, as plain text, so characters such as '<' or '&' in a
    // folder name can't be taken for markup.
    QCOMPARE(path->text(), pathdisplay::forDisplay(program.exe));
    QCOMPARE(path->textFormat(), Qt::PlainText);
    QVERIFY(findByText<QPushButton>(&panel, QStringLiteral("重新自检")));
    QVERIFY(findByText<QPushButton>(&panel, QStringLiteral("打开配置目录")));

    // A developer world shows the other pill.
    qputenv("TESSARY_DEV", "1");
    McpPanel dev;
    // The variable is needed only while the panel is constructed. It is cleared before the
    // comparison, since a failing QCOMPARE returns at once and would leave the later tests in the
    // developer world.
    qunsetenv("TESSARY_DEV");
    QCOMPARE(dev.findChild<ui::Pill*>()->text(), QStringLiteral("开发构建"));
}

void TestMcpPanel::toastsReplaceAndRestart()
{
    ProgramFolder program;
    McpPanel panel;
    panel.show();
    QVERIFY(test::waitExposed(&panel));
    auto* banner = panel.findChild<ui::Banner*>();
    QVERIFY(banner);
    // isHidden() asks about the banner's own state, while isVisible() also depends on its parents
    // being shown.
    QVERIFY(banner->isHidden());
    QTimer* timer = nullptr;
    // The toast timer has no accessor, so it is recognised as the panel's single-shot timer. Only
    // direct children are searched, which leaves out timers inside nested widgets. A second
    // single-shot timer directly on the panel would make this pick ambiguous.
    for (QTimer* t : panel.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->isSingleShot())
            timer = t;
    QVERIFY(timer);

    // An Error toast maps to the Danger banner, and its tags must reach the label character for
    // character.
    panel.showToast(QStringLiteral("first <b>not bold</b>"), McpPanel::ToastKind::Error);
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->kind(), ui::Banner::Kind::Danger);
    QVERIFY(findByText<QLabel>(banner, QStringLiteral("first <b>not bold</b>")));
    // The first toast's time runs down.
    QTRY_VERIFY_WITH_TIMEOUT(timer->remainingTime() < 4200, test::scaledMs(20000));
    // The first toast has less than 4200 ms left here, and more than 4300 ms is demanded after
    // this call. A timer that had merely kept running could not meet that.
    panel.showToast(QStringLiteral("second"), McpPanel::ToastKind::Success);
    QCOMPARE(banner->kind(), ui::Banner::Kind::Success);
    QVERIFY(findByText<QLabel>(banner, QStringLiteral("second")));
    QVERIFY(!findByText<QLabel>(banner, QStringLiteral("first <b>not bold</b>")));
    QVERIFY(timer->isActive());
    // Restarted: more left than the first toast had.
    QVERIFY2(timer->remainingTime() > 4300, qPrintable(QString::number(timer->remainingTime())));
    // The timeout hides the banner.
    timer->setInterval(10);
    // The timer keeps its connections, so a 10 ms run takes the same path as the real timeout
    // without the wait.
    timer->start();
    QTRY_VERIFY(banner->isHidden());
}

void TestMcpPanel::guidanceDialogStates()
{
    ProgramFolder program;
    const QString home = QDir::homePath();
    // Deletes the folder for good under the current home path, so the tests must run with a home
    // that holds nothing of value. It brings about the "not created" state checked next.
    QDir(home + QStringLiteral("/.claude")).removeRecursively();
    McpGuidanceDialog dlg(g::Kind::ClaudeCode, QString());
    dlg.show();
    QVERIFY(test::waitExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("写入 AI 使用规则 · Claude Code (CLAUDE.md)"));
    // The default instance is listed even though its folder is gone. Numbered instances are
    // treated differently, as the vanished-target test shows.
    QCOMPARE(dlg.instanceList()->currentIndex(), 0);
    QCOMPARE(dlg.stateBadge()->text(), QStringLiteral("○ 未创建"));
    QCOMPARE(dlg.writeButton()->text(), QStringLiteral("新建并写入"));
    QCOMPARE(dlg.currentView()->toPlainText(), QStringLiteral("（该文件还不存在 —— 写入时会自动创建）"));
    QCOMPARE(dlg.pathLabel()->text(), QStringLiteral("~/.claude/CLAUDE.md"));
    snapshot(&dlg, QStringLiteral("rules-missing"));

    // Missing file: written, no backup to name.
    QStringList boxes = closingModals([&] { QTest::mouseClick(dlg.writeButton(), Qt::LeftButton); });
    // Exactly one box: the write reports its result and asks nothing beforehand.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(QStringLiteral("已写入|")), qPrintable(boxes[0]));
    QVERIFY2(!boxes[0].contains(QStringLiteral(".tessary.bak")), qPrintable(boxes[0]));
    QCOMPARE(dlg.stateBadge()->text(), QStringLiteral("✓ 已是最新"));
    QCOMPARE(dlg.writeButton()->text(), QStringLiteral("写入"));
    snapshot(&dlg, QStringLiteral("rules-current"));
    // The view shows the file after the write without a press of the re-detect button. The version
    // comes from the constant, so raising it doesn't break this check.
    QVERIFY(dlg.currentView()->toPlainText().contains(
        QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN v%1 -->").arg(g::kBlockVersion)));

    // A second write backs up the first and says so.
    boxes = closingModals([&] { QTest::mouseClick(dlg.writeButton(), Qt::LeftButton); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(QStringLiteral("CLAUDE.md.tessary.bak")), qPrintable(boxes[0]));

    // User text only, then an old block: the two other badges.
    const QString file = home + QStringLiteral("/.claude/CLAUDE.md");
    // The file is changed behind the dialog's back, and the re-detect button makes it read the
    // disk again.
    QVERIFY(writeFile(file, "# mine\n"));
    QTest::mouseClick(dlg.redetectButton(), Qt::LeftButton);
    QCOMPARE(dlg.stateBadge()->text(), QStringLiteral("○ 未写入"));
    snapshot(&dlg, QStringLiteral("rules-noblock"));
    QCOMPARE(dlg.currentView()->toPlainText(), QStringLiteral("# mine\n"));
    QVERIFY(dlg.actionLabel()->text().contains(QStringLiteral("**追加到末尾**")));
    // The block's version 3 must stay different from g::kBlockVersion, or this would no longer be
    // the outdated case.
    QVERIFY(writeFile(file, "<!-- TESSARY:GUIDANCE:BEGIN v3 -->\nold\n<!-- TESSARY:GUIDANCE:END -->\n"));
    QTest::mouseClick(dlg.redetectButton(), Qt::LeftButton);
    QCOMPARE(dlg.stateBadge()->text(), QStringLiteral("⚠ 可更新"));
    snapshot(&dlg, QStringLiteral("rules-outdated"));
    QCOMPARE(dlg.stateBadge()->styleSheet().contains(QStringLiteral("font-size:11px")), true);

    // Codex's title and an empty list for Cursor.
    McpGuidanceDialog codex(g::Kind::Codex, QStringLiteral("/not/listed"));
    QCOMPARE(codex.windowTitle(), QStringLiteral("写入 AI 使用规则 · Codex (AGENTS.md)"));
    // A preferred path that isn't in the list falls back to the first entry.
    QCOMPARE(codex.instanceList()->currentIndex(), 0);
    McpGuidanceDialog cursor(g::Kind::Cursor, QString());
    QCOMPARE(cursor.instanceList()->count(), 0);
    QVERIFY(!cursor.writeButton()->isEnabled());
    QVERIFY(cursor.stateBadge()->text().isEmpty());
}

void TestMcpPanel::guidanceDialogEditsSurvive()
{
    ProgramFolder program;
    const QString home = QDir::homePath();
    // The folder alone is enough for the instance to be listed; AGENTS.md doesn't exist in it yet.
    // The default entry comes first, so this one gets index 1.
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.codex-instance-1")));
    McpGuidanceDialog dlg(g::Kind::Codex, home + QStringLiteral("/.codex-instance-1/AGENTS.md"));
    QCOMPARE(dlg.instanceList()->currentIndex(), 1);
    const QString suggested = dlg.rulesEditor()->toPlainText();
    QCOMPARE(suggested, g::suggestedBody(g::Kind::Codex));
    dlg.rulesEditor()->setPlainText(QStringLiteral("my own rules"));
    QTest::mouseClick(dlg.redetectButton(), Qt::LeftButton);
    QCOMPARE(dlg.instanceList()->currentIndex(), 1);  // the selection survives
    // The edited rules belong to the dialog and not to one instance, so switching the target must
    // not reload the suggested text over them.
    dlg.instanceList()->setCurrentIndex(0);
    QCOMPARE(dlg.rulesEditor()->toPlainText(), QStringLiteral("my own rules"));
    QTest::mouseClick(dlg.copyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("my own rules"));
    QTest::mouseClick(dlg.restoreButton(), Qt::LeftButton);
    QCOMPARE(dlg.rulesEditor()->toPlainText(), suggested);
}

void TestMcpPanel::guidanceDialogRefusesVanishedTarget()
{
    ProgramFolder program;
    const QString home = QDir::homePath();
    const QString instance = home + QStringLiteral("/.claude-instance-7");
    QVERIFY(QDir().mkpath(instance));
    McpGuidanceDialog dlg(g::Kind::ClaudeCode, instance + QStringLiteral("/CLAUDE.md"));
    QCOMPARE(dlg.instanceList()->currentText(), QStringLiteral("实例 7"));
    // Removed after the dialog has listed it and before the click, so the target disappears
    // between choosing and writing.
    QVERIFY(QDir(instance).removeRecursively());
    const QStringList boxes = closingModals([&] { QTest::mouseClick(dlg.writeButton(), Qt::LeftButton); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(QStringLiteral("写入失败|")), qPrintable(boxes[0]));
    QVERIFY(boxes[0].contains(QStringLiteral("~/.claude-instance-7/CLAUDE.md")));
    // The refused write also refreshes the list: the vanished instance is dropped, and the
    // selection falls back to the default, the one entry left.
    QCOMPARE(dlg.instanceList()->currentIndex(), 0);
    QCOMPARE(dlg.instanceList()->count(), 1);
    // A refusal must not bring the instance back by creating its folder again.
    QVERIFY(!QFile::exists(instance + QStringLiteral("/CLAUDE.md")));
}

TESSARY_TEST_MAIN(TestMcpPanel)
#include "tst_mcppanel.moc"
