// The tray service on a display without any tray host: no icon and no menu,
// the setters only keep their values, and messages still reach the user.
#include "shell/trayservice.h"
#include "tests/platform/platformtest.h"
#include "tests/support/testenv.h"
#include "ui/toastnotification.h"

#include <QLabel>
#include <QSystemTrayIcon>

using namespace tessary;

class TestTrayNoHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutTrayHost()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        TrayService tray;
        QTest::ignoreMessage(QtWarningMsg, "System tray unavailable on this platform");
        tray.initialize();
        QVERIFY(!tray.trayIcon());
        QVERIFY(!tray.menu());
        tray.setRecordingActive(true);
        tray.setUpdatePhase(UpdateService::Downloading, 30);
        QCOMPARE(tray.updatePhase(), UpdateService::Downloading);
        tray.setBackgroundMode(true);
        QVERIFY(toastShows(QStringLiteral("后台模式已启动")));
        tray.showMessage(QStringLiteral("Tessary · 测试"), QStringLiteral("没有托盘也能看到"));
        QVERIFY(toastShows(QStringLiteral("没有托盘也能看到")));
    }

private:
    static bool toastShows(const QString& text)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* t = qobject_cast<ToastNotification*>(w);
            if (!t || !t->isVisible())
                continue;
            for (QLabel* l : t->findChildren<QLabel*>())
                if (l->text() == text)
                    return true;
        }
        return false;
    }
};

TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    // A bare server of this test's own: nobody there offers a tray.
    tessary::test::PrivateDisplay display;
    if (!display.start(false))
        return 1;
    QApplication app(argc, argv);
    TestTrayNoHost tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_traynohost.moc"
