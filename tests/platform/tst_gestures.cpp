// The shared mouse hook's bookkeeping and the gesture manager, with the
// platform's refusal and with a test hook that installs.

#include "core/configmanager.h"
#include "platform/gesturemanager.h"
#include "platform/globalmouseservice.h"
#include "tests/platform/servicelog.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using test::collect;
using test::g_messages;
using test::g_previous;

namespace {

// A closed box can live on as a hidden top-level widget, so the object name alone is not enough;
// boxes in the hidden state are left out.
QList<QMessageBox*> onboardingBoxes()
{
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "GestureOnboardingBox" &&
                                                         !box->testAttribute(Qt::WA_WState_Hidden))
            out << box;
    return out;
}

// The grabber a gesture release is delivered to.
class Grabber : public QWidget {
public:
    // The three lists grow together, one entry per release, so the same index in each describes
    // the same event.
    QList<QPoint> releases;
    QList<Qt::MouseButton> buttons;
    QList<Qt::MouseButtons> held;

protected:
    // Only records the event and does not pass it to QWidget. The position is local to the widget,
    // which lets the tests check the conversion from global coordinates.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        releases << e->position().toPoint();
        buttons << e->button();
        // buttons() holds what is still pressed after the release, so it is empty when the last
        // button goes up.
        held << e->buttons();
    }
};

}  // namespace

class TestGestures : public QObject {
    Q_OBJECT

private:
    GlobalMouseService& mouse() { return GlobalMouseService::instance(); }

    // The mouse service and the configuration are singletons that outlive each test, so clients,
    // hook and settings are put back both before and after every one. A new test that changes
    // other shared state has to restore it itself.
    void resetAll()
    {
        mouse().release(GlobalMouseService::Client::Gestures);
        mouse().release(GlobalMouseService::Client::ScrollCapture);
        // An empty function takes the test hook away, and acquire() then meets the platform's own
        // refusal again.
        mouse().setTestHook({});
        ConfigManager::instance().setGlobalMouseEnabled(false);
        ConfigManager::instance().setGlobalMouseOnboardingShown(false);
        for (QMessageBox* b : onboardingBoxes())
            b->close();
        // A toast of the test before stays up for seconds; it is not this test's.
        test::hideToasts();
        // Comes last so that lines logged by the reset steps above are not counted in the next
        // test.
        g_messages.clear();
    }

private Q_SLOTS:
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }
    void init() { resetAll(); }
    void cleanup() { resetAll(); }

    void refusedHookLeavesMaskAlone()
    {
        // A refused acquire() must not leave the client's bit behind, or the service would count a
        // client that has no hook.
        QVERIFY(!mouse().acquire(GlobalMouseService::Client::ScrollCapture));
        QCOMPARE(int(mouse().clients()), 0);
        QVERIFY(g_messages.contains("GlobalMouseService not implemented on this platform"));
    }

    void clientMask_data()
    {
        // The numbers are Client values, and each is also its bit in the mask: 1 and 2 together
        // give 3. The hook is expected to stay exactly as long as the mask is not 0.
        QTest::addColumn<QList<int>>("acquire");
        QTest::addColumn<QList<int>>("release");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("hooked");
        QTest::addColumn<int>("acquireLines");
        // Acquiring a bit that is already set still succeeds but adds no second log line.
        QTest::newRow("twice logs once") << QList<int>{1, 1} << QList<int>{} << 1 << true << 1;
        QTest::newRow("both clients") << QList<int>{1, 2} << QList<int>{} << 3 << true << 2;
        // Client 2 never acquired, so releasing it must leave the mask at 1 and the hook in place.
        QTest::newRow("release unknown") << QList<int>{1} << QList<int>{2} << 1 << true << 1;
        // The mask goes 1, 3, then 1 after client 2 leaves and 0 after client 1, and only that
        // last step takes the hook away.
        QTest::newRow("last out unhooks") << QList<int>{1, 2} << QList<int>{2, 1} << 0 << false << 2;
        QTest::newRow("one left keeps hook") << QList<int>{1, 2} << QList<int>{1} << 2 << true << 2;
    }
    void clientMask()
    {
        QFETCH(QList<int>, acquire);
        QFETCH(QList<int>, release);
        int installs = 0;
        // The lambda refers to a local counter, so it must not be called once this function has
        // returned; cleanup() replaces it.
        mouse().setTestHook([&] {
            ++installs;
            return true;
        });
        for (int c : acquire)
            QVERIFY(mouse().acquire(GlobalMouseService::Client(c)));
        for (int c : release)
            mouse().release(GlobalMouseService::Client(c));
        QTEST(int(mouse().clients()), "mask");
        QTEST(mouse().isHookInstalled(), "hooked");
        // One installation serves every client: the hook goes in with the first acquire, and later
        // ones only change the mask.
        QCOMPARE(installs, 1);
        int lines = 0;
        for (const QString& l : std::as_const(g_messages))
            lines += l.startsWith("GlobalMouseService · acquire");
        QTEST(lines, "acquireLines");
    }

    void modifierLogsOnlyChanges()
    {
        // Brings the modifier to a known value. Whether this first call logs depends on what was
        // set before, so the messages are cleared after it.
        mouse().setModifier(GlobalMouseService::Modifier::Alt);
        g_messages.clear();
        mouse().setModifier(GlobalMouseService::Modifier::Alt);
        QVERIFY(g_messages.isEmpty());
        mouse().setModifier(GlobalMouseService::Modifier::Ctrl);
        QCOMPARE(g_messages, QStringList{"GlobalMouseService modifier changed · 1"});
        // resetAll() does not touch the modifier, so it is put back here for the tests that
        // follow.
        mouse().setModifier(GlobalMouseService::Modifier::Alt);
    }

    // This platform: switching on logs both warnings, keeps the setting,
    // shows no box, and tells the user with a toast; start-up only logs.
    void switchOnRefused()
    {
        ConfigManager& config = ConfigManager::instance();
        config.setGlobalMouseEnabled(true);  // before start: the start-up path
        GestureManager gm;
        gm.initialize();
        QVERIFY(g_messages.contains("GestureManager: failed to enable global mouse"));
        QVERIFY(!test::toastTexts().contains("这个平台不支持全局鼠标手势，开关已记下，但不会生效"));

        // The setting has to be off again so that the next call is a real change made while the
        // manager is running, and not the start-up case checked above.
        config.setGlobalMouseEnabled(false);
        g_messages.clear();
        config.setGlobalMouseEnabled(true);
        QVERIFY(g_messages.contains("GlobalMouseService not implemented on this platform"));
        QVERIFY(g_messages.contains("GestureManager: failed to enable global mouse"));
        // The toast may appear a little later, so this check waits for it. The ones after it can
        // then look at once.
        QTRY_VERIFY(test::toastTexts().contains("这个平台不支持全局鼠标手势，开关已记下，但不会生效"));
        QVERIFY(test::toastTexts().contains("Tessary · 全局鼠标手势"));
        QVERIFY(config.globalMouseEnabled());
        QVERIFY(!config.globalMouseOnboardingShown());
        QVERIFY(onboardingBoxes().isEmpty());
        QCOMPARE(int(mouse().clients()), 0);
    }

    // With a hook that installs: the box once, the bit follows the setting.
    void onboardingOnce()
    {
        // Returning true stands for a successful installation, so acquire() succeeds where the
        // platform itself would refuse.
        mouse().setTestHook([] { return true; });
        ConfigManager& config = ConfigManager::instance();
        GestureManager gm;
        gm.initialize();
        QVERIFY(onboardingBoxes().isEmpty());
        config.setGlobalMouseEnabled(true);
        // The box is there as soon as the setter returns, and the shown flag is already stored
        // while the box is still open.
        QCOMPARE(onboardingBoxes().size(), 1);
        QVERIFY(config.globalMouseOnboardingShown());
        QVERIFY(mouse().hasClient(GlobalMouseService::Client::Gestures));
        QVERIFY(test::toastTexts().filter("这个平台不支持").isEmpty());
        onboardingBoxes().first()->close();
        QTRY_VERIFY(onboardingBoxes().isEmpty());

        config.setGlobalMouseEnabled(false);
        QVERIFY(!mouse().hasClient(GlobalMouseService::Client::Gestures));
        // The client bit comes and goes with each switch, but the stored flag keeps the box from
        // opening a second time.
        config.setGlobalMouseEnabled(true);
        QVERIFY(onboardingBoxes().isEmpty());
        // The setting is still on here, so it is the shutdown itself that gives up the client bit.
        gm.shutdown();
        QVERIFY(!mouse().hasClient(GlobalMouseService::Client::Gestures));
    }

    void pressStartsCapture_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("request");
        // The button travels as Qt's number, which the log line repeats: the middle button, for
        // example, is expected as "btn = 4".
        QTest::newRow("left pins") << int(Qt::LeftButton) << "pin";
        QTest::newRow("middle region") << int(Qt::MiddleButton) << "region";
        QTest::newRow("right ocr") << int(Qt::RightButton) << "ocr";
        // An unassigned button still passes on its position and logs the start of the gesture;
        // only the capture request is left out.
        QTest::newRow("back button nothing") << int(Qt::BackButton) << "";
    }
    void pressStartsCapture()
    {
        QFETCH(int, button);
        QFETCH(QString, request);
        QStringList calls;
        QPoint pressed;
        GestureManager gm;
        GestureManager::CaptureHooks hooks;
        hooks.setExternalPressPos = [&](const QPoint& p) { pressed = p; };
        hooks.requestRegion = [&] { calls << "region"; };
        hooks.requestRegionForOcr = [&] { calls << "ocr"; };
        hooks.requestRegionForPin = [&] { calls << "pin"; };
        gm.setCaptureHooks(hooks);
        gm.initialize();
        // Feeds the press straight into the service. No hook is installed and the setting is off,
        // so this tests the manager's handling alone.
        mouse().commitGesture(Qt::MouseButton(button), QPoint(321, 123));
        QCOMPARE(pressed, QPoint(321, 123));
        QCOMPARE(calls, request.isEmpty() ? QStringList{} : QStringList{request});
        QVERIFY(g_messages.contains(QStringLiteral("Gesture started · btn = %1 · pos = QPoint(321,123)").arg(button)));
    }

    void pressWithoutCaptureManager()
    {
        // No capture hooks are set, so the press has to end in a warning and not in a call to an
        // empty function.
        GestureManager gm;
        gm.initialize();
        mouse().commitGesture(Qt::RightButton, QPoint(5, 5));
        QVERIFY(g_messages.contains("GestureManager: capture manager not set"));
        QVERIFY(g_messages.filter("requestRegion").isEmpty());
    }

    // The release reaches the widget grabbing the mouse as a left-button
    // release at the widget-local point, whichever button ended the gesture.
    void releaseSynthesized()
    {
        GestureManager gm;
        gm.initialize();
        Grabber grabber;
        grabber.setGeometry(100, 100, 400, 300);
        grabber.show();
        // The window has to be on screen before it can grab the mouse and before its global
        // position means anything.
        QVERIFY(test::waitExposed(&grabber));
        mouse().commitGestureEnd(Qt::RightButton, QPoint(50, 50));
        QVERIFY(grabber.releases.isEmpty());  // nothing grabs: nothing is sent

        grabber.grabMouse();
        // The service takes screen coordinates. Mapping from the widget's real place keeps the
        // expected (40, 30) right even if the window is not exactly at the requested position.
        const QPoint global = grabber.mapToGlobal(QPoint(40, 30));
        mouse().commitGestureEnd(Qt::RightButton, global);
        // Let go before the comparisons: a failed QCOMPARE returns at once and would leave the
        // mouse grabbed.
        grabber.releaseMouse();
        QCOMPARE(grabber.releases, QList<QPoint>{QPoint(40, 30)});
        QCOMPARE(grabber.buttons, QList<Qt::MouseButton>{Qt::LeftButton});
        QCOMPARE(grabber.held, QList<Qt::MouseButtons>{Qt::NoButton});
    }

    // The whole path through an installed hook: the press opens a stand-in
    // overlay that starts its drag at the press point and grabs the mouse;
    // the release confirms it there.
    void gestureToCaptureAndRelease()
    {
        mouse().setTestHook([] { return true; });
        // Set before the switch goes on, so that no onboarding box opens in the middle of the
        // gesture.
        ConfigManager::instance().setGlobalMouseOnboardingShown(true);
        // The setting is on before the manager starts, so initialize() itself has to acquire the
        // client.
        ConfigManager::instance().setGlobalMouseEnabled(true);
        GestureManager gm;
        Grabber overlay;
        QPoint startAt;
        GestureManager::CaptureHooks hooks;
        hooks.setExternalPressPos = [&](const QPoint& p) { startAt = p; };
        // Runs inside commitGesture(), so when that call returns the overlay is already shown and
        // holds the grab. A failed QVERIFY in here leaves only this lambda; the grabber check
        // below then catches it.
        hooks.requestRegion = [&] {
            overlay.setGeometry(50, 50, 500, 400);
            overlay.show();
            QVERIFY(test::waitExposed(&overlay));
            overlay.grabMouse();
        };
        hooks.requestRegionForOcr = [] {};
        hooks.requestRegionForPin = [] {};
        gm.setCaptureHooks(hooks);
        gm.initialize();
        QVERIFY(mouse().hasClient(GlobalMouseService::Client::Gestures));

        mouse().commitGesture(Qt::MiddleButton, QPoint(120, 110));
        QCOMPARE(startAt, QPoint(120, 110));
        QCOMPARE(QWidget::mouseGrabber(), &overlay);
        const QPoint end = overlay.mapToGlobal(QPoint(300, 200));
        mouse().commitGestureEnd(Qt::MiddleButton, end);
        overlay.releaseMouse();
        QCOMPARE(overlay.releases, QList<QPoint>{QPoint(300, 200)});
        QCOMPARE(overlay.buttons, QList<Qt::MouseButton>{Qt::LeftButton});
        QVERIFY(g_messages.contains("gestureReleased · synthesized release sent to grabber · widgetPos = QPoint(300,200)"));
        gm.shutdown();
        // The gesture manager was the only client, so its shutdown must bring the mask back to 0.
        QCOMPARE(int(mouse().clients()), 0);
    }
};

TESSARY_TEST_MAIN(TestGestures)
#include "tst_gestures.moc"
