// The tray icon and its menu in the session's tray host: tooltip and icon,
// the rows in order with their keys and signals, the hotkey self-check, the
// custom delay box, the update, background and recording states, the gesture
// and theme rows, and the menu's look in both themes.
#include "core/application.h"
#include "core/configmanager.h"
#include "core/hotkeysettings.h"
#include "shell/trayservice.h"
#include "platform/hotkeyservice.h"
#include "tests/platform/platformtest.h"
#include "tests/support/testenv.h"
#include "tests/support/trayicon.h"
#include "ui/iconfactory.h"
#include "ui/kbd.h"
#include "ui/keymenu.h"
#include "ui/toastnotification.h"

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

using namespace tessary;

namespace {

// The rows of a menu as shown: separators as "-", submenus by title.
QStringList rowTexts(const QMenu* menu, bool visibleOnly = false)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        // Separators are filtered like other rows, so a group that hides its rows but leaves its
        // separator visible shows up as an extra "-" in the shown list.
        if (visibleOnly && !a->isVisible())
            continue;
        // The text goes out raw, including a part after a tab such as "\t✓"; expected lists must
        // match it character for character.
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out;
}

// Finds a row by its path: "延时截图/3 秒后" is split at the slash, the first part is looked up in the
// given menu, the second in the submenu of the row found. The result is null when a part matches
// no row or when the path goes on below a row without a submenu. A title holding a slash of its
// own cannot be reached this way.
QAction* rowByPath(QMenu* menu, const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QMenu* current = menu;
    QAction* found = nullptr;
    for (const QString& part : parts) {
        // Cleared for each part: otherwise a miss on the second part would pass the check below
        // with the first part's row and return the parent instead of null.
        found = nullptr;
        if (!current)
            return nullptr;
        for (QAction* a : current->actions()) {
            // The second comparison drops what follows a tab, so "全局鼠标手势" is found both plain and
            // as "全局鼠标手势\t✓". The first match in menu order wins.
            if (a->text() == part || a->text().section(QLatin1Char('\t'), 0, 0) == part) {
                found = a;
                break;
            }
        }
        if (!found)
            return nullptr;
        // Null for a row without a submenu. That is fine after the last part; with another part to
        // come, the next turn returns null.
        current = found->menu();
    }
    return found;
}

// The label texts of the first visible toast, joined with "|", or an empty string when no toast
// shows. Title and body come back in one string, so the tests look for a fragment with contains()
// instead of comparing the whole.
QString visibleToastText()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<ToastNotification*>(w);
        if (!t || !t->isVisible())
            continue;
        QStringList texts;
        for (QLabel* l : t->findChildren<QLabel*>())
            texts << l->text();
        return texts.join(QLatin1Char('|'));
    }
    return {};
}

// Our icon window inside the tray host: a small window of this program whose
// parent chain reaches the host's panel, with its place on the screen.
QRect trayIconWindow()
{
    // Returns an empty rectangle both when xwininfo fails and when no line fits, so a caller can
    // simply ask again until the icon has docked. The pattern captures the size and the last pair
    // of numbers, the place on the screen; the pair before it, relative to the parent, is matched
    // but not captured. The example line gives QRect(1897, 1, 22, 22).
    QByteArray tree;
    if (test::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, &tree) != 0)
        return {};
    // e.g.  0x600006 "Tessary": ("tst_trayservice" "Tessary")  22x22+0+0  +1897+1
    static const QRegularExpression sLine(QStringLiteral(
        "\\(\"tst_trayservice\" \"[^\"]*\"\\)\\s+(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    bool inPanel = false;
    for (const QByteArray& raw : tree.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // The tree lists a parent before its children, so the icon's line can only come after the
        // panel's. The flag stays set from there on; the pattern and the size check below pick the
        // window among the remaining lines.
        if (line.contains(QLatin1String("\"panel\"")))
            inPanel = true;
        if (!inPanel)
            continue;
        const QRegularExpressionMatch m = sLine.match(line);
        if (m.hasMatch()) {
            const QRect r(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
            // The other windows of this program carry the same name, so size tells them apart: a
            // menu or a toast is larger than 64 x 64. A window placed left of the screen is passed
            // over too.
            if (r.width() <= 64 && r.height() <= 64 && r.x() >= 0)
                return r;
        }
    }
    return {};
}

}  // namespace

// One Application serves the whole run, while init() and cleanup() give each test function, and
// each of its data rows, a TrayService of its own. The tests call initialize() themselves, because
// some set the configuration first and others check the service without it. ConfigManager is
// shared by all of them, so a value set in one test is still there in the next unless it is put
// back.
class TestTrayService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The entry point creates no application object, so this must run before any widget or icon is
    // made. The language is fixed because rows are looked up by their Chinese text, the theme so
    // that the tests start from known colours. A failure here makes QtTest skip the test
    // functions, so a session without a tray host gives one clear message.
    void initTestCase()
    {
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
        ConfigManager::instance().setTheme(QStringLiteral("light"));
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "the test session must run a tray host");
    }
    void init()
    {
        // The developer rows of iconAndTooltip set this variable and do not clear it; it has to be
        // gone before the next tray is built.
        qunsetenv("TESSARY_DEV");
        m_tray = std::make_unique<TrayService>();
    }
    // Runs after each test and so before cleanupTestCase(): the tray is destroyed while the
    // Application still exists.
    void cleanup() { m_tray.reset(); }
    void cleanupTestCase() { m_app.reset(); }

    // The icon counts as shown once its picture is in the host's slot, not
    // as it docks (the slot is grey until the icon's first paint). First of
    // the icons of this program: once one has gone, the host shrinks and
    // grows its panel again for the next, which may be painted once where it
    // docked and once more where the panel puts it.
    void iconShownWithItsPicture()
    {
        // The spy and the lambda are both connected before initialize(), so no early signal is
        // missed. The lambda photographs the slot at the moment of the signal; an image taken
        // after wait() returns could already show a later paint.
        QSignalSpy shown(m_tray.get(), &TrayService::iconShown);
        QImage atSignal;
        connect(m_tray.get(), &TrayService::iconShown, this, [&atSignal] { atSignal = test::trayIconOnScreen(); });
        m_tray->initialize();
        QVERIFY(!m_tray->isIconShown());
        // The service's own waiting time plus five seconds: its fallback must have had the chance
        // to fire before the test gives up.
        QVERIFY(shown.wait(TrayService::kIconShownWaitMs + 5000));
        // Told when the host drew it, or after the wait in any case: on a busy
        // machine the wait may end first, and the picture follows.
        if (test::colouredPixels(atSignal) < 100)
            QTRY_VERIFY_WITH_TIMEOUT(test::colouredPixels(test::trayIconOnScreen()) >= 100, test::scaledMs(10000));
        QVERIFY(m_tray->isIconShown());
        // One signal per icon, even though both the drawing and the end of the wait can lead to
        // it.
        QCOMPARE(shown.count(), 1);
    }

    void iconAndTooltip_data()
    {
        QTest::addColumn<bool>("dev");
        QTest::addColumn<bool>("globalKeys");
        QTest::addColumn<QString>("regionKeys");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("release") << false << true << "F6" << "Tessary · F6 截图";
        QTest::newRow("developer build") << true << true << "F6" << "[DEV] Tessary · F6 截图";
        QTest::newRow("cleared key") << false << true << "" << "Tessary · 右键点图标截图";
        // A key that does nothing outside the program is not offered.
        QTest::newRow("no global hotkeys") << false << false << "F6" << "Tessary · 右键点图标截图";
        QTest::newRow("no global hotkeys, developer build") << true << false << "F6" << "[DEV] Tessary · 右键点图标截图";
    }
    void iconAndTooltip()
    {
        QFETCH(bool, dev);
        QFETCH(bool, globalKeys);
        QFETCH(QString, regionKeys);
        QFETCH(QString, tooltip);
        if (dev)
            qputenv("TESSARY_DEV", "1");
        // As the hotkey service would answer with every key held, or none.
        ui::setGlobalKeyQuery([globalKeys](const QKeySequence&) { return globalKeys; });
        // The query is global to the program. The guard removes it even when a failed check
        // returns early, so later tests do not inherit this row's answer.
        const auto restore = qScopeGuard([] { ui::setGlobalKeyQuery({}); });
        // The key has to be set before initialize(), which builds the tooltip from it. It goes
        // back to F6 right after, before the first comparison: in the "cleared key" row the
        // tooltip must still offer the right click although the configuration holds F6 again.
        ConfigManager::instance().setCaptureRegionHotkey(QKeySequence(regionKeys));
        m_tray->initialize();
        ConfigManager::instance().setCaptureRegionHotkey(QKeySequence(QStringLiteral("F6")));
        QSystemTrayIcon* icon = m_tray->trayIcon();
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->toolTip(), tooltip);
        // Built once: a later change of the key leaves it alone.
        ConfigManager::instance().setCaptureRegionHotkey(QKeySequence(QStringLiteral("F10")));
        QCOMPARE(icon->toolTip(), tooltip);
        ConfigManager::instance().setCaptureRegionHotkey(QKeySequence(QStringLiteral("F6")));
        // QIcon has no comparison of its own, so both icons are rendered at 32 pixels and compared
        // as images.
        const QImage shown = icon->icon().pixmap(32).toImage();
        const QImage expected = (dev ? IconFactory::appLogoIconWithDevBadge() : IconFactory::appLogoIcon()).pixmap(32).toImage();
        QCOMPARE(shown, expected);
        QCOMPARE(icon->contextMenu(), m_tray->menu());
    }

    void clicksOnTheIcon()
    {
        m_tray->initialize();
        QSignalSpy region(m_tray.get(), &TrayService::captureRegionRequested);
        QSignalSpy history(m_tray.get(), &TrayService::openHistoryRequested);
        // The icon's signal is emitted by hand, which needs no real clicks. Of the four activation
        // reasons, exactly one may ask for a region capture and exactly one for the history; a
        // middle click that also captured would make the first count 2.
        Q_EMIT m_tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
        Q_EMIT m_tray->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
        Q_EMIT m_tray->trayIcon()->activated(QSystemTrayIcon::Context);
        Q_EMIT m_tray->trayIcon()->activated(QSystemTrayIcon::MiddleClick);
        QCOMPARE(region.size(), 1);
        QCOMPARE(history.size(), 1);
    }

    void rowsInOrder()
    {
        m_tray->initialize();
        // Built from the running program's version, so the expected list holds across version
        // changes.
        const QString header = QStringLiteral("Tessary · v%1").arg(QCoreApplication::applicationVersion());
        // The full list, hidden rows included. The replay row reads "停止回放「」" because no replay has
        // been named yet.
        const QStringList expected{header, "-",
                                   "⏺ 后台模式运行中（AI 隔离桌面）", "停止后台模式", "-",
                                   "停止回放「」", "-",
                                   "区域截图", "全屏截图", "延时截图", "录屏…", "滚动截图…", "屏幕批注", "从剪贴板钉图", "-",
                                   "控制中心…", "历史记录", "打开保存目录", "钉图会话", "-",
                                   "AI 工具", "AI 对话…", "操作流…", "快速 OCR", "问 AI 关于…", "AI 智能标注", "-",
                                   "全局鼠标手势", "主题", "设置…", "关于", "快捷键速查", "检查更新", "-", "退出"};
        QCOMPARE(rowTexts(m_tray->menu()), expected);
        // Background rows start hidden; no administrator row on this platform.
        const QStringList shown = rowTexts(m_tray->menu(), true);
        // The third shown row is already the region capture, which proves that the background and
        // replay rows are hidden together with the separators that follow them.
        QCOMPARE(shown.mid(0, 3), (QStringList{header, "-", "区域截图"}));
        QCOMPARE(rowByPath(m_tray->menu(), "延时截图")->menu()->actions().size(), 5);
        QCOMPARE(rowTexts(rowByPath(m_tray->menu(), "延时截图")->menu()),
                 (QStringList{"3 秒后", "5 秒后", "10 秒后", "-", "自定义…"}));
        QCOMPARE(rowTexts(rowByPath(m_tray->menu(), "钉图会话")->menu()),
                 (QStringList{"全部隐藏", "全部显示", "-", "清空所有钉图"}));
        QCOMPARE(rowTexts(rowByPath(m_tray->menu(), "主题")->menu()), (QStringList{"亮色", "暗色", "-", "跟随系统"}));
        QVERIFY(!rowByPath(m_tray->menu(), header)->isEnabled());
        QVERIFY(!rowByPath(m_tray->menu(), "AI 工具")->isEnabled());
        QCOMPARE(rowByPath(m_tray->menu(), "AI 工具")->font().weight(), QFont::Bold);
        QCOMPARE(rowByPath(m_tray->menu(), "控制中心…")->toolTip(),
                 QStringLiteral("应用总入口：历史 / 钉图 / 操作流 / 设置集中在一处"));
    }

    void replayRow()
    {
        m_tray->initialize();
        QMenu* menu = m_tray->menu();
        QSignalSpy stop(m_tray.get(), &TrayService::stopReplayRequested);
        // A name shows the row and its separator, an empty name hides both. The header and its
        // separator take places 0 and 1, so the replay pair starts at 2 while the background rows
        // are hidden.
        m_tray->setReplayActive(QStringLiteral("demo"));
        QCOMPARE(rowTexts(menu, true).mid(2, 2), (QStringList{"停止回放「demo」", "-"}));
        rowByPath(menu, "停止回放「demo」")->trigger();
        QCOMPARE(stop.count(), 1);
        m_tray->setReplayActive(QString());
        QCOMPARE(rowTexts(menu, true).mid(0, 3).last(), QStringLiteral("区域截图"));
    }

    void rowSignals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("arg");  // -1: no argument
        // The path doubles as the name of the data row, so a failure names the menu row. The
        // signature must be written in Qt's normalised form, without spaces or parameter names,
        // since it is compared as bytes with methodSignature().
        const auto row = [](const char* path, const char* sig, int arg = -1) {
            QTest::newRow(path) << QString::fromUtf8(path) << QByteArray(sig) << arg;
        };
        row("区域截图", "captureRegionRequested()");
        row("全屏截图", "captureFullscreenRequested()");
        row("延时截图/3 秒后", "captureDelayedRequested(int)", 3);
        row("延时截图/5 秒后", "captureDelayedRequested(int)", 5);
        row("延时截图/10 秒后", "captureDelayedRequested(int)", 10);
        row("录屏…", "recordingRequested()");
        row("滚动截图…", "scrollCaptureRequested()");
        row("屏幕批注", "screenAnnotateRequested()");
        row("从剪贴板钉图", "pasteAsPinRequested()");
        row("控制中心…", "controlCenterRequested()");
        row("历史记录", "openHistoryRequested()");
        row("打开保存目录", "openSaveDirRequested()");
        row("钉图会话/全部隐藏", "hideAllPinsRequested()");
        row("钉图会话/全部显示", "showAllPinsRequested()");
        row("钉图会话/清空所有钉图", "clearAllPinsRequested()");
        row("AI 对话…", "aiChatRequested()");
        row("操作流…", "openWorkflowsRequested()");
        row("快速 OCR", "quickOcrRequested()");
        row("问 AI 关于…", "quickAiRequested()");
        row("AI 智能标注", "quickAnnotateRequested()");
        row("设置…", "settingsRequested()");
        row("关于", "aboutRequested()");
        row("快捷键速查", "cheatsheetRequested()");
        row("检查更新", "checkUpdateRequested()");
        // This row is hidden while background mode is off, as it is here; triggering its action
        // must emit the signal all the same.
        row("停止后台模式", "stopBackgroundModeRequested()");
        row("退出", "quitRequested()");
    }
    // Triggers one row and checks that exactly one signal came out and that it was the expected
    // one. A total of 1 alone would accept the wrong signal, and the wanted count alone would miss
    // an extra one.
    void rowSignals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, signal);
        QFETCH(int, arg);
        m_tray->initialize();
        // Count every request signal, so a row that emits a second one shows.
        const QMetaObject* mo = m_tray->metaObject();
        // The spies are held by pointer: a QSignalSpy cannot be moved, and "wanted" has to stay
        // valid while the vector grows.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        QSignalSpy* wanted = nullptr;
        // Starting at methodOffset() leaves out what QObject declares, such as destroyed(); a
        // signal added to TrayService later is watched without a change here.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal)
                continue;
            spies.push_back(std::make_unique<QSignalSpy>(m_tray.get(), m));
            if (m.methodSignature() == signal)
                wanted = spies.back().get();
        }
        // Null when the signature in the table matches no signal of the class, for instance after
        // a rename or a changed parameter.
        QVERIFY(wanted);
        QAction* action = rowByPath(m_tray->menu(), path);
        QVERIFY(action);
        action->trigger();
        int total = 0;
        for (const auto& s : spies)
            total += int(s->size());
        QCOMPARE(total, 1);
        QCOMPARE(wanted->size(), 1);
        if (arg >= 0)
            QCOMPARE(wanted->at(0).at(0).toInt(), arg);
    }

    void customDelay_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << 12 << true;
        QTest::newRow("clamped to 60") << 99 << true;
        QTest::newRow("cancelled") << 12 << false;
    }
    // The custom delay row opens a modal box, so trigger() does not return until the box is
    // closed. The timer must therefore be set before the trigger; it fires inside the box's own
    // event loop, reads the limits, enters the value and closes it. If no box is open by then, the
    // three numbers stay at -1 and the first comparison fails.
    void customDelay()
    {
        QFETCH(int, value);
        QFETCH(bool, accept);
        m_tray->initialize();
        QSignalSpy delayed(m_tray.get(), &TrayService::captureDelayedRequested);
        int start = -1, minimum = -1, maximum = -1;
        QTimer::singleShot(200, this, [&] {
            auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            start = dlg->intValue();
            minimum = dlg->intMinimum();
            maximum = dlg->intMaximum();
            // A spin box limits setValue() to its range: 99 becomes 60, and the signal must then
            // carry 60, which is the qMin(value, 60) below.
            dlg->findChild<QSpinBox*>()->setValue(value);
            accept ? dlg->accept() : dlg->reject();
        });
        rowByPath(m_tray->menu(), "延时截图/自定义…")->trigger();
        QCOMPARE(start, 5);
        QCOMPARE(minimum, 1);
        QCOMPARE(maximum, 60);
        QCOMPARE(delayed.size(), accept ? 1 : 0);
        if (accept)
            QCOMPARE(delayed.at(0).at(0).toInt(), qMin(value, 60));
    }

    void hotkeyRows()
    {
        m_tray->initialize();
        QMenu* menu = m_tray->menu();
        // The shortcut stays set on the action even when the menu does not show it; the checks
        // below are about what is displayed, not about the stored key.
        QCOMPARE(rowByPath(menu, "区域截图")->shortcut(), QKeySequence(QStringLiteral("F6")));
        // The hotkey service holds no key on this desktop: the key is left out
        // of the row, and the row's tooltip says so and that the row itself is
        // the way in.
        QCOMPARE(HotkeyService::instance().registeredCount(), 0);
        QAction* region = rowByPath(menu, "区域截图");
        QVERIFY(!region->isShortcutVisibleInContextMenu());
        QVERIFY(ui::KeyMenu::rowKeyMuted(region));
        QVERIFY(region->toolTip().contains(QStringLiteral("F6")));
        QVERIFY(region->toolTip().contains(QStringLiteral("不可用")));
        QVERIFY(menu->toolTipsVisible());
        QCOMPARE(rowByPath(menu, "钉图会话/全部显示")->shortcut(), QKeySequence(QStringLiteral("F9")));
        QVERIFY(rowByPath(menu, "滚动截图…")->shortcut().isEmpty());

        QAction* rec = rowByPath(menu, "录屏…");
        // The row follows the configuration while the menu exists, with no second initialize().
        ConfigManager::instance().setRecordingHotkey(QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        QCOMPARE(rec->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        // An empty key is not the same as an unavailable one: the row shows no key, but it is not
        // marked as muted and its tooltip makes no complaint.
        ConfigManager::instance().setRecordingHotkey(QKeySequence());
        QVERIFY(rec->shortcut().isEmpty());
        QVERIFY(!rec->isShortcutVisibleInContextMenu());
        QVERIFY(!ui::KeyMenu::rowKeyMuted(rec));
        QVERIFY(!rec->toolTip().contains(QStringLiteral("不可用")));
        ConfigManager::instance().setRecordingHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+R")));

        // Empty means that each declared hotkey either has its row or a stated reason for having
        // none. Of the eleven declared, killSwitch is the one with a reason.
        QVERIFY(m_tray->missingHotkeyRows().isEmpty());
        const QStringList ids = TrayService::declaredHotkeyIds();
        QCOMPARE(ids.size(), 11);
        QCOMPARE(ids.at(8), QStringLiteral("killSwitch"));
        QVERIFY(TrayService::hotkeyRowSkipReason(QStringLiteral("killSwitch")).startsWith(QStringLiteral("自动化急停")));
        QVERIFY(TrayService::hotkeyRowSkipReason(QStringLiteral("captureRegion")).isNull());
        // An unknown id also gets a null reason, so null alone does not prove that a hotkey has a
        // row.
        QVERIFY(TrayService::hotkeyRowSkipReason(QStringLiteral("unknown")).isNull());
        // Where an action is reached without its key: nowhere else named for
        // one with a tray row, a place for the one without; a workflow runs
        // from the page the workflows row opens.
        for (const hotkeysettings::Setting* row : hotkeysettings::all())
            QCOMPARE(TrayService::reachWithoutTrayRow(row->hotkeyId).isEmpty(),
                     TrayService::hotkeyRowSkipReason(QString::fromLatin1(row->id)).isNull());
        QVERIFY(TrayService::reachWithoutTrayRow(hotkeyid::FirstWorkflow).contains(QStringLiteral("「操作流…」")));
    }

    // A stored key typed with Shift ("Ctrl+Shift+!", as Qt once reported
    // Ctrl+Shift+1) goes on the row as the key pressed, Shift kept, as the
    // Shortcuts tab now records it; the stored setting is left as it was.
    void hotkeyRowTakesTheKeyAsTyped_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("row");
        QTest::newRow("stored symbol") << "Ctrl+Shift+!" << "Ctrl+Shift+1";
        QTest::newRow("another symbol") << "Ctrl+Shift+@" << "Ctrl+Shift+2";
        QTest::newRow("the key itself") << "Ctrl+Shift+1" << "Ctrl+Shift+1";
        QTest::newRow("a letter with Shift") << "Ctrl+Shift+R" << "Ctrl+Shift+R";
    }
    void hotkeyRowTakesTheKeyAsTyped()
    {
        QFETCH(QString, stored);
        QFETCH(QString, row);
        ConfigManager& config = ConfigManager::instance();
        const QKeySequence before = config.recordingHotkey();
        // Puts the recording key back on every way out, failed checks included, since the
        // configuration outlives this test.
        const auto restore = qScopeGuard([&] { config.setRecordingHotkey(before); });
        // PortableText is used for reading and for both comparisons, so the strings do not depend
        // on the platform or the language.
        config.setRecordingHotkey(QKeySequence::fromString(stored, QKeySequence::PortableText));
        m_tray->initialize();
        QAction* rec = rowByPath(m_tray->menu(), "录屏…");
        QCOMPARE(rec->shortcut().toString(QKeySequence::PortableText), row);
        QVERIFY2(rec->toolTip().contains(row), qPrintable(rec->toolTip()));
        // The conversion is for display only: with "Ctrl+Shift+!" stored, the row says
        // "Ctrl+Shift+1" and the setting still reads "Ctrl+Shift+!".
        QCOMPARE(config.recordingHotkey().toString(QKeySequence::PortableText), stored);
    }

    // The one test that asks before initialize(). The eleven declared hotkeys less killSwitch,
    // which is excused, leave the ten expected here.
    void selfCheckBeforeMenu()
    {
        // Without a menu no row is bound: every tray hotkey is missing.
        QCOMPARE(m_tray->missingHotkeyRows().size(), 10);
        QVERIFY(!m_tray->missingHotkeyRows().contains(QStringLiteral("killSwitch")));
    }

    void updateRow_data()
    {
        // The phase is kept as a plain number and cast to UpdateService::Phase in the test. An
        // empty signal marks a phase in which the row is disabled and is not triggered.
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("pct");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("idle") << 0 << -1 << "检查更新" << true << QByteArray("checkUpdateRequested");
        QTest::newRow("checking") << 1 << -1 << "正在检查更新…" << false << QByteArray();
        QTest::newRow("available") << 2 << -1 << "检查更新" << true << QByteArray("checkUpdateRequested");
        // An unknown percentage, -1, is shown as 0%, never as a negative number.
        QTest::newRow("downloading, no pct") << 3 << -1 << "下载更新中 0%" << false << QByteArray();
        QTest::newRow("downloading 42") << 3 << 42 << "下载更新中 42%" << false << QByteArray();
        QTest::newRow("ready") << 4 << -1 << "重启更新 ✓" << true << QByteArray("restartUpdateRequested");
        QTest::newRow("installing") << 5 << -1 << "正在安装…" << false << QByteArray();
    }
    void updateRow()
    {
        QFETCH(int, phase);
        QFETCH(int, pct);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QByteArray, signal);
        m_tray->initialize();
        QSignalSpy check(m_tray.get(), &TrayService::checkUpdateRequested);
        QSignalSpy restart(m_tray.get(), &TrayService::restartUpdateRequested);
        m_tray->setUpdatePhase(UpdateService::Phase(phase), pct);
        const QList<QAction*> rows = m_tray->menu()->actions();
        // Found by position because its text is what changes with the phase. The menu ends with
        // this row, a separator and the quit row, so a row added after it would shift the index.
        QAction* row = rows.at(rows.size() - 3);  // then the separator and 退出
        QCOMPARE(row->text(), text);
        QCOMPARE(row->isEnabled(), enabled);
        if (!signal.isEmpty()) {
            row->trigger();
            // Both spies are checked for each phase: "ready" must ask for the restart and not for
            // another check as well.
            QCOMPARE(check.size(), signal == "checkUpdateRequested" ? 1 : 0);
            QCOMPARE(restart.size(), signal == "restartUpdateRequested" ? 1 : 0);
        }
        // A value outside the phases is stored and changes nothing shown. (7:
        // past the phases, yet a value the enumeration can hold; 8 and up
        // would be undefined behaviour before the call is even made.)
        m_tray->setUpdatePhase(UpdateService::Phase(7), 7);
        QCOMPARE(int(m_tray->updatePhase()), 7);
        QCOMPARE(row->text(), text);
    }

    void backgroundMode()
    {
        m_tray->initialize();
        QMenu* menu = m_tray->menu();
        const QString base = m_tray->trayIcon()->toolTip();
        // A toast with a known text is put up before a step so that the step's own toast, or its
        // absence, can be seen. The first setBackgroundMode(true) replaces the marker. It is then
        // put up again, and it must survive both the repeated call and the switch back to off,
        // neither of which may announce anything.
        ToastNotification::notify(QStringLiteral("start"), QStringLiteral("marker"), 20000);
        m_tray->setBackgroundMode(true);
        QVERIFY(visibleToastText().contains(QStringLiteral("后台模式已启动")));
        ToastNotification::notify(QStringLiteral("again"), QStringLiteral("marker"), 20000);
        m_tray->setBackgroundMode(true);
        QVERIFY(visibleToastText().contains(QStringLiteral("marker")));
        QCOMPARE(rowTexts(menu, true).mid(2, 3), (QStringList{"⏺ 后台模式运行中（AI 隔离桌面）", "停止后台模式", "-"}));
        QCOMPARE(m_tray->trayIcon()->toolTip(), base + QStringLiteral(" · 后台模式运行中"));
        // A recording replaces the tooltip; its end restores the plain one.
        m_tray->setRecordingActive(true);
        QCOMPARE(m_tray->trayIcon()->toolTip(), QStringLiteral("Tessary · 正在录制"));
        m_tray->setRecordingActive(false);
        QCOMPARE(m_tray->trayIcon()->toolTip(), base);
        m_tray->setBackgroundMode(false);
        QVERIFY(visibleToastText().contains(QStringLiteral("marker")));
        QCOMPARE(rowTexts(menu, true).at(2), QStringLiteral("区域截图"));
        QCOMPARE(m_tray->trayIcon()->toolTip(), base);
    }

    void recordingIcon()
    {
        m_tray->initialize();
        QSystemTrayIcon* icon = m_tray->trayIcon();
        const QImage idle = icon->icon().pixmap(32).toImage();
        m_tray->setRecordingActive(true);
        // The cache key changes whenever a new icon is set, even one with equal pixels. Comparing
        // it after the second call shows that a repeated state does not set the icon again, which
        // an image comparison could not tell.
        const qint64 key = icon->icon().cacheKey();
        QCOMPARE(icon->icon().pixmap(32).toImage(), IconFactory::appLogoIconWithRecordingBadge().pixmap(32).toImage());
        // Guards the comparison above: if the badge were not drawn, both recording images could be
        // equal and still look like the idle icon.
        QVERIFY(icon->icon().pixmap(32).toImage() != idle);
        m_tray->setRecordingActive(true);
        QCOMPARE(icon->icon().cacheKey(), key);
        m_tray->setRecordingActive(false);
        QCOMPARE(icon->icon().pixmap(32).toImage(), idle);
    }

    void withoutTrayIconOnlyStatesAndToasts()
    {
        // Never initialised: setters store, toasts still show.
        m_tray->setRecordingActive(true);
        m_tray->setUpdatePhase(UpdateService::Ready, -1);
        QCOMPARE(m_tray->updatePhase(), UpdateService::Ready);
        m_tray->setBackgroundMode(true);
        QVERIFY(visibleToastText().contains(QStringLiteral("后台模式已启动")));
        // The title holds markup on purpose: it must reach the label as written, neither stripped
        // nor escaped.
        m_tray->showMessage(QStringLiteral("标题 <b>"), QStringLiteral("正文"));
        QVERIFY(visibleToastText().contains(QStringLiteral("标题 <b>")));
    }

    void gestureRow()
    {
        // Set before the menu is built, so the row has to take its first state from the
        // configuration. The test then goes both ways: a changed setting updates the row, and a
        // triggered row changes the setting, which ends as false again.
        ConfigManager::instance().setGlobalMouseEnabled(false);
        m_tray->initialize();
        QAction* row = rowByPath(m_tray->menu(), "全局鼠标手势");
        QVERIFY(row->isCheckable());
        QVERIFY(!row->isChecked());
        QCOMPARE(row->text(), QStringLiteral("全局鼠标手势"));
        ConfigManager::instance().setGlobalMouseEnabled(true);
        QVERIFY(row->isChecked());
        QCOMPARE(row->text(), QStringLiteral("全局鼠标手势\t✓"));
        row->trigger();
        QVERIFY(!ConfigManager::instance().globalMouseEnabled());
        QCOMPARE(row->text(), QStringLiteral("全局鼠标手势"));
    }

    void themeRows()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setTheme(QStringLiteral("auto"));
        m_tray->initialize();
        QMenu* themes = rowByPath(m_tray->menu(), "主题")->menu();
        // Returns every checked row instead of the first, so a choice that left the previous theme
        // checked as well would fail the comparison.
        const auto checked = [themes] {
            QStringList out;
            for (QAction* a : themes->actions())
                if (a->isChecked())
                    out << a->text();
            return out;
        };
        QCOMPARE(checked(), QStringList{"跟随系统"});
        rowByPath(themes, "暗色")->trigger();
        QCOMPARE(c.theme(), QStringLiteral("dark"));
        QCOMPARE(checked(), QStringList{"暗色"});
        c.setTheme(QStringLiteral("light"));
        QCOMPARE(checked(), QStringList{"亮色"});
    }

    void lookFollowsTheme()
    {
        ConfigManager& c = ConfigManager::instance();
        c.setTheme(QStringLiteral("light"));
        m_tray->initialize();
        QMenu* menu = m_tray->menu();
        const QString lightQss = menu->styleSheet();
        QVERIFY(lightQss.contains(QStringLiteral("icon-size: 14px")));
        QVERIFY(lightQss.contains(QStringLiteral("min-height: 14px")));
        QVERIFY2(!lightQss.contains(QLatin1Char('@')), qPrintable(lightQss));
        QVERIFY(lightQss.contains(QStringLiteral("#ffffff"), Qt::CaseInsensitive));

        // Every row with a kind has an icon in the theme's secondary text colour.
        const auto iconColour = [](QAction* a) {
            // Takes the first fully opaque pixel, because the half-transparent ones at a line's
            // edge are not reliable for colour. An icon without such a pixel gives black, which
            // equals neither expected colour, so it fails.
            const QImage img = a->icon().pixmap(32).toImage();
            QColor best;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) == 255)
                        return QColor(img.pixel(x, y)).rgb();
            return best.rgb();
        };
        // The actions are fetched once and checked again after the switch to dark: the theme
        // change has to recolour the icons of the existing rows.
        QAction* crop = rowByPath(menu, "区域截图");
        QAction* clock = rowByPath(menu, "延时截图/3 秒后");
        QAction* trash = rowByPath(menu, "钉图会话/清空所有钉图");
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->property(TrayService::kIconKindProp).isValid())
                QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        QCOMPARE(iconColour(crop), QColor(0x6b, 0x62, 0x55).rgb());
        QCOMPARE(iconColour(clock), QColor(0x6b, 0x62, 0x55).rgb());

        c.setTheme(QStringLiteral("dark"));
        QVERIFY(menu->styleSheet() != lightQss);
        QVERIFY(menu->styleSheet().contains(QStringLiteral("#26221a"), Qt::CaseInsensitive));
        QCOMPARE(iconColour(crop), QColor(0xb5, 0xac, 0x9c).rgb());
        QCOMPARE(iconColour(clock), QColor(0xb5, 0xac, 0x9c).rgb());
        QCOMPARE(iconColour(trash), QColor(0xb5, 0xac, 0x9c).rgb());

        // The disabled header keeps its coloured logo.
        QAction* header = menu->actions().first();
        // QIcon greys a picture by itself when it has none for the disabled state, and the header
        // is a disabled row. Equal images prove that the logo is supplied for that state too. Both
        // are converted to one format because QImage treats images of different formats as
        // unequal.
        const QImage disabled = header->icon().pixmap(32, QIcon::Disabled).toImage();
        const QImage normal = header->icon().pixmap(32, QIcon::Normal).toImage();
        QCOMPARE(disabled.convertToFormat(QImage::Format_ARGB32), normal.convertToFormat(QImage::Format_ARGB32));
        // Back to light, as initTestCase() set it, for the tests that follow.
        c.setTheme(QStringLiteral("light"));
    }

    void menuOpensOnTheTray()
    {
        // The icon is a real window embedded in the tray host (found with
        // xwininfo, as a user's tools would); a right click on it opens the menu.
        m_tray->initialize();
        QRect onScreen;
        // The assignment inside the condition runs the search again on each try, so onScreen holds
        // the successful result afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!(onScreen = trayIconWindow()).isEmpty(), 10000);
        // The host is started at the top edge, aligned right and 24 pixels high. An icon at 1897,1
        // of 22 x 22 has its top at 1 and its right edge at 1918, and passes.
        QVERIFY2(onScreen.top() < 24 && onScreen.right() > 1800, qPrintable(QStringLiteral("icon at %1,%2")
                     .arg(onScreen.x()).arg(onScreen.y())));
        // The click goes to the middle of the icon, 1907,11 in that example. Button 3 is the right
        // one; it travels through the X server, so this covers the path that the directly emitted
        // signals in clicksOnTheIcon() leave out.
        const QString x = QString::number(onScreen.center().x());
        const QString y = QString::number(onScreen.center().y());
        QCOMPARE(test::runProgram(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), x, y, QStringLiteral("click"), QStringLiteral("3")}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_tray->menu()->isVisible(), 5000);
        m_tray->menu()->hide();
    }

private:
    // Qt keeps using argc and argv for as long as the application object lives, so they are
    // members declared before m_app and are destroyed after it.
    int m_argc = 1;
    // On X11 Qt takes the window's instance name from this argument, and trayIconWindow() searches
    // for "tst_trayservice": the two must be changed together.
    char m_arg0[20] = "tst_trayservice";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    std::unique_ptr<TrayService> m_tray;
};

namespace {

// A tray host on the private display, started as the test session starts its own.
class PrivateTrayHost {
public:
    // Returns true only once the host owns the tray selection. After a successful spawn the
    // process id stays set even if a later step returns false, so the destructor still ends the
    // child. The private display must be up first, since the child inherits this process's
    // environment.
    bool start()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* args[] = {const_cast<char*>("trayer"), const_cast<char*>("--edge"), const_cast<char*>("top"),
                        const_cast<char*>("--align"), const_cast<char*>("right"),
                        const_cast<char*>("--widthtype"), const_cast<char*>("request"),
                        const_cast<char*>("--height"), const_cast<char*>("24"),
                        const_cast<char*>("--transparent"), const_cast<char*>("false"), nullptr};
        const int rc = posix_spawnp(&m_pid, "trayer", &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            // The process id is unspecified after a failed spawn; zero keeps the destructor from
            // signalling an unrelated process.
            m_pid = 0;
            return false;
        }
        // Ready once it owns the tray's selection: icons dock from then on.
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy)
            return false;
        // The selection's name ends in the screen number, here screen 0.
        const Atom tray = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
        QElapsedTimer clock;
        clock.start();
        const qint64 bound = tessary::test::scaledMs(30000);
        bool owned = false;
        // The owner is asked before the clock, so "owned" holds the latest answer when the loop
        // ends, be it by success or by the time limit. Between two tries it sleeps 50 ms.
        while (!(owned = XGetSelectionOwner(dpy, tray) != None) && clock.elapsed() < bound)
            usleep(50000);
        XCloseDisplay(dpy);
        return owned;
    }
    ~PrivateTrayHost()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Waits for the host to be gone, so that it leaves no zombie and no longer uses the
            // display when that is taken down.
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = 0;
};

}  // namespace

// The order matters: the user folders are redirected before anything reads the configuration, then
// come the display, the host and the test object. The locals are destroyed in reverse, so the host
// ends while its X server still runs. The Application is created only in initTestCase(), by which
// time the display and the tray are ready. If either cannot be started, the program returns 1
// without running a test.
TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // A display, window manager and tray host of this test's own: the test
    // clicks into the tray, and tests running alongside must not get in between.
    tessary::test::PrivateDisplay display;
    PrivateTrayHost host;
    if (!display.start(true)) {
        std::fprintf(stderr, "could not start a private X server with openbox\n");
        return 1;
    }
    if (!host.start()) {
        std::fprintf(stderr, "trayer did not take the tray on the private X server\n");
        return 1;
    }
    TestTrayService tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_trayservice.moc"
