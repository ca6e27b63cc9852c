// The hub's assembly and wiring: the Start page's texts and cards, the
// window-capture picker, the navigation hooks, the pins-page actions with
// their confirmations, the cheat sheet and the settings actions.

#include "app/hubwiring.h"
#include "capture/cheatsheetdialog.h"
#include "history/historypanel.h"
#include "platform/hiddendesktopservice.h"
#include "platform/sandboxpanel.h"
#include "mcp/setup/mcppanel.h"
#include "pins/pinspanel.h"
#include "recording/recordingservice.h"
#include "recording/recordpanel.h"
#include "settings/settingspanel.h"
#include "workflow/workflowpanel.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/navigation.h"
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "pins/pinmanager.h"
#include "platform/winquery.h"
#include "shell/trayservice.h"
#include "ui/toastnotification.h"
#include "ui/plaintext.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/kbd.h"
#include "ui/formrow.h"
#include "pins/pinwindow.h"
#include "tests/support/apptest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWidgetAction>

#include <memory>

using namespace tessary;
using Page = ControlCenter::Page;
using CloseAction = ControlCenter::CloseAction;

namespace {

// Builds a made-up window record for the picker tests. The id comes back later through the menu
// entry's data, and an empty process stands for a window known by its title alone.
winquery::WindowInfo window(quint64 id, const QString& title, const QString& process = {},
                            bool minimized = false)
{
    winquery::WindowInfo w;
    w.hwnd = id;
    w.title = title;
    w.process = process;
    w.minimized = minimized;
    return w;
}

// The window entries of the picker's menu (neither the filter nor separators).
QList<QAction*> entries(QMenu* menu)
{
    // The picker's notice lines, such as the count of windows left out, are ordinary actions too,
    // so they are in this list. Callers tell them from windows by their being disabled.
    QList<QAction*> out;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a))
            out << a;
    }
    return out;
}

// The picker call returns nothing, so the menu is looked up by object name among the parent's
// children. Give each call a fresh parent, or a menu from an earlier call could be the one found.
// The result is null when no menu was made.
QMenu* openPicker(QWidget* parent)
{
    showWindowCapturePicker(parent);
    QMenu* menu = parent->findChild<QMenu*>(QStringLiteral("HubWindowPicker"));
    return menu;
}

// The record lives in memory only and is not put in the store. Its creation time is the moment of
// the call, so any age worked out from it within the same test reads as under a minute.
ShotRecord shot(const QString& path, const QString& category, bool favourite = false,
                const QString& filename = QStringLiteral("Tessary_20260101_000000.png"))
{
    ShotRecord r;
    r.id = 1;
    r.path = path;
    r.filename = filename;
    r.category = category;
    r.pinned = favourite;
    r.createdAt = QDateTime::currentDateTime();
    return r;
}

// Counts the saved pins through a connection of its own, so it sees what is in the database file
// and not what the pin manager holds in memory. It returns −1 when the database cannot be opened
// or queried, which no test can mistake for an empty table.
int savedPinRows()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
    db.setDatabaseName(StorageService::instance().dbPath());
    int n = -1;
    // The query lives inside this block so that it is gone before the connection is closed and
    // removed.
    if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM pinned_sessions")) && q.next())
            n = q.value(0).toInt();
    }
    db.close();
    // Qt expects no QSqlDatabase object to refer to a connection when it is removed. Assigning an
    // empty one drops the last reference, which frees the name for the next call; the polling
    // checks call this function many times over.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return n;
}

}  // namespace

// The slots run in the order they are declared and share one application, one hub, one store and
// one pin manager. assemblesOnce opens the hub that later slots read through main::hubGuard, so a
// slot moved ahead of it may find null pointers. Slots that depend on counts or open pins set or
// read their own starting state first.
class TestHubWiring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The application has to exist before the pin manager and the wiring, which are built on it.
    // The hub itself is not opened here; that is left to assemblesOnce.
    void initTestCase()
    {
        QVERIFY(test::startApplication(m_app, m_argc, m_argv));
        m_pins = new PinManager(m_app.get());
        HubServices services;
        services.pins = m_pins;
        // A recording request is only counted, so the tests can check the wiring without starting
        // a recording.
        services.requestRecording = [this] { ++m_recordings; };
        wireHub(services);
        // Replaces the confirmation question, so that no dialog waits for a user. Each question is
        // kept as "title|text|yes label" and answered with m_answer; tests then check the start
        // and the end of that string.
        hubdetail::setConfirm([this](QWidget*, const QString& title, const QString& text, const QString& yes,
                                     const QString&) {
            m_asked << title + QLatin1Char('|') + text + QLatin1Char('|') + yes;
            return m_answer;
        });
    }
    void cleanupTestCase()
    {
        // The hooks hold functions supplied by the tests, and the confirmation one captures this
        // object. They are emptied here so that nothing can call into the test object after it is
        // gone.
        hubdetail::setWindowSource({}, {});
        hubdetail::setConfirm({});
        m_pins->closeAll(false);
        // The hub is a widget, so it must be destroyed while the application still lives; m_app
        // goes only with the test object. Deleting a null pointer does nothing, so this also holds
        // when no hub was opened.
        delete main::hubGuard.data();
    }

    // Start page texts ----------------------------------------------------

    void age_data()
    {
        // The rows sit on both sides of each change of unit. Units are cut down, not rounded: 3599
        // seconds is 59.98 minutes and reads as 59, and 86399 seconds is just short of 24 hours
        // and reads as 23. A time in the future, as after a clock change, counts as just now.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-30) << "刚刚";
        QTest::newRow("0") << qint64(0) << "刚刚";
        QTest::newRow("59") << qint64(59) << "刚刚";
        QTest::newRow("60") << qint64(60) << "1 分钟前";
        QTest::newRow("3599") << qint64(3599) << "59 分钟前";
        QTest::newRow("3600") << qint64(3600) << "1 小时前";
        QTest::newRow("86399") << qint64(86399) << "23 小时前";
        QTest::newRow("86400") << qint64(86400) << "1 天前";
    }
    void age()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(hubtext::age(seconds), text);
    }

    void closeAction_data()
    {
        // The setting is matched exactly, with no trimming and no folding of case. Whatever is not
        // "quit" or "ask" falls back to the tray, which keeps the program running when the stored
        // value is damaged.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<CloseAction>("action");
        QTest::newRow("quit") << "quit" << CloseAction::Quit;
        QTest::newRow("ask") << "ask" << CloseAction::Ask;
        QTest::newRow("tray") << "tray" << CloseAction::MinimizeToTray;
        QTest::newRow("capital Quit") << "Quit" << CloseAction::MinimizeToTray;
        QTest::newRow("blank around") << " ask" << CloseAction::MinimizeToTray;
        QTest::newRow("empty") << "" << CloseAction::MinimizeToTray;
    }
    void closeAction()
    {
        QFETCH(QString, setting);
        QFETCH(CloseAction, action);
        QCOMPARE(hubtext::closeAction(setting), action);
    }

    void recordingDetail_data()
    {
        // The text has a format, a sound part and an optional trim part. For a GIF the trim part
        // needs both gifski and the trim setting, so either one being false drops it. For MP4 it
        // appears even with both false.
        QTest::addColumn<bool>("mp4Chosen");
        QTest::addColumn<bool>("mp4Supported");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("gifski");
        QTest::addColumn<bool>("openTrim");
        QTest::addColumn<QString>("text");
        // This platform: MP4 is never named, whatever the setting says.
        QTest::newRow("mp4 chosen, unsupported") << true << false << false << true << true << "GIF · 无声 · 录完可剪";
        QTest::newRow("gif with gifski and trim") << false << false << false << true << true << "GIF · 无声 · 录完可剪";
        QTest::newRow("gif without gifski") << false << false << false << false << true << "GIF · 无声";
        QTest::newRow("gif, trim off") << false << false << false << true << false << "GIF · 无声";
        QTest::newRow("mp4 with sound") << true << true << true << false << false << "MP4 · 录制系统声音 · 录完可剪";
        QTest::newRow("mp4 without sound") << true << true << false << false << false << "MP4 · 无声 · 录完可剪";
    }
    void recordingDetail()
    {
        QFETCH(bool, mp4Chosen);
        QFETCH(bool, mp4Supported);
        QFETCH(bool, audio);
        QFETCH(bool, gifski);
        QFETCH(bool, openTrim);
        QFETCH(QString, text);
        QCOMPARE(hubtext::recordingDetail(mp4Chosen, mp4Supported, audio, gifski, openTrim), text);
    }

    void hotkeySummary()
    {
        // With nothing to register, the plain count is shown. Once some hotkeys were expected and
        // none registered, the text turns into "registered/expected" and gives the platform as the
        // reason.
        QCOMPARE(hubtext::hotkeySummary(0, 0), QStringLiteral("0 个全局热键已注册"));
        const QString none = hubtext::hotkeySummary(0, 11);
        QCOMPARE(none, QStringLiteral("0/11 个全局热键已注册（这个桌面平台暂不支持全局快捷键）"));
        // Never blames other programs for what this platform cannot do.
        QVERIFY(!none.contains(QStringLiteral("别的程序")));
    }

    void recentTag_data()
    {
        // The rows fix which tag wins when several apply: AI first, then recording, then
        // favourite, then none. AI comes from the category or from the case-sensitive file name
        // prefix. A recording's tag is the suffix of its path in capitals, not of its file name:
        // /x/r.gif gives GIF though the name ends in .png.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("kind");
        const QString plain = QStringLiteral("Tessary_20260101_000000.png");
        QTest::newRow("ai category") << "/x/a.png" << "ai" << false << plain << "AI" << 1;
        QTest::newRow("ai favourite") << "/x/a.png" << "ai" << true << plain << "AI" << 1;
        QTest::newRow("AI file name") << "/x/a.png" << "screenshot" << false << "Tessary_AI_20260101.png" << "AI" << 1;
        QTest::newRow("ai prefix in lower case") << "/x/a.png" << "screenshot" << false << "tessary_ai_1.png" << ""
                                                 << 0;
        QTest::newRow("gif recording") << "/x/r.gif" << "recording" << false << plain << "GIF" << 2;
        QTest::newRow("favourite recording") << "/x/r.gif" << "recording" << true << plain << "GIF" << 2;
        QTest::newRow("recording without suffix") << "/x/rec" << "recording" << false << plain << "录屏" << 2;
        QTest::newRow("favourite") << "/x/a.png" << "screenshot" << true << plain << "已收藏" << 3;
        QTest::newRow("plain") << "/x/a.png" << "screenshot" << false << plain << "" << 0;
    }
    void recentTag()
    {
        QFETCH(QString, path);
        QFETCH(QString, category);
        QFETCH(bool, favourite);
        QFETCH(QString, filename);
        QFETCH(QString, tag);
        QFETCH(int, kind);
        // The second argument is the "now" that the age is measured against. The record was made
        // an instant earlier, so each row expects the just-now text.
        const ControlCenter::RecentItem item =
            hubtext::recentItem(shot(path, category, favourite, filename), QDateTime::currentDateTime());
        QCOMPARE(item.tag, tag);
        QCOMPARE(int(item.tagKind), kind);
        QCOMPARE(item.time, QStringLiteral("刚刚"));
        QVERIFY(item.thumb.isNull());  // neither the file nor an internal copy exists
    }

    // Decoding and showing are separate steps. decodeRecentThumb makes the small picture,
    // keepRecentThumb stores it under its path, and recentItem only looks up what is stored. A
    // path that was decoded but not kept therefore gives a card without a picture.
    void recentThumbnails()
    {
        // A full-size shot is decoded at card size, covering 296 × 222.
        const QString file = QDir(tessary::test::testHome()).filePath(QStringLiteral("big.png"));
        QImage big(3840, 2160, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        QVERIFY(big.save(file));
        const ShotRecord bigShot = shot(file, QStringLiteral("screenshot"));
        QCOMPARE(hubtext::recentThumbSource(bigShot), file);
        // The picture is scaled until it covers the card, keeping its shape. The height decides
        // here: 2160 becomes 222, and 3840 × 222 / 2160 is 394.67, cut to 394. The width left over
        // beyond 296 is not cropped at this stage.
        QCOMPARE(hubtext::decodeRecentThumb(file).size(), QSize(394, 222));
        // Not decoded by the card itself: it shows what is kept.
        ControlCenter::RecentItem item = hubtext::recentItem(bigShot, QDateTime::currentDateTime());
        QVERIFY(item.thumb.isNull());
        QCOMPARE(item.name, QStringLiteral("big.png"));

        // A picture with an alpha channel: the card's pixmap shares the kept
        // picture's pixels, each time it is made.
        const QString clear = QDir(tessary::test::testHome()).filePath(QStringLiteral("clear.png"));
        QImage glass(640, 480, QImage::Format_ARGB32);
        glass.fill(QColor(20, 120, 200, 128));
        QVERIFY(glass.save(clear));
        // The decoded picture is stored under the same path that the record carries, which is how
        // recentItem finds it.
        hubtext::keepRecentThumb(clear, hubtext::decodeRecentThumb(clear));
        const ControlCenter::RecentItem first =
            hubtext::recentItem(shot(clear, QStringLiteral("screenshot")), QDateTime::currentDateTime());
        const ControlCenter::RecentItem again =
            hubtext::recentItem(shot(clear, QStringLiteral("screenshot")), QDateTime::currentDateTime());
        // 640 × 480 has the same 4:3 shape as the card, so one factor fits both sides: 640 ×
        // 0.4625 is 296 and 480 × 0.4625 is 222.
        QCOMPARE(first.thumb.size(), QSize(296, 222));
        // Equal addresses mean the same pixels in memory, not merely equal colours. A conversion
        // on the way to the pixmap would give each card its own copy and fail here.
        QCOMPARE(again.thumb.toImage().constBits(), first.thumb.toImage().constBits());
        // The small tolerance allows for colours stored multiplied by their alpha. Blue 200 at
        // alpha 128 is kept as about 100, and dividing back gives about 199.
        const QColor seen = again.thumb.toImage().pixelColor(100, 100);
        QVERIFY2(qAbs(seen.alpha() - 128) <= 1 && qAbs(seen.blue() - 200) <= 2, qPrintable(seen.name(QColor::HexArgb)));

        // A video takes its thumbnail from the internal copy, even though it exists.
        const QString copyName = QStringLiteral("Tessary_rec_copy.png");
        const QString copy = StorageService::internalCopyPath(copyName);
        // The folder for internal copies may not exist yet, and QImage::save does not create
        // folders.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QImage small(148, 111, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(copy));
        const QString video = QDir(tessary::test::testHome()).filePath(QStringLiteral("clip.mp4"));
        QFile v(video);
        QVERIFY(v.open(QIODevice::WriteOnly));
        // The content is plain text, so no thumbnail could come from decoding this file itself.
        v.write("not an image");
        v.close();
        const ShotRecord clip = shot(video, QStringLiteral("recording"), false, copyName);
        QCOMPARE(hubtext::recentThumbSource(clip), copy);
        item = hubtext::recentItem(clip, QDateTime::currentDateTime());
        // The tag follows the path clip.mp4, although the record's file name is that of the .png
        // copy.
        QCOMPARE(item.tag, QStringLiteral("MP4"));
        // A picture smaller than the card is enlarged: 148 × 111 doubles to 296 × 222.
        QCOMPARE(hubtext::decodeRecentThumb(copy).size(), QSize(296, 222));
    }

    // Assembly and hooks ----------------------------------------------------

    void assemblesOnce()
    {
        // Set before the hub is first opened, so that the check of closeAction below shows the
        // setting is read while the hub is being built.
        ConfigManager::instance().setCloseAction(QStringLiteral("quit"));
        QVERIFY(g_openHubAtPage);
        g_openHubAtPage(QString());
        QPointer<ControlCenter> hub = main::hubGuard;
        QVERIFY(hub);
        QVERIFY(test::waitExposed(hub));
        QVERIFY(main::hubHistoryPanel && main::hubWorkflowPanel && main::hubMcpPanel && main::hubSandboxPanel &&
                main::hubPinsPanel && main::hubRecordPanel && main::hubSettingsPanel);
        QVERIFY(hub->hasPageWidget(Page::Sandbox));
        // The history, workflow, pins, MCP and recording pages are real and attached.
        QVERIFY(hub->hasPageWidget(Page::History) && hub->hasPageWidget(Page::Workflow) &&
                hub->hasPageWidget(Page::Pins) &&
                hub->hasPageWidget(Page::Mcp) && hub->hasPageWidget(Page::Record));
        // The settings page is real and attached.
        QVERIFY(hub->hasPageWidget(Page::Settings));
        QCOMPARE(hub->closeAction(), CloseAction::Quit);

        // Kept to compare after the second opening. The same pointers then prove that the hub and
        // its panels are reused and not built again.
        QPointer<HistoryPanel> history = main::hubHistoryPanel;
        // The capital letter makes this an unknown value, so the tray is expected. As the hub held
        // Quit until now, the change also shows that the setting is read again at each opening
        // tested here.
        ConfigManager::instance().setCloseAction(QStringLiteral("Ask"));
        // Page keys are trimmed and their case is ignored, unlike the close action setting.
        g_openHubAtPage(QStringLiteral("  SETTINGS "));
        QCOMPARE(main::hubGuard.data(), hub.data());
        QCOMPARE(main::hubHistoryPanel.data(), history.data());
        QCOMPARE(hub->currentPage(), Page::Settings);
        QCOMPARE(hub->closeAction(), CloseAction::MinimizeToTray);

        // An empty key keeps the page.
        g_openHubAtPage(QString());
        QCOMPARE(hub->currentPage(), Page::Settings);
    }

    // The page follows the service: a recording whose frames wait for the
    // trim dialog has stopped, and the page offers to start again.
    void recordPageFollowsService()
    {
        // The service's signals are emitted by hand, so no recording takes place. Only the
        // connection from the service to the page is under test.
        RecordPanel* page = main::hubRecordPanel;
        QVERIFY(page);
        RecordingService& service = RecordingService::instance();
        Q_EMIT service.recordingStarted();
        QVERIFY(page->isRecording());
        Q_EMIT service.recordingReadyForTrim(QStringLiteral("/tmp/frames"), 12, 10, QStringLiteral("/tmp/out.gif"));
        QVERIFY(!page->isRecording());
        // The page has to be recording again before the failure is sent. Without this step it
        // would already be idle, and the last check would pass whatever the failure signal did.
        Q_EMIT service.recordingStarted();
        Q_EMIT service.recordingFailed(QStringLiteral("x"));
        QVERIFY(!page->isRecording());
    }

    void hubRequests()
    {
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        // The counter is shared by all the slots, so the test compares with its value at the
        // start. Each of the two requests below adds one.
        const int before = m_recordings;
        Q_EMIT hub->recordingRequested();
        Q_EMIT hub->pageForwardRequested(Page::Record);
        QCOMPARE(m_recordings, before + 2);
        Q_EMIT hub->pageForwardRequested(Page::Workflow);  // nothing
        QCOMPARE(m_recordings, before + 2);

        // The panels' navigation reaches the hub's pages.
        Q_EMIT main::hubSettingsPanel->pinsPageRequested();
        QCOMPARE(hub->currentPage(), Page::Pins);
        Q_EMIT main::hubPinsPanel->openHistoryRequested();
        QCOMPARE(hub->currentPage(), Page::History);
        Q_EMIT main::hubSettingsPanel->closeRequested();
        QCOMPARE(hub->currentPage(), Page::Start);

        // A settings save re-reads the close action without reopening.
        ConfigManager::instance().setCloseAction(QStringLiteral("ask"));
        Q_EMIT main::hubSettingsPanel->settingsApplied();
        QCOMPARE(hub->closeAction(), CloseAction::Ask);
        ConfigManager::instance().setCloseAction(QStringLiteral("tray"));
        Q_EMIT main::hubSettingsPanel->settingsApplied();
        QCOMPARE(hub->closeAction(), CloseAction::MinimizeToTray);
    }

    void settingsHook()
    {
        QVERIFY(g_openSettingsPage);
        // The hook takes a tab number and does two things: it brings the hub to the settings page
        // and selects the tab in the panel.
        g_openSettingsPage(SettingsPanel::TabPin);
        QCOMPARE(main::hubGuard->currentPage(), Page::Settings);
        QCOMPARE(main::hubSettingsPanel->currentTab(), int(SettingsPanel::TabPin));
        // Leaves the settings page first, so the next call has to bring the page back as well as
        // keep the tab.
        main::hubGuard->showPage(Page::Start);
        // −1 keeps the tab it last showed.
        g_openSettingsPage(-1);
        QCOMPARE(main::hubGuard->currentPage(), Page::Settings);
        QCOMPARE(main::hubSettingsPanel->currentTab(), int(SettingsPanel::TabPin));
        // The history page's capacity link opens the privacy tab.
        Q_EMIT main::hubHistoryPanel->capacitySettingsRequested();
        QCOMPARE(main::hubSettingsPanel->currentTab(), int(SettingsPanel::TabPrivacy));
    }

    // In a hub made as narrow as it goes, the settings page is whole:
    // its Apply and OK are inside the window, where a user can reach them.
    void settingsReachableAtNarrowestHub()
    {
        g_openHubAtPage(QStringLiteral("start"));
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        QVERIFY(test::waitExposed(hub));
        const QSize before = hub->size();
        // A failed check returns from the slot at once, so the old size is put back by a guard and
        // not by a last line. Later slots use the same hub.
        const auto restore = qScopeGuard([&] { hub->resize(before); });
        hub->resize(hub->minimumWidth(), hub->height());
        // The window system may apply a new size later than the call, so the width is polled
        // before anything is measured.
        QTRY_COMPARE_WITH_TIMEOUT(hub->width(), hub->minimumWidth(), test::windowWaitMs());
        g_openHubAtPage(QStringLiteral("settings"));
        QTRY_VERIFY(main::hubSettingsPanel && main::hubSettingsPanel->isVisible());
        // Lets pending layout work run, so that the button positions read below belong to the
        // narrow window.
        QCoreApplication::processEvents();
        for (const char* id : {"settings-apply", "settings-ok"}) {
            auto* button = ui::findByControlId<QPushButton>(main::hubSettingsPanel, QLatin1String(id));
            QVERIFY2(button && button->isVisible(), id);
            // The button's corner is mapped into the hub's coordinates, and the whole rectangle
            // must lie inside. A button that is partly cut off at the edge fails too, which
            // isVisible alone would not show.
            const QRect at(button->mapTo(hub, QPoint(0, 0)), button->size());
            QVERIFY2(hub->rect().contains(at),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a window %6 px wide")
                                    .arg(QLatin1String(id)).arg(at.x()).arg(at.y()).arg(at.width())
                                    .arg(at.height()).arg(hub->width())));
        }
    }

    void toggleHistory()
    {
        ControlCenter* hub = main::hubGuard;
        // Starts from a hidden hub, so the first toggle has to show it on the history page. The
        // second finds it visible on that page and hides it.
        hub->hide();
        QVERIFY(g_toggleHistoryPage);
        g_toggleHistoryPage();
        QVERIFY(hub->isVisible());
        QCOMPARE(hub->currentPage(), Page::History);
        g_toggleHistoryPage();
        QVERIFY(!hub->isVisible());

        // Another page: switches to history rather than hiding.
        g_openHubAtPage(QStringLiteral("pins"));
        g_toggleHistoryPage();
        QVERIFY(hub->isVisible());
        QCOMPARE(hub->currentPage(), Page::History);

        // Minimised on history: restored, not hidden.
        hub->showMinimized();
        // Qt still reports a minimised window as visible, so isVisible cannot tell the two states
        // apart. The toggle has to look at isMinimized as well, and so does this test. The window
        // system takes its time over both changes, hence the waits.
        QTRY_VERIFY_WITH_TIMEOUT(hub->isMinimized(), test::windowWaitMs());
        g_toggleHistoryPage();
        QVERIFY(hub->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!hub->isMinimized(), test::windowWaitMs());
    }

    void startPageFollowsHistory()
    {
        ControlCenter* hub = main::hubGuard;
        hub->hide();
        QPixmap px(40, 30);
        px.fill(Qt::blue);
        // A shot taken while the hub is hidden is on the Start page at once.
        QVERIFY(StorageService::instance().insertShot(px, QString(), QString(), QStringLiteral("screenshot")) > 0);
        QVERIFY(StorageService::instance().insertShot(px, QString(), QStringLiteral("AI"), QStringLiteral("ai")) > 0);
        // The total is read from the store and not assumed to be two, because the store is shared
        // with the other slots.
        const int n = StorageService::instance().totalCount();
        QVERIFY(n >= 2);
        // Looks for the label that starts with the total. The text after the dot is left open, as
        // it is not what this test is about.
        auto summaryShown = [hub, n] {
            for (QLabel* label : hub->findChildren<QLabel*>(QStringLiteral("HubNavBadge")))
                if (label->text().startsWith(QStringLiteral("%1 张 · ").arg(n)))
                    return true;
            return false;
        };
        QTRY_VERIFY(summaryShown());  // a run of shots refreshes the page once
        auto liveTimes = [hub] {
            QStringList times;
            for (QLabel* label : hub->findChildren<QLabel*>(QStringLiteral("HubThumbTime")))
                times << label->text();
            return times;
        };
        // The Start page shows at most six recent shots: two in the store give two time labels,
        // nine give six.
        QTRY_COMPARE(liveTimes().size(), qMin(n, 6));
        for (const QString& t : liveTimes())
            QCOMPARE(t, QStringLiteral("刚刚"));
    }

    // Window picker -------------------------------------------------------

    void pickerLists_data()
    {
        // The windows are built in the test below: thirty with a title, of which numbers 3, 13 and
        // 23 are called "Match". The menu lists 24 at most, so a filter that all of them pass
        // leaves 30 − 24 = 6 for the notice line. Matching ignores case and blanks around the
        // filter, and looks at the process name too.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("empty filter") << "" << 24 << "还有 6 个窗口未显示 —— 在上面输入关键词筛选";
        QTest::newRow("three match") << "match" << 3 << "";
        QTest::newRow("trimmed") << "  match  " << 3 << "";
        QTest::newRow("by process") << "xmessage" << 24 << "还有 6 个窗口未显示 —— 在上面输入关键词筛选";
        QTest::newRow("nothing") << "zzz" << 0 << "";
    }
    void pickerLists()
    {
        QFETCH(QString, filter);
        QFETCH(int, listed);
        QFETCH(QString, lastLine);
        QList<winquery::WindowInfo> windows;
        for (int i = 0; i < 30; ++i)
            windows << window(quint64(100 + i),
                              i % 10 == 3 ? QStringLiteral("Match %1").arg(i) : QStringLiteral("Note %1").arg(i),
                              QStringLiteral("xmessage"));
        // A window whose title is only blanks is left out before counting. Were it counted, the
        // notice would say 7 and not 6.
        windows << window(999, QStringLiteral("   "), QStringLiteral("blank"));
        // The first function supplies the windows and holds its own copy of the list. The second
        // supplies a window's picture; a null one will do, since nothing is chosen in this test.
        hubdetail::setWindowSource([windows] { return windows; }, [](quint64) { return QPixmap(); });
        QWidget parent;
        QMenu* menu = openPicker(&parent);
        QVERIFY(menu);
        auto* field = menu->findChild<QLineEdit*>(QStringLiteral("HubWindowPickerFilter"));
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), QStringLiteral("按窗口标题 / 程序名筛选…"));
        // The menu is filtered again within this call, as the entries are read right after it
        // without waiting.
        field->setText(filter);
        QList<QAction*> list = entries(menu);
        // Separates the windows from the disabled notice line, so that the number of windows can
        // be checked on its own.
        QList<QAction*> windowsListed;
        for (QAction* a : list) {
            if (a->isEnabled())
                windowsListed << a;
        }
        QCOMPARE(windowsListed.size(), listed);
        for (QAction* a : windowsListed)
            QVERIFY(a->data().toULongLong() != 999);
        // Three outcomes are possible: a full menu ends with a disabled line saying how many are
        // missing, a filter without a match leaves one line that quotes the trimmed filter, and
        // otherwise the windows stand alone.
        if (!lastLine.isEmpty()) {
            QCOMPARE(list.last()->text(), lastLine);
            QVERIFY(!list.last()->isEnabled());
        } else if (listed == 0) {
            QCOMPARE(list.size(), 1);
            QCOMPARE(list.first()->text(), QStringLiteral("没有标题或进程名包含「%1」的窗口").arg(filter.trimmed()));
        } else {
            QCOMPARE(list.size(), listed);
        }
        // Clearing the field restores the first 24.
        field->clear();
        // 24 windows and the notice line make 25. The first id, 100, shows that the order of the
        // source is kept.
        QCOMPARE(entries(menu).size(), 25);
        QCOMPARE(entries(menu).first()->data().toULongLong(), quint64(100));
        menu->close();
    }

    void pickerEntries()
    {
        // One character more than a menu entry shows. The entry is cut to 60 without an ellipsis,
        // while the tooltip keeps the full title and adds the process name.
        const QString long61 = QString(61, QLatin1Char('t'));
        QList<winquery::WindowInfo> windows{window(1, long61, QStringLiteral("editor")),
                                            window(2, QStringLiteral("<b>bold</b> & co")),
                                            window(3, QStringLiteral("Sleeping"), QStringLiteral("app"), true)};
        int grabs = 0;
        // Counts how often a picture is asked for and returns a null one, which stands for a
        // platform that cannot capture a single window.
        hubdetail::setWindowSource([windows] { return windows; }, [&grabs](quint64) {
            ++grabs;
            return QPixmap();
        });
        QWidget parent;
        QMenu* menu = openPicker(&parent);
        QVERIFY(menu);
        QList<QAction*> list = entries(menu);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0]->text(), QString(60, QLatin1Char('t')));
        QVERIFY(list[0]->toolTip().contains(long61 + QStringLiteral(" — editor")));
        // A title that looks like markup shows as text.
        QCOMPARE(list[1]->toolTip(), ui::plainToolTip(QStringLiteral("<b>bold</b> & co")));
        QVERIFY(list[1]->toolTip() != QStringLiteral("<b>bold</b> & co"));
        QCOMPARE(list[2]->text(), QStringLiteral("Sleeping  （已最小化）"));
        // Without a process name the title alone is searchable.
        auto* field = menu->findChild<QLineEdit*>(QStringLiteral("HubWindowPickerFilter"));
        // "editor" occurs only as the first window's process, and "co" only in the second window's
        // title. The second window has no process name, so the filter has to cope with an empty
        // one.
        field->setText(QStringLiteral("editor"));
        QCOMPARE(entries(menu).size(), 1);
        field->setText(QStringLiteral("co"));
        QCOMPARE(entries(menu).size(), 1);
        // Brings all three windows back, so that index 1 below is the second window again.
        field->clear();

        // Single windows cannot be grabbed here: every choice ends in the toast.
        entries(menu)[1]->trigger();
        QCOMPARE(grabs, 1);
        QVERIFY(test::toastSays(QStringLiteral("Tessary · 窗口截图"),
                          QStringLiteral("这个桌面平台不支持单独截取一个窗口 —— 请改用区域截图框选它")));
        menu->close();
    }

    void pickerWithoutWindows()
    {
        // The capture function can stay empty, since with no window to choose there is nothing to
        // capture. The picker then shows a toast and makes no menu at all.
        hubdetail::setWindowSource([] { return QList<winquery::WindowInfo>{}; }, {});
        QWidget parent;
        showWindowCapturePicker(&parent);
        QVERIFY(!parent.findChild<QMenu*>());
        QVERIFY(test::toastSays(QStringLiteral("Tessary · 窗口截图"), QStringLiteral("没有找到可截的窗口")));
    }

    // Pins page and the other actions ---------------------------------------

    void closeAllAsksFirst()
    {
        QVERIFY(main::hubPinsPanel);
        // Clears any pins that earlier slots left open, since the first part of the test needs a
        // count of zero.
        m_pins->closeAll(true);
        m_asked.clear();
        Q_EMIT main::hubPinsPanel->closeAllRequested();
        QVERIFY(m_asked.isEmpty());  // no pins: no question

        QPixmap px(50, 40);
        px.fill(Qt::green);
        m_pins->createPin(px);
        m_pins->createPin(px);
        QCOMPARE(m_pins->pinCount(), 2);
        QTRY_COMPARE(main::hubPinsPanel->pins().size(), 2);  // the page follows while the hub is hidden
        m_answer = false;
        Q_EMIT main::hubPinsPanel->closeAllRequested();
        QCOMPARE(m_asked.size(), 1);
        // The recorded string is "title|text|yes label". The start covers the title and the number
        // of pins in the text, the end covers the label of the confirming button, and the wording
        // between them is left open.
        QVERIFY(m_asked.first().startsWith(QStringLiteral("Tessary · 清空所有钉图|将关闭桌面上全部 2 张钉图")));
        QVERIFY(m_asked.first().endsWith(QStringLiteral("|全部关闭")));
        // A declined question leaves the pins as they were.
        QCOMPARE(m_pins->pinCount(), 2);

        // The return value is the number of pins taken for saving. It is not proof that they are
        // in the database yet, which is why the rows are polled next.
        QCOMPARE(m_pins->saveLayoutNow(), 2);
        QTRY_COMPARE(savedPinRows(), 2);  // rows are written once their images are encoded
        m_answer = true;
        // Confirmed, the request closes the pins and removes their saved rows as well, so they
        // cannot return with the next restored session. Both are done when the emit returns, and
        // the page's own session count has followed.
        Q_EMIT main::hubPinsPanel->closeAllRequested();
        QCOMPARE(m_pins->pinCount(), 0);
        QCOMPARE(savedPinRows(), 0);
        QCOMPARE(main::hubPinsPanel->sessionInfo().pinCount, 0);
    }

    // The counterpart of closing all pins: this action removes only what is saved and does not
    // touch the pins on the desktop. It asks even though the saved session holds a single pin.
    void clearSessionsAsksFirst()
    {
        QPixmap px(30, 30);
        px.fill(Qt::yellow);
        m_pins->createPin(px);
        QCOMPARE(m_pins->saveLayoutNow(), 1);
        QTRY_COMPARE(savedPinRows(), 1);
        m_asked.clear();
        m_answer = false;
        Q_EMIT main::hubPinsPanel->clearSessionsRequested();
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(savedPinRows(), 1);
        m_answer = true;
        Q_EMIT main::hubPinsPanel->clearSessionsRequested();
        QCOMPARE(savedPinRows(), 0);
        QCOMPARE(m_pins->pinCount(), 1);  // the open pin stays
        // Leaves no open pin behind for the next slot.
        m_pins->closeAll(true);
    }

    void sessionToasts()
    {
        // Both toasts need an empty state: no pin on the desktop for saving, and no saved row for
        // restoring. The slot before this one has removed the rows.
        m_pins->closeAll(true);
        Q_EMIT main::hubPinsPanel->saveLayoutRequested();
        QVERIFY(test::toastSays(QStringLiteral("Tessary · 钉图会话"), QStringLiteral("桌面上没有钉图可保存")));
        Q_EMIT main::hubPinsPanel->restoreSessionRequested();
        QVERIFY(test::toastSays(QStringLiteral("Tessary · 钉图会话"), QStringLiteral("上次会话里没有钉图")));
    }

    void trayAndPageForwards()
    {
        // "关于" opens the settings page on its about tab.
        Q_EMIT TrayService::instance().aboutRequested();
        QCOMPARE(main::hubGuard->currentPage(), Page::Settings);
        QCOMPARE(main::hubSettingsPanel->currentTab(), int(SettingsPanel::TabAbout));
        // The hub's and the settings page's cheat-sheet requests go through the tray's.
        showCheatsheet();
        // The first call makes the sheet. Its pointer is kept so that each request below can be
        // shown to reuse that window and not open a second one.
        QPointer<CheatsheetDialog> sheet = main::cheatGuard;
        QVERIFY(sheet);
        // Each lambda has a type of its own, and a braced list needs one common type. The unary
        // plus turns them into plain function pointers, which works only because they capture
        // nothing.
        for (auto request : {+[] { Q_EMIT main::hubGuard->cheatsheetRequested(); },
                             +[] { Q_EMIT main::hubSettingsPanel->cheatsheetRequested(); },
                             +[] { Q_EMIT TrayService::instance().cheatsheetRequested(); }}) {
            // Hidden before each request, so that the visible sheet afterwards is the work of that
            // request alone.
            sheet->hide();
            request();
            QCOMPARE(main::cheatGuard.data(), sheet.data());
            QVERIFY(sheet->isVisible());
        }
        sheet->hide();
    }

    // The background-desktop page says what this build offers, on its page
    // and in the hub's status line, and so does the Start page's card.
    void sandboxPageSaysWindowsOnly()
    {
        QPointer<ControlCenter> hub = main::hubGuard;
        QVERIFY(hub);
        // Compares the whole text and asks for a visible label. Labels of pages that are not
        // showing are children of the hub too, and they must not count.
        auto labelSays = [&](const QString& text) {
            for (QLabel* l : hub->findChildren<QLabel*>())
                if (l->text() == text && l->isVisible())
                    return true;
            return false;
        };
        hub->showPage(Page::Start);
        QTRY_VERIFY(labelSays(QStringLiteral("隔离桌面 · 仅 Windows 可用 —— 这里 AI 借你的光标操作")));
        hub->showPage(Page::Sandbox);
        // The status line's text is only the beginning of the sentence on the Start page's card.
        // The exact comparison keeps the two apart.
        QTRY_VERIFY(labelSays(QStringLiteral("隔离桌面 · 仅 Windows 可用")));
        QVERIFY(labelSays(QStringLiteral("隔离桌面只在 Windows 上可用")));
        hub->showPage(Page::Start);
    }

    void sandboxSavesToHistory()
    {
        StorageService& store = StorageService::instance();
        const int before = store.totalCount();
        // Puts up a known toast that stays for 60 seconds. If the empty image below caused a
        // toast, the marker would no longer be the one found.
        ToastNotification::notify(QStringLiteral("marker"), QStringLiteral("marker text"), 60000);
        Q_EMIT main::hubSandboxPanel->saveImageRequested(QImage(), QStringLiteral("nothing"));
        QCOMPARE(store.totalCount(), before);
        QVERIFY(test::toastSays(QStringLiteral("marker"), QStringLiteral("marker text")));  // no toast either

        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        // The name given here is used only in the message. The stored file gets a generated name
        // with the AI prefix and the category "ai", as the last checks show.
        Q_EMIT main::hubSandboxPanel->saveImageRequested(img, QStringLiteral("notes.png"));
        QCOMPARE(store.totalCount(), before + 1);
        QVERIFY(test::toastSays(QStringLiteral("Tessary · 隔离桌面"), QStringLiteral("「notes.png」已存进历史")));
        HistoryFilter newest;
        // The store lists the newest shot first, so a limit of one returns the row that was just
        // added.
        newest.limit = 1;
        const QList<ShotRecord> rows = store.listShots(newest);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().filename.startsWith(QStringLiteral("Tessary_AI_")));
        QCOMPARE(rows.first().category, QStringLiteral("ai"));
    }

    void cheatsheetIsOne()
    {
        showCheatsheet();
        QPointer<CheatsheetDialog> first = main::cheatGuard;
        // A QPointer turns null when its object is deleted. That it is still set after close()
        // shows that the dialog is hidden and not destroyed.
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // Closing only hides it; the next request shows the same window.
        QVERIFY(first->close());
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        showCheatsheet();
        QCOMPARE(main::cheatGuard.data(), first.data());
        QVERIFY(first->isVisible());
        first->hide();
    }

    // A shortcut changed in Settings · Shortcuts shows at once where the hub
    // names it: the Start page's cards and head, the Pins page's buttons and
    // head, the Record page's start button.
    void keysFollowTheShortcutSettings_data()
    {
        // The "where" column is split at its colons into a kind, for the head also a page, and a
        // name: "card:" is followed by a control id, "head:pins:" and "pins:" by a button's text.
        // The test picks its way of looking from the kind. The "shown" column is what must be read
        // there once the key is applied.
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("shown");
        const int ctrl = int(Qt::ControlModifier);
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("region card") << "captureRegion" << int(Qt::Key_F10) << 0 << "card:hub-capture-region"
                                     << "F10";
        QTest::newRow("full-screen card") << "captureFullscreen" << int(Qt::Key_F10) << ctrl
                                          << "card:hub-capture-fullscreen" << "Ctrl+F10";
        QTest::newRow("annotate card") << "screenAnnotate" << int(Qt::Key_F10) << shift
                                       << "card:hub-capture-annotate" << "Shift+F10";
        QTest::newRow("cheat sheet head") << "cheatsheet" << int(Qt::Key_F12) << 0 << "head:start:快捷键" << "F12";
        QTest::newRow("pin button") << "pasteAsPin" << int(Qt::Key_F11) << 0 << "pins:从剪贴板钉图" << "F11";
        QTest::newRow("pin button, empty page") << "pasteAsPin" << int(Qt::Key_F11) << 0
                                                << "pins:从剪贴板钉图（空态）" << "F11";
        QTest::newRow("hide button") << "hidePins" << int(Qt::Key_F11) << ctrl << "pins:全部隐藏钉图"
                                     << "Ctrl+F11";
        QTest::newRow("show button") << "restorePins" << int(Qt::Key_F11) << shift << "pins:全部显示钉图"
                                     << "Shift+F11";
        // The head joins the keys for pasting, hiding and showing pins. Only the middle one is
        // changed here, from F8 to Ctrl+F11, and the other two keep the keys of a fresh install,
        // F7 and F9.
        QTest::newRow("pins head") << "hidePins" << int(Qt::Key_F11) << ctrl << "head:pins:钉图热键"
                                   << "F7 / Ctrl+F11 / F9";
        // Pressing Delete while a row waits for a key clears the shortcut and is not taken as the
        // new key. The cleared one drops out together with its separator, which leaves "F8 / F9".
        QTest::newRow("pins head, one cleared") << "pasteAsPin" << int(Qt::Key_Delete) << 0
                                                << "head:pins:钉图热键" << "F8 / F9";
        QTest::newRow("pin button cleared") << "pasteAsPin" << int(Qt::Key_Delete) << 0 << "pins:从剪贴板钉图"
                                            << "";
        QTest::newRow("start recording") << "recording" << int(Qt::Key_F12) << ctrl << "start:开始录制"
                                         << "Ctrl+F12";
        // Texts that name keys in their words say the keys set, or do
        // without them once none is.
        QTest::newRow("clipboard pin origin") << "pasteAsPin" << int(Qt::Key_F11) << 0 << "origin:"
                                              << "剪贴板钉图 F11";
        QTest::newRow("clipboard pin origin, cleared") << "pasteAsPin" << int(Qt::Key_Delete) << 0 << "origin:"
                                                       << "剪贴板钉图";
        // This line names two shortcuts, the one for the region shot and the one for pinning. The
        // test changes the first, and the second shows its fresh-install key F7.
        QTest::newRow("cheat sheet pin line") << "captureRegion" << int(Qt::Key_F10) << ctrl << "cheat:钉图 （"
                                              << "钉图 （Ctrl+F10 截图后按 F7 钉到桌面原位）";
        QTest::newRow("cheat sheet pin line, cleared") << "pasteAsPin" << int(Qt::Key_Delete) << 0
                                                       << "cheat:钉图 （" << "钉图 （截图后钉到桌面原位）";
        QTest::newRow("click-through hint") << "restorePins" << int(Qt::Key_F11) << shift << "pintab:默认点击穿透"
                                            << "开启后点击会落到钉图下面的窗口上；穿透中的钉图用 Shift+F11 或控制中心的「钉图」页叫回来。";
        QTest::newRow("click-through hint, cleared")
            << "restorePins" << int(Qt::Key_Delete) << 0 << "pintab:默认点击穿透"
            << "开启后点击会落到钉图下面的窗口上；穿透中的钉图用控制中心的「钉图」页叫回来。";
    }
    void keysFollowTheShortcutSettings()
    {
        QFETCH(QString, hotkey);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, where);
        QFETCH(QString, shown);
        g_openHubAtPage(QStringLiteral("settings"));
        ControlCenter* hub = main::hubGuard;
        SettingsPanel* settings = main::hubSettingsPanel;
        QVERIFY(hub && settings && main::hubPinsPanel);
        QVERIFY(test::waitExposed(hub));
        // The shortcut rows are on this tab, so it is shown before its buttons are clicked.
        settings->showTab(SettingsPanel::TabHotkeys);
        auto* apply = ui::findByControlId<QPushButton>(settings, QStringLiteral("settings-apply"));
        auto* row = ui::findByControlId<QPushButton>(settings, QStringLiteral("hotkey-") + hotkey);
        QVERIFY(apply && row);
        // Back to the key of a fresh install, however the row ends.
        const auto restore = qScopeGuard([&] {
            g_openHubAtPage(QStringLiteral("settings"));
            settings->showTab(SettingsPanel::TabHotkeys);
            ui::findByControlId<QPushButton>(settings, QStringLiteral("hotkey-reset-") + hotkey)->click();
            apply->click();
        });
        // The click makes the row wait for a key, and the next key press is taken as the shortcut.
        // The new key reaches the rest of the hub through Apply.
        row->click();
        QTest::keyClick(row, Qt::Key(key), Qt::KeyboardModifiers(mods));
        apply->click();

        // The kind is the first field and the name the last: "head:pins:钉图热键" gives "head" and
        // "钉图热键", and the page in between is read further down. For "origin:" the name is empty
        // and is not used.
        const QString kind = where.section(QLatin1Char(':'), 0, 0);
        const QString name = where.section(QLatin1Char(':'), -1);
        if (kind == QLatin1String("origin")) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            // The origin text is written when a pin is made from the clipboard, so this branch
            // needs a real picture there and a new pin.
            QGuiApplication::clipboard()->setImage(picture);
            const int before = m_pins->pinCount();
            QVERIFY(m_pins->pasteFromClipboard(nullptr));
            QCOMPARE(m_pins->pinCount(), before + 1);
            // The newest pin is the last in the list; the count checked just above shows that one
            // was added.
            PinWindow* pin = m_pins->pins().last();
            // Closes this pin on a failed check as well, so that it does not add to the counts of
            // the rows that follow.
            const auto close = qScopeGuard([pin] { pin->close(); });
            QCOMPARE(pin->origin(), shown);
            QCOMPARE(PinManager::originForDisplay(pin->origin()), shown);
            return;
        }
        if (kind == QLatin1String("cheat")) {
            showCheatsheet();
            // A change of keys builds the sheet again, after the change.
            QTRY_VERIFY(main::cheatGuard && main::cheatGuard->isVisible());
            QString line;
            // The old sheet may be replaced while this waits, so each try reads the guard again
            // and starts from an empty line. Text taken from a sheet that has since gone can then
            // not satisfy the check.
            QTRY_VERIFY([&] {
                line.clear();
                if (main::cheatGuard)
                    for (QLabel* l : main::cheatGuard->findChildren<QLabel*>())
                        if (l->text().startsWith(name))
                            line = l->text();
                return line == shown;
            }());
            main::cheatGuard->hide();
            return;
        }
        if (kind == QLatin1String("pintab")) {
            g_openHubAtPage(QStringLiteral("settings"));
            settings->showTab(SettingsPanel::TabPin);
            // Found by its label on the pin tab. This name hides the shortcut button of the same
            // name outside the block.
            ui::FormRow* row = nullptr;
            for (ui::FormRow* r : settings->findChildren<ui::FormRow*>())
                if (r->labelText() == name)
                    row = r;
            QVERIFY(row);
            QCOMPARE(row->hintText(), shown);
            return;
        }
        if (kind == QLatin1String("card")) {
            auto* card = ui::findByControlId<QPushButton>(hub->builtInPage(Page::Start), name);
            QVERIFY(card);
            // The key on a card is a small label of its own inside the button, not part of the
            // button's text.
            auto* chip = card->findChild<ui::Kbd*>();
            QVERIFY(chip);
            QCOMPARE(chip->text(), shown);
            // What a screen reader says of the card names the new key.
            QVERIFY2(card->accessibleDescription().contains(shown), qPrintable(card->accessibleDescription()));
            return;
        }
        // The head shows the buttons of the current page, so that page has to be opened before
        // looking. The other kinds search inside their own page, which need not be showing.
        const bool head = kind == QLatin1String("head");
        if (head)
            g_openHubAtPage(where.section(QLatin1Char(':'), 1, 1));
        QWidget* root = kind == QLatin1String("pins")  ? static_cast<QWidget*>(main::hubPinsPanel.data())
                        : kind == QLatin1String("start") ? hub->builtInPage(Page::Start)
                                                         : hub->findChild<QWidget*>(QStringLiteral("HubHead"));
        QVERIFY(root);
        ui::Button* button = nullptr;
        for (ui::Button* b : root->findChildren<ui::Button*>()) {
            // The head's buttons by their text, the last made (those of a
            // page left are on their way out); a page's by the name a screen
            // reader says, less the key after it.
            if ((head ? b->text() : b->accessibleName().section(QLatin1Char(' '), 0, 0)) == name)
                button = b;
        }
        QVERIFY2(button, qPrintable(where));
        // For a cleared shortcut the expected text is empty: the button is still there and found,
        // but it shows no key.
        QCOMPARE(button->kbd(), shown);
        // The note of a key this desktop does not give names the new key too.
        if (!shown.isEmpty())
            QVERIFY2(button->shownToolTip().contains(shown), qPrintable(button->shownToolTip()));
    }

private:
    // Qt keeps a reference to argc and the argv pointers for as long as the application lives, so
    // they are members and not locals. They are declared before m_app, because members are
    // destroyed in reverse order and the application must go first.
    int m_argc = 1;
    // A writable array, as argv is not const. The name takes 13 characters and the closing zero,
    // which fits in 16.
    char m_arg0[16] = "tst_hubwiring";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    PinManager* m_pins = nullptr;
    int m_recordings = 0;
    // One entry per question asked. Tests clear it before the action they check, since it is
    // shared by all the slots.
    QStringList m_asked;
    // The answer given to the next question. It starts as no, so a question asked before a test
    // sets it is declined and nothing is removed.
    bool m_answer = false;
};

// The application is made in initTestCase from the members above. The moc output is included below
// because a class with Q_OBJECT that is declared in a source file needs it there.
TESSARY_TEST_MAIN_NOAPP(TestHubWiring)
#include "tst_hubwiring.moc"
