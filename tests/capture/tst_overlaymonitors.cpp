// The capture overlays on two monitors of different sizes (1920x1080 at
// 0,0 beside 2560x1440 at 1920,0, real RandR outputs: the test session's
// TESSARY_SESSION_MONITORS=2), one overlay per screen as the capture manager
// opens them, driven with the real pointer: a selection dragged across the
// boundary stays on the screen it began on, and what its label says is what
// is produced; the label and the magnifier on the second screen speak in
// desktop coordinates. Screenshots go to $TESSARY_SHOT_DIR when it is set.

#include "capture/capturemanager.h"
#include "capture/captureoverlay.h"
#include "core/configmanager.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>

#include <memory>

using namespace tessary;

// (A namespace of its own: the folder's test files share compile units.)
namespace overlaymonitors {

void xdotool(const QStringList& args)
{
    QVERIFY2(test::runProgram(QStringLiteral("xdotool"), args) == 0, qPrintable(args.join(QLatin1Char(' '))));
}

void shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("TESSARY_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // What the program has to paint reaches the screen before the picture.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QCoreApplication::processEvents();
    test::runProgram(QStringLiteral("import"), {"-window", "root", dir + QLatin1Char('/') + name + ".png"});
}

}  // namespace overlaymonitors

class TestOverlayMonitors : public QObject {
    Q_OBJECT

    std::unique_ptr<CaptureManager> m_capture;

    // The overlay whose window covers the screen at desktop point p.
    CaptureOverlay* overlayAt(const QPoint& p) const
    {
        for (CaptureOverlay* o : m_capture->overlays())
            if (o && o->geometry().contains(p))
                return o;
        return nullptr;
    }

    // A capture as the tray asks for one: an overlay on each screen, each
    // mapped and showing its screen.
    void openOverlays()
    {
        m_capture->requestRegion();
        QTRY_COMPARE_WITH_TIMEOUT(m_capture->overlays().size(), 2, test::windowWaitMs());
        for (CaptureOverlay* o : m_capture->overlays())
            QVERIFY(test::waitExposed(o));
        QVERIFY(overlayAt(QPoint(10, 10)) && overlayAt(QPoint(1930, 10)));
        QVERIFY(overlayAt(QPoint(10, 10)) != overlayAt(QPoint(1930, 10)));
    }

    // Presses at `from`, moves by way of `mid` to `to` and releases: the
    // real pointer, through the X server.
    void drag(const QPoint& from, const QPoint& mid, const QPoint& to)
    {
        overlaymonitors::xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
        QTRY_VERIFY_WITH_TIMEOUT(overlayAt(from) && overlayAt(from)->underMouse(), test::windowWaitMs());
        overlaymonitors::xdotool({"mousedown", "1"});
        overlaymonitors::xdotool({"mousemove", QString::number(mid.x()), QString::number(mid.y())});
        overlaymonitors::xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
        overlaymonitors::xdotool({"mouseup", "1"});
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs the X server");
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2)
            QFAIL(qPrintable(QStringLiteral("two monitors are needed and the session has %1: run this test in a "
                                            "session started with TESSARY_SESSION_MONITORS=2 "
                                            "(tests/support/session.sh)")
                                 .arg(screens.size())));
        QCOMPARE(screens.at(0)->geometry(), QRect(0, 0, 1920, 1080));
        QCOMPARE(screens.at(1)->geometry(), QRect(1920, 0, 2560, 1440));
        ConfigManager::instance().load();
        // No file or clipboard work: the produced image is read where the
        // manager keeps it.
        ConfigManager::instance().setSaveAfterCapture(false);
        ConfigManager::instance().setCopyAfterCapture(false);
    }

    void init()
    {
        m_capture = std::make_unique<CaptureManager>(CaptureManager::PinHooks{}, nullptr);
        m_capture->setTrayMessage([](const QString&, const QString&) {});
    }

    void cleanup()
    {
        m_capture->dismissAllOverlays();
        m_capture->finishBackgroundWork();
        m_capture.reset();
    }

    // From 1700,300 on the first monitor to 2200,600 on the second: the
    // selection stops at the first monitor's right edge, the label says so
    // (220 × 301, not 501 × 301), the overlay tells why, and Enter produces
    // exactly that image.
    void crossMonitorSelectionStaysOnItsScreen()
    {
        openOverlays();
        CaptureOverlay* first = overlayAt(QPoint(10, 10));
        CaptureOverlay* second = overlayAt(QPoint(1930, 10));
        drag(QPoint(1700, 300), QPoint(1950, 450), QPoint(2200, 600));
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), CaptureOverlay::DragMode::Idle, test::windowWaitMs());
        QTRY_COMPARE_WITH_TIMEOUT(first->selection(), QRect(QPoint(1700, 300), QPoint(1919, 600)),
                                  test::windowWaitMs());
        QVERIFY(second->selection().isNull());
        QCOMPARE(first->selectionLabel(), QStringLiteral("1700,300   220 × 301"));
        QVERIFY2(first->hudText().contains(QStringLiteral("选区留在这块屏幕上")), qPrintable(first->hudText()));
        overlaymonitors::shot(QStringLiteral("monitors-cross-selection"));

        QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
        overlaymonitors::xdotool({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(committed.count(), 1, 10000);
        const QPixmap produced = m_capture->lastProduced();
        QCOMPARE(produced.size(), QSize(220, 301));
        QCOMPARE(produced.devicePixelRatio(), 1.0);
    }

    // On the second monitor the label and the magnifier give the desktop's
    // coordinates: a selection from 2200,200 says "2200,200", not the
    // overlay's own 280,200.
    void labelsInDesktopCoordinates()
    {
        openOverlays();
        CaptureOverlay* second = overlayAt(QPoint(1930, 10));
        overlaymonitors::xdotool({"mousemove", "2300", "700"});
        QTRY_VERIFY_WITH_TIMEOUT(second->magnifierActive(), test::windowWaitMs());
        QTRY_COMPARE_WITH_TIMEOUT(second->magnifierCoordinates(), QStringLiteral("x:2300 y:700"), test::windowWaitMs());
        drag(QPoint(2200, 200), QPoint(2300, 300), QPoint(2479, 399));
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), CaptureOverlay::DragMode::Idle, test::windowWaitMs());
        QTRY_COMPARE_WITH_TIMEOUT(second->selection(), QRect(280, 200, 280, 200), test::windowWaitMs());
        QCOMPARE(second->selectionLabel(), QStringLiteral("2200,200   280 × 200"));
        overlaymonitors::xdotool({"mousemove", "3000", "1000"});
        QTRY_COMPARE_WITH_TIMEOUT(second->magnifierCoordinates(), QStringLiteral("x:3000 y:1000"),
                                  test::windowWaitMs());
        overlaymonitors::shot(QStringLiteral("monitors-second-screen-label"));
    }
};

TESSARY_TEST_MAIN(TestOverlayMonitors)
#include "tst_overlaymonitors.moc"
