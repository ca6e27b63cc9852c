// The hub on a small 1024 x 768 screen with a window manager: its first size,
// centring at the first opening, centring again after it was moved almost off
// the screen, staying put while 80 x 40 pixels remain visible, and coming back
// from minimised where it was. Run by tests/shell/smallscreen.sh.
#include "core/application.h"
#include "core/configmanager.h"
#include "shell/controlcenter.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QScreen>

#include <memory>

using namespace tessary;

class TestHubPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->geometry().size(), QSize(1024, 768));
        m_avail = screen->availableGeometry();
    }
    void cleanupTestCase() { m_app.reset(); }

    void firstSize()
    {
        if (m_avail != QRect(0, 0, 1024, 768))
            QSKIP("the tray host reserves part of this screen");
        QCOMPARE(ControlCenter::initialWindowSize(QGuiApplication::primaryScreen()), QSize(799, 707));
        ControlCenter hub;
        QCOMPARE(hub.size(), QSize(836, 707));
    }

    void centredAtFirstOpening()
    {
        ControlCenter hub;
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        const QPoint centred = expectedCentre(hub);
        if (m_avail == QRect(0, 0, 1024, 768))
            QCOMPARE(centred, QPoint(94, 30));
        QTRY_COMPARE_WITH_TIMEOUT(hub.frameGeometry().topLeft(), centred, test::windowWaitMs());
        QVERIFY(hub.isActiveWindow() || test::waitActive(&hub));

        // Opening again while it is on screen keeps its place.
        QVERIFY(moveAndWait(hub, centred + QPoint(-40, 10)));
        hub.bringToFront();
        QTest::qWait(100);
        QCOMPARE(hub.pos(), centred + QPoint(-40, 10));
    }

    void offScreen_data()
    {
        QTest::addColumn<QPoint>("visible");  // width and height left on screen
        QTest::addColumn<bool>("recentred");
        QTest::newRow("80 x 40 at the bottom right") << QPoint(80, 40) << false;
        QTest::newRow("79 wide") << QPoint(79, 300) << true;
        QTest::newRow("39 high") << QPoint(300, 39) << true;
        QTest::newRow("120 x 60") << QPoint(120, 60) << false;
    }
    void offScreen()
    {
        QFETCH(QPoint, visible);
        QFETCH(bool, recentred);
        ControlCenter hub;
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        QTRY_COMPARE_WITH_TIMEOUT(hub.pos(), expectedCentre(hub), test::windowWaitMs());
        const QPoint far(m_avail.right() + 1 - visible.x(), m_avail.bottom() + 1 - visible.y());
        QVERIFY(moveAndWait(hub, far));
        hub.hide();
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        QTRY_COMPARE_WITH_TIMEOUT(hub.frameGeometry().topLeft(), recentred ? expectedCentre(hub) : far,
                                  test::windowWaitMs());
    }

    void restoredFromMinimised()
    {
        ControlCenter hub;
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        const QPoint place = expectedCentre(hub) + QPoint(30, 20);
        QVERIFY(moveAndWait(hub, place));
        hub.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(hub.isMinimized(), test::windowWaitMs());
        hub.bringToFront();
        QTRY_VERIFY_WITH_TIMEOUT(!hub.isMinimized(), test::windowWaitMs());
        QTRY_VERIFY_WITH_TIMEOUT(hub.isVisible(), test::windowWaitMs());
        QTRY_COMPARE_WITH_TIMEOUT(hub.pos(), place, test::windowWaitMs());
    }

private:
    // The window manager may still be settling a window it has just mapped
    // and drop a move; the move is asked again until it lands, as a user's
    // drag would be.
    static bool moveAndWait(QWidget& w, const QPoint& to)
    {
        // The widget takes a move at once, while the window manager's answer
        // to an earlier placement may still be on its way and move it back:
        // the place counts once it has held for a while.
        int held = 0;
        for (int i = 0; i < 200 && held < 10; ++i) {
            if (w.pos() == to && w.frameGeometry().topLeft() == to) {
                ++held;
            } else {
                held = 0;
                w.move(to);
            }
            QTest::qWait(50);
        }
        return held >= 10;
    }

    QPoint expectedCentre(const ControlCenter& hub) const
    {
        // Integer halves of the inclusive edges, then kept inside the area.
        const int x = (m_avail.left() + m_avail.right()) / 2 - (hub.width() - 1) / 2;
        const int y = (m_avail.top() + m_avail.bottom()) / 2 - (hub.height() - 1) / 2;
        return {std::max(x, m_avail.left()), std::max(y, m_avail.top())};
    }

    int m_argc = 1;
    char m_arg0[20] = "tst_hubplacement";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    QRect m_avail;
};

TESSARY_TEST_MAIN_NOAPP(TestHubPlacement)
#include "tst_hubplacement.moc"
