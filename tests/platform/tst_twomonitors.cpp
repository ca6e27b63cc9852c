// The test session's monitors as Qt sees them. With TESSARY_SESSION_MONITORS=2
// the session runs Xorg's dummy driver with two RandR outputs side by side
// (1920x1080 at 0,0 and 2560x1440 at 1920,0): Qt must make a screen of each,
// at those places, and a window on the second monitor must be on the second
// screen, its picture taken there. With TESSARY_SESSION_MONITORS=hidpi: one
// 3840x2160 monitor that Qt scales by 2.
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

using namespace tessary;

namespace {

struct Monitor {
    QRect geometry;  // in Qt's units
    qreal ratio;
};

QList<Monitor> expectedMonitors()
{
    const QByteArray mode = qgetenv("TESSARY_SESSION_MONITORS");
    if (mode == "2")
        return {{QRect(0, 0, 1920, 1080), 1.0}, {QRect(1920, 0, 2560, 1440), 1.0}};
    if (mode == "hidpi")
        return {{QRect(0, 0, 1920, 1080), 2.0}};
    return {};
}

class Filled : public QWidget {
public:
    explicit Filled(const QColor& c) : m_colour(c) { setWindowFlag(Qt::FramelessWindowHint); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

}  // namespace

class TestTwoMonitors : public QObject {
    Q_OBJECT
private slots:
    void screensAsTheSessionLaidThemOut();
    void windowOnTheLastMonitor();
};

void TestTwoMonitors::screensAsTheSessionLaidThemOut()
{
    const QList<Monitor> want = expectedMonitors();
    if (want.isEmpty())
        QSKIP("run in a session with TESSARY_SESSION_MONITORS=2 or hidpi");
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), want.size());
    QRect desktop;
    for (int i = 0; i < want.size(); ++i) {
        QCOMPARE(screens[i]->geometry(), want[i].geometry);
        QCOMPARE(screens[i]->devicePixelRatio(), want[i].ratio);
        desktop |= want[i].geometry;
    }
    QCOMPARE(QGuiApplication::primaryScreen(), screens.first());
    QCOMPARE(screens.first()->virtualGeometry(), desktop);
}

// A window placed inside the last monitor is on that screen, and the
// screen's own picture shows it there, at device resolution.
void TestTwoMonitors::windowOnTheLastMonitor()
{
    const QList<Monitor> want = expectedMonitors();
    if (want.isEmpty())
        QSKIP("run in a session with TESSARY_SESSION_MONITORS=2 or hidpi");
    const Monitor& last = want.last();
    Filled w(QColor(200, 30, 60));
    w.setGeometry(QRect(last.geometry.topLeft() + QPoint(300, 200), QSize(240, 160)));
    w.show();
    QVERIFY(test::waitExposed(&w));
    QScreen* screen = QGuiApplication::screens().last();
    QTRY_COMPARE_WITH_TIMEOUT(w.screen(), screen, test::windowWaitMs());
    const QPoint local = w.geometry().center() - screen->geometry().topLeft();
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = screen->grabWindow(0).toImage(),
                              shot.pixelColor(local * last.ratio) == QColor(200, 30, 60)),
                             test::scaledMs(10000));
    QCOMPARE(shot.size(), last.geometry.size() * last.ratio);
}

TESSARY_TEST_MAIN(TestTwoMonitors)
#include "tst_twomonitors.moc"
