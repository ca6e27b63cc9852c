// The update dialog, the title-bar badge and the start-up notices against the
// update service and a local HTTP release server (tests/support/httpfixture.py).

#include "core/application.h"
#include "core/configmanager.h"
#include "core/displayformats.h"
#include "shell/trayservice.h"
#include "shell/updatebadge.h"
#include "shell/updatedialog.h"
#include "shell/updatenotices.h"
#include "shell/updateservice.h"
#include "tests/support/eventorder.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "ui/button.h"
#include "ui/palette.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextDocument>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tessary;
using Phase = UpdateService::Phase;

namespace {
// The offered version carries markup: it must show as typed everywhere.
const QString kVersion = QStringLiteral("9.0.0<b>x</b>");
// Grows for the whole run, so a test that counts messages has to clear it first.
QStringList g_log;
QtMessageHandler g_previous = nullptr;
// Stores each message and then passes it on to the handler that was installed before, so the
// normal test output still appears while a test searches the log. Without the forward call,
// warnings raised during a failing test would be swallowed.
void collectLog(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    g_log << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}
}  // namespace

// Records the file URLs the program hands to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in call order. The download test clears it and then expects exactly one entry per
    // reveal, so both the count and the last element matter.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

// The tests form one sequence and share the service singleton, the settings and the open dialog.
// QtTest runs the slots in declaration order: the no-offer test needs a service that has found
// nothing yet, the offer test leaves its dialog open for the download test, and the badge table
// reads the version that those tests left in the service. Moving or inserting a slot can therefore
// break its neighbours.
class TestUpdateViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Created here and not in main, because everything below needs a running application
        // object.
        m_app = std::make_unique<Application>(m_argc, m_argv);
        // The names must be set before QSettings() is used: a default-constructed QSettings finds
        // its store through them, so clearing it earlier would touch a different store.
        QCoreApplication::setOrganizationName(QStringLiteral("TessaryTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
        // This is the version the offers are compared with: 3.1.0 in none.json is not newer, 9.0.0
        // in the offer is.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));
        qputenv("TESSARY_DEV", "1");
        QSettings().clear();
        ConfigManager::instance().setTheme(qEnvironmentVariable("TESSARY_SHOT_THEME", QStringLiteral("light")));
        m_app->applyTheme();
        g_previous = qInstallMessageHandler(collectLog);
        QVERIFY(m_files.isValid());
        QVERIFY(m_tmp.isValid());
        // On Unix, QDir::tempPath() reads TMPDIR, so temporary paths requested from now on fall
        // inside m_tmp, a folder the download test can wipe between its stages.
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        m_server.setProgram(QStringLiteral("python3"));
        m_server.setArguments({QStringLiteral(TESSARY_SOURCE_DIR "/tests/support/httpfixture.py"), m_files.path()});
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        // The server prints its port as its first line. Waiting for a complete line avoids parsing
        // half a number, and toInt() gives 0 for anything that is not a number, which the check on
        // m_port then rejects.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 10000);
        m_port = m_server.readLine().trimmed().toInt();
        QVERIFY(m_port > 0);
        // 300 * 1024 = 307200 bytes. The tests that compare displayed sizes repeat this product,
        // so change them together.
        m_package = QByteArray(300 * 1024, 'x');
        writeFile("pkg.bin", m_package);
        writeFile("none.json", "{\"version\":\"3.1.0\"}");
        UpdateService& svc = UpdateService::instance();
        svc.setLoopbackHttpAllowedForTests(true);
        svc.setTimeouts(2000, 5000, 3000);
        // The slot is looked up by its name in the string, so UrlRecorder::open must remain a slot
        // taking a QUrl. Renaming it would compile and then fail at run time.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }

    void cleanupTestCase()
    {
        // The default order is undone while the fixture still lives: the handlers go first, then
        // the dialog, which may already be closed (deleting null does nothing), and last the
        // server process, which is waited for so that it has ended before its QProcess is
        // destroyed.
        qInstallMessageHandler(g_previous);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete UpdateDialog::current();
        m_server.kill();
        m_server.waitForFinished();
    }

    // The rows sit on the borders of the format: a negative value means unknown and gives no text,
    // 61 splits into 1 minute and 1 second, 120 drops the zero seconds, 3599 is the last exact
    // value (59 * 60 + 59) and 3600 switches to the open-ended hour text.
    void etaText_data()
    {
        QTest::addColumn<qint64>("eta");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-1) << QString();
        QTest::newRow("zero") << qint64(0) << QStringLiteral("剩 0 秒");
        QTest::newRow("59") << qint64(59) << QStringLiteral("剩 59 秒");
        QTest::newRow("61") << qint64(61) << QStringLiteral("剩 1 分 1 秒");
        QTest::newRow("120") << qint64(120) << QStringLiteral("剩 2 分");
        QTest::newRow("3599") << qint64(3599) << QStringLiteral("剩 59 分 59 秒");
        QTest::newRow("3600") << qint64(3600) << QStringLiteral("剩 >1 小时");
    }
    void etaText()
    {
        QFETCH(qint64, eta);
        QFETCH(QString, text);
        QCOMPARE(updateEtaText(eta), text);
    }

    // Nothing offered: no dialog.
    void noOfferOpensNothing()
    {
        // A precondition of the test: it holds only while no earlier slot has found an offer.
        QVERIFY(UpdateService::instance().latestVersion().isEmpty());
        UpdateDialog::showOrFocus(nullptr);
        QVERIFY(!UpdateDialog::current());
    }

    void badgeInIdleAsksForStartupCheckOnlyWhenEnabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void badgeInIdleAsksForStartupCheckOnlyWhenEnabled()
    {
        QFETCH(bool, enabled);
        // Has to be set before the badge is built, because building the badge is what queues the
        // start-up check. The log is cleared for the same reason, so that only this badge's
        // message is counted.
        ConfigManager::instance().setCheckUpdateOnStart(enabled);
        g_log.clear();
        UpdateBadge badge;
        auto* cur = badge.findChild<QLabel*>(QStringLiteral("UpdateBadgeCur"));
        QCOMPARE(cur->text(), QStringLiteral("v3.1.0"));
        QCOMPARE(cur->textFormat(), Qt::PlainText);
        QCOMPARE(badge.motion(), BadgeMotion::None);
        QCOMPARE(badge.statusIcon()->kind(), IconFactory::Kind::Refresh);
        QVERIFY(badge.isClickable());
        QCOMPARE(badge.toolTip(), QStringLiteral("点击检查更新"));
        // The zero-delay start-up check reaches the service, which skips it in a developer build:
        // it is queued at once and runs on the next pass of the event loop.
        QCoreApplication::sendPostedEvents();
        // The two calls cover both ways of queuing: sendPostedEvents() delivers posted events, and
        // processEvents() also fires timers that are already due.
        QCoreApplication::processEvents();
        const bool asked = g_log.filter(QStringLiteral("Update check skipped · dev build")).size() == 1;
        QCOMPARE(asked, enabled);
        ConfigManager::instance().setCheckUpdateOnStart(true);
        // Here only the return value counts: it tells whether a check was scheduled, and it
        // follows the setting at the time of the call.
        QCOMPARE(scheduleStartupUpdateCheck(this, 60000), true);
        ConfigManager::instance().setCheckUpdateOnStart(false);
        QCOMPARE(scheduleStartupUpdateCheck(this, 60000), false);
        // Restores the enabled state, since the settings object is shared with the tests that
        // follow.
        ConfigManager::instance().setCheckUpdateOnStart(true);
    }

    // A manual check with nothing newer, and one against a stopped server.
    void manualCheckToasts_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing newer") << "none.json" << "Tessary · 检查更新" << "已是最新版本 v3.1.0";
        QTest::newRow("server stopped") << "@refused" << "Tessary · 检查更新失败" << "网络异常";
    }
    void manualCheckToasts()
    {
        QFETCH(QString, manifest);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The manifest address is in place before the request goes out, and the toast list is
        // emptied because the recorder stays connected from row to row.
        setManifest(manifest);
        wireNotices();
        m_toasts.clear();
        emit m_tray->checkUpdateRequested();
        QTRY_COMPARE_WITH_TIMEOUT(m_toasts.size(), 1, 8000);
        QCOMPARE(m_toasts.first().first, title);
        // Only the start of the text is compared, so an error detail may follow the fixed words.
        // The actual text is printed on failure.
        QVERIFY2(m_toasts.first().second.startsWith(text), qPrintable(m_toasts.first().second));
        QVERIFY(!UpdateDialog::current());
    }

    // A newer version opens one dialog; the badge and the tray row raise it.
    void offerOpensOneDialog()
    {
        wireNotices();
        // The slow route matters to the next test, not to this one: the download test starts from
        // this same offer and needs the transfer to last long enough to be observed and canceled.
        writeOffer("pkg.bin?mode=slow", m_package.size(), "2026-12-01T08:30:00Z",
                   "## 更新内容\n- 新的 <b>x</b><img src=\"file:///etc/hosts\">\n\n* **修好了** 第二条\n\u2022 第三\n\u00b7 第四\n"
                   "  缩进\n-");
        setManifest(QStringLiteral("offer.json"));
        emit m_tray->checkUpdateRequested();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateDialog::current(), 8000);
        UpdateDialog* dialog = UpdateDialog::current();
        QCOMPARE(dialog->size(), QSize(440, 380));
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(label(dialog, "HeadTitle")->text(), QStringLiteral("Tessary 9.0.0<b>x</b> 已发布"));
        QCOMPARE(label(dialog, "HeadMeta")->text(),
                 QStringLiteral("当前版本 v3.1.0  ·  发布于 2026-12-01  ·  ") + bytesize::forDisplay(300 * 1024));
        // Rendered as Markdown a line at a time: the heading apart, the marks
        // drawn, the markup and the picture of the manifest shown as text.
        QStringList rows;
        // Looks at note labels only. Each must be rich text, yet without links that the mouse can
        // follow, since the notes come from the manifest.
        for (QLabel* l : dialog->findChildren<QLabel*>()) {
            if (l->objectName() != QLatin1String("NoteItem") && l->objectName() != QLatin1String("NoteHeading"))
                continue;
            QVERIFY2(l->textFormat() == Qt::RichText, qPrintable(l->objectName() + QLatin1Char(' ') + l->text()));
            QVERIFY(!(l->textInteractionFlags() & Qt::LinksAccessibleByMouse));
            // Parsing the label's HTML gives back what a reader sees. Escaped markup returns as
            // the typed characters, while a live <b> or <img> would disappear from the plain text
            // and fail the comparison below.
            QTextDocument shown;
            shown.setHtml(l->text());
            rows << (l->objectName() == QLatin1String("NoteHeading") ? QStringLiteral("# ") : QString())
                        + shown.toPlainText();
        }
        QCOMPARE(rows, (QStringList{"# 更新内容", "新的 <b>x</b><img src=\"file:///etc/hosts\">", "修好了 第二条", "第三",
                                    "第四", "缩进", "-"}));
        // One dot for each row except the heading: 7 - 1 = 6.
        QCOMPARE(dialog->findChildren<QLabel*>(QStringLiteral("NoteDot")).size(), 6);
        bool bold = false;
        for (QLabel* l : dialog->findChildren<QLabel*>(QStringLiteral("NoteItem")))
            bold = bold || l->text().startsWith(QStringLiteral("<b>修好了</b>"));
        // Checked on the label's source, because toPlainText() above drops the formatting and
        // could not tell bold from plain.
        QVERIFY(bold);
        QCOMPARE(button(dialog, "UpdateRightButton")->text(), QStringLiteral("立即下载"));
        QVERIFY(button(dialog, "UpdateRightButton")->isEnabled());

        // Built after the offer arrived, so it must take the version from the service's current
        // state and not from a signal.
        UpdateBadge badge;
        QCOMPARE(badge.findChild<QLabel*>(QStringLiteral("UpdateBadgeNew"))->text(), QStringLiteral("v9.0.0<b>x</b>"));
        // Three different ways to ask for the dialog while it is open: the badge, the tray row and
        // another manual check. None of them may create a second one.
        QTest::mousePress(&badge, Qt::LeftButton);
        emit m_tray->restartUpdateRequested();
        UpdateService::instance().checkManually();
        QTRY_COMPARE_WITH_TIMEOUT(UpdateService::instance().phase(), Phase::Available, 8000);
        QCOMPARE(UpdateDialog::current(), dialog);
        // Comparing current() alone would miss a stray second dialog that it does not point to, so
        // the top-level widgets are counted as well.
        const QWidgetList tops = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(tops.begin(), tops.end(),
                               [](QWidget* w) { return qobject_cast<UpdateDialog*>(w) != nullptr; }),
                 1);
        if (qEnvironmentVariableIsSet("TESSARY_SHOT_DIR"))
            shot(dialog, "available");
    }

    // Works on the dialog left open by the previous test and walks it through cancel, failure,
    // success, reveal, hand-off and theme change. The same three buttons are relabeled for each
    // phase, so the pointers fetched at the top stay in use until the dialog closes.
    void downloadCancelFailAndReady()
    {
        UpdateDialog* dialog = UpdateDialog::current();
        QVERIFY(dialog);
        UpdateService& svc = UpdateService::instance();
        ui::Button* left = button(dialog, "UpdateLeftButton");
        ui::Button* middle = button(dialog, "UpdateMiddleButton");
        ui::Button* right = button(dialog, "UpdateRightButton");
        QLabel* prog = label(dialog, "ProgText");
        QLabel* stat = label(dialog, "ProgStat");

        // Slow body: progress, size, speed, time left; then cancel.
        QTest::mouseClick(right, Qt::LeftButton);
        // Checked without waiting: the click itself must move the service into the phase.
        QCOMPARE(svc.phase(), Phase::Downloading);
        // The speed appears only once some data has been measured, so this wait also ensures that
        // the size and the time left can be checked next.
        QTRY_VERIFY_WITH_TIMEOUT(stat->text().contains(QStringLiteral("/s")), 8000);
        QVERIFY(stat->text().contains(QStringLiteral(" / ") + bytesize::forDisplay(300 * 1024)));
        QVERIFY(stat->text().contains(QStringLiteral("剩 ")));
        QVERIFY(!left->isVisible());
        QCOMPARE(middle->text(), QStringLiteral("取消下载"));
        QCOMPARE(middle->variant(), ui::Button::Variant::Danger);
        QVERIFY(!right->isEnabled());
        QVERIFY(right->text().startsWith(QStringLiteral("下载中")));
        QVERIFY(dialog->findChild<QProgressBar*>()->isVisible());
        if (qEnvironmentVariableIsSet("TESSARY_SHOT_DIR"))
            shot(dialog, "downloading");
        QTest::mouseClick(middle, Qt::LeftButton);
        // Cancelling leaves the dialog open with a message and the download button enabled, so the
        // user can start again from there.
        QTRY_COMPARE_WITH_TIMEOUT(prog->text(), QStringLiteral("已取消下载"), 5000);
        QVERIFY(prog->isVisible());
        QVERIFY(UpdateDialog::current());
        QCOMPARE(right->text(), QStringLiteral("立即下载"));
        QVERIFY(right->isEnabled());
        if (qEnvironmentVariableIsSet("TESSARY_SHOT_DIR"))
            shot(dialog, "canceled");

        // A broken body: the announced size is not what arrives.
        QDir(m_tmp.path()).removeRecursively();
        // The folder is recreated at once because TMPDIR still points to it. Emptying it keeps
        // remains of the canceled transfer out of the next stage.
        QDir().mkpath(m_tmp.path());
        // Announces 307210 bytes while the server delivers 307200, so the transfer finishes but
        // the size does not match.
        reOffer("pkg.bin", m_package.size() + 10);
        QTest::mouseClick(right, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(prog->text().startsWith(QStringLiteral("下载失败：")), 8000);
        // The colour is looked up by role, so the check holds in either theme.
        QVERIFY(prog->styleSheet().contains(ui::c(ui::Role::Danger).name()));
        QCOMPARE(prog->textFormat(), Qt::PlainText);
        if (qEnvironmentVariableIsSet("TESSARY_SHOT_DIR"))
            shot(dialog, "failed");

        // A complete download: Ready, reveal without closing, hand-off.
        reOffer("pkg.bin", m_package.size());
        // A retry from the failed state in the same dialog, this time with the true size.
        QTest::mouseClick(right, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(svc.phase(), Phase::Ready, 8000);
        QCOMPARE(right->text(), QStringLiteral("显示安装包"));
        QVERIFY(prog->text().contains(QStringLiteral("手动安装")));
        QCOMPARE(stat->text(), bytesize::forDisplay(300 * 1024));
        QCOMPARE(left->text(), QStringLiteral("打开所在文件夹"));
        if (qEnvironmentVariableIsSet("TESSARY_SHOT_DIR"))
            shot(dialog, "ready");
        // The folder that holds the package, not the package itself: both the reveal and the
        // hand-off are expected to open this folder.
        const QString expected = QFileInfo(svc.downloadedPath()).absolutePath();
        m_opened.urls.clear();
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(m_opened.urls.size(), 1);
        QCOMPARE(m_opened.urls.first().toLocalFile(), expected);
        QVERIFY(UpdateDialog::current());

        // The Installing phase is already over when the click returns, so the buttons have to be
        // sampled while the signal is being delivered. Qt runs directly connected slots in
        // connection order, so these lambdas come after handlers that were connected earlier.
        QList<QPair<int, bool>> seen;  // phase, other buttons hidden
        auto c = connect(&svc, &UpdateService::phaseChanged, this, [&](Phase p, int) {
            seen << qMakePair(int(p), !left->isVisible() && !middle->isVisible());
        });
        QString installingText;
        auto c2 = connect(&svc, &UpdateService::phaseChanged, this, [&](Phase p, int) {
            if (p == Phase::Installing)
                installingText = right->text();
        });
        QTest::mouseClick(right, Qt::LeftButton);
        // The lambdas hold references to local variables, so they must be disconnected before this
        // function ends.
        disconnect(c);
        disconnect(c2);
        QCOMPARE(m_opened.urls.size(), 2);
        QCOMPARE(m_opened.urls.last().toLocalFile(), expected);
        QVERIFY(seen.size() >= 2);
        // The first change seen is Installing, with both side buttons hidden; the service then
        // returns to Ready, so the package can be shown again.
        QCOMPARE(seen.first(), qMakePair(int(Phase::Installing), true));
        QCOMPARE(installingText, QStringLiteral("正在打开文件夹…"));
        QCOMPARE(svc.phase(), Phase::Ready);
        // Both phase toasts, the Ready one last; neither promises a restart.
        QVERIFY(m_toasts.size() >= 2);
        QCOMPARE(m_toasts.last().first, UpdateService::readyNoticeTitle());
        for (const auto& t : m_toasts)
            QVERIFY(!t.second.contains(QStringLiteral("重新打开")));

        // A theme change re-applies the phase and restyles.
        const QString before = dialog->styleSheet();
        // Switches to the opposite of the theme in effect, so the style is sure to change
        // whichever theme the run started with. The tests after this one run in the switched
        // theme.
        const bool dark = Application::isEffectiveDark();
        ConfigManager::instance().setTheme(dark ? QStringLiteral("light") : QStringLiteral("dark"));
        m_app->applyTheme();
        QTRY_COMPARE(Application::isEffectiveDark(), !dark);
        QVERIFY(dialog->styleSheet() != before);
        // The colour is read after the switch, so it is the new theme's value.
        QVERIFY(dialog->styleSheet().contains(ui::c(ui::Role::SurfaceBase).name()));
        QCOMPARE(right->text(), QStringLiteral("显示安装包"));

        // "稍后再说" closes; the dialog is gone.
        QTest::mouseClick(middle, Qt::LeftButton);
        // Waits, since the dialog may be destroyed on a later pass of the event loop and not
        // inside the click.
        QTRY_VERIFY(!UpdateDialog::current());
    }

    // The phase table of the badge, driven through the service's phase.
    void badgePhases_data()
    {
        // Enum values travel as int and are cast back in the test, which spares registering them
        // as meta types. A percentage of -1 means none is known.
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("pct");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("pctText");
        QTest::addColumn<int>("motion");
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<int>("accent");
        QTest::newRow("checking") << int(Phase::Checking) << -1 << "" << "" << int(BadgeMotion::Spin) << false
                                  << int(ui::Role::TextSecondary);
        // Tells unknown progress from real zero: -1 shows an ellipsis, 0 shows "0%".
        QTest::newRow("downloading no pct yet") << int(Phase::Downloading) << -1 << "v9.0.0<b>x</b>" << "…"
                                                << int(BadgeMotion::Bob) << true << int(ui::Role::Success);
        QTest::newRow("downloading 0") << int(Phase::Downloading) << 0 << "v9.0.0<b>x</b>" << "0%"
                                       << int(BadgeMotion::Bob) << true << int(ui::Role::Success);
        QTest::newRow("ready") << int(Phase::Ready) << -1 << "v9.0.0<b>x</b> · 已下载" << ""
                               << int(BadgeMotion::None) << true << int(ui::Role::Info);
        QTest::newRow("installing") << int(Phase::Installing) << -1 << "正在打开…" << ""
                                    << int(BadgeMotion::Spin) << false << int(ui::Role::Info);
    }
    void badgePhases()
    {
        QFETCH(int, phase);
        QFETCH(int, pct);
        QFETCH(QString, newText);
        QFETCH(QString, pctText);
        QFETCH(int, motion);
        QFETCH(bool, clickable);
        QFETCH(int, accent);
        UpdateBadge badge;
        // The phase is applied to the badge directly, without going through the service. Only the
        // offered version still comes from the service, left there by the earlier tests.
        badge.applyPhase(Phase(phase), pct);
        auto* nv = badge.findChild<QLabel*>(QStringLiteral("UpdateBadgeNew"));
        auto* pl = badge.findChild<QLabel*>(QStringLiteral("UpdateBadgePct"));
        QCOMPARE(nv->text(), newText);
        QCOMPARE(nv->textFormat(), Qt::PlainText);
        QCOMPARE(pl->text(), pctText);
        // The badge has not been shown, so isVisible() would be false for each child.
        // isVisibleTo() asks whether the label would appear if its parent did.
        QCOMPARE(pl->isVisibleTo(&badge), !pctText.isEmpty());
        QCOMPARE(int(badge.motion()), motion);
        QCOMPARE(badge.isClickable(), clickable);
        QCOMPARE(badge.cursor().shape(), clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QCOMPARE(badge.accent(), ui::c(ui::Role(accent)));
        // A tooltip with the offered version shows the markup as typed.
        QVERIFY(!badge.toolTip().contains(QStringLiteral("<b>x")) || badge.toolTip().contains(QStringLiteral("&lt;b&gt;")));
        // The package is installed by hand, so the tooltip must not speak of a restart.
        QVERIFY(!badge.toolTip().contains(QStringLiteral("重启")));
        if (qEnvironmentVariableIsSet("TESSARY_SHOT_DIR")) {
            badge.adjustSize();
            badge.show();
            // The joined name is a temporary that lives until the end of this statement, so the
            // pointer is valid throughout the call.
            shot(&badge, (QByteArray("badge-") + QTest::currentDataTag()).constData());
        }
    }

    // A refresh without a new phase must keep the last percentage, which the badge has to remember
    // itself because the service is not downloading here.
    void badgeKeepsPercentAcrossHoverAndStopsSpinning()
    {
        UpdateBadge badge;
        badge.applyPhase(Phase::Downloading, 42);
        badge.refreshFromState();
        QCOMPARE(badge.findChild<QLabel*>(QStringLiteral("UpdateBadgePct"))->text(), QStringLiteral("42%"));
        badge.applyPhase(Phase::Checking, -1);
        // Waits until the icon has really turned. Otherwise the zero angle after Idle would also
        // be met by an icon that never moved.
        QTRY_VERIFY(badge.statusIcon()->angle() > 0.0);
        badge.applyPhase(Phase::Idle, -1);
        QCOMPARE(badge.statusIcon()->angle(), 0.0);
        QCOMPARE(badge.motion(), BadgeMotion::None);
    }

private:
    // Connects once for the whole run, with m_tray as the marker. A second connection would record
    // each toast twice and break the test that expects exactly one.
    void wireNotices()
    {
        if (m_tray)
            return;
        m_tray = &TrayService::instance();
        // The callback stands in for the tray's message display, so titles and texts can be
        // compared without a notification on screen.
        connectUpdateNotices(UpdateService::instance(), *m_tray,
                             [this](const QString& t, const QString& x) { m_toasts << qMakePair(t, x); });
    }
    static QLabel* label(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name)); }
    static ui::Button* button(QWidget* w, const char* name)
    {
        return w->findChild<ui::Button*>(QLatin1String(name));
    }
    // Used only when TESSARY_SHOT_DIR is set; the guard is at the call sites.
    void shot(QWidget* w, const char* name)
    {
        QVERIFY(test::deliverPosted());  // laid out and polished as shown
        w->grab().save(qEnvironmentVariable("TESSARY_SHOT_DIR") + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
    void writeFile(const QString& name, const QByteArray& body)
    {
        // Files land in the folder the server was started with. Truncating lets offer.json be
        // rewritten between stages without leaving the tail of a longer version.
        QFile f(QDir(m_files.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }
    void setManifest(const QString& route)
    {
        // "@refused" is a marker and not a file name: it selects port 1 on the loopback address,
        // where no server is expected, to provoke a network error. Other routes are joined to the
        // fixture's port.
        const QString url = route == QLatin1String("@refused")
                                ? QStringLiteral("http://127.0.0.1:1/x.json")
                                : QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(route);
        qputenv("TESSARY_UPDATE_MANIFEST", url.toUtf8());
    }
    void writeOffer(const QString& route, qint64 size, const QString& date, const QString& notes)
    {
        // JSON numbers in Qt are built from a double, which holds whole numbers exactly up to
        // 2^53, so the size survives unchanged.
        QJsonObject o{{"version", kVersion},
                      {"notes", notes},
                      {"download_url", QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(route)},
                      {"pub_date", date},
                      {"size", double(size)}};
        writeFile(QStringLiteral("offer.json"), QJsonDocument(o).toJson());
    }
    // The open dialog keeps its offer; the service takes the new address.
    void reOffer(const QString& route, qint64 size)
    {
        writeOffer(route, size, QStringLiteral("2026-12-01"), QStringLiteral("n"));
        setManifest(QStringLiteral("offer.json"));
        UpdateService::instance().checkManually();
        QTRY_COMPARE_WITH_TIMEOUT(UpdateService::instance().phase(), Phase::Available, 8000);
        // The phase alone is not enough, as it may still be Available from the earlier offer.
        // After the cancel stage, the old address ends in "pkg.bin?mode=slow", so waiting for the
        // ending "pkg.bin" shows that the new one has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(UpdateService::instance().downloadUrl().endsWith(route), true, test::eventWaitMs());
    }

    QTemporaryDir m_files;
    QTemporaryDir m_tmp;
    QProcess m_server;
    int m_port = 0;
    QByteArray m_package;
    UrlRecorder m_opened;
    TrayService* m_tray = nullptr;
    QList<QPair<QString, QString>> m_toasts;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // members and not locals of initTestCase.
    int m_argc = 1;
    char m_arg0[20] = "tst_updateviews";
    char* m_argv[2] = {m_arg0, nullptr};
    // Declared last and therefore destroyed first, while the argument arrays and the URL recorder
    // above still exist.
    std::unique_ptr<Application> m_app;
};

// The variant without an application object, because initTestCase creates its own and Qt allows
// only one at a time.
TESSARY_TEST_MAIN_NOAPP(TestUpdateViews)
#include "tst_updateviews.moc"
