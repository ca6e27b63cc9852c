// The capture overlay on a real desktop: openbox with real xterm windows
// placed by xdotool. The overlay covers the screen, its frozen image is the
// screen as ImageMagick's import saw it, hovering frames the window on top,
// and an xdotool drag gives the selection it should. Screenshots of each
// state go to $TESSARY_SHOT_DIR when it is set.

#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "platform/screencaptureservice.h"
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// What xdotool prints, trimmed.
QString xdotoolOutput(const QStringList& args)
{
    QByteArray out;
    test::runProgram(QStringLiteral("xdotool"), args, &out, nullptr, 10000);
    return QString::fromUtf8(out).trimmed();
}

// Runs xdotool without blocking the event loop, so the overlay sees the input.
// The server hands the input over in the order it was made; a step that needs
// the overlay to have handled the one before waits for that itself.
void xdotoolAsync(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QVERIFY(p.waitForStarted());
    while (p.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(10);
    }
}

// Pixels whose colour differs (QImage's == also weighs the unused alpha byte).
int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qRgb(qRed(a.pixel(x, y)), qGreen(a.pixel(x, y)), qBlue(a.pixel(x, y)))
                         != qRgb(qRed(b.pixel(x, y)), qGreen(b.pixel(x, y)), qBlue(b.pixel(x, y)))
                     ? 1
                     : 0;
    return n;
}

void shot(QWidget* shown, const QString& name)
{
    const QString dir = qEnvironmentVariable("TESSARY_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    test::paintedOnServer(shown);
    QProcess p;
    p.start(QStringLiteral("import"), {"-window", "root", dir + "/" + name + ".png"});
    while (!p.waitForFinished(10))
        QCoreApplication::processEvents();
}

}  // namespace

class TestOverlayDesktop : public QObject {
    Q_OBJECT

    QList<QProcess*> m_terms;
    QTemporaryDir m_marks;  // each xterm's shell leaves a file once it has printed its line

    // An xterm with a title, placed at (x, y) with its size in characters.
    void openTerm(const QString& title, int x, int y, const QString& cols, const QString& bg)
    {
        auto* p = new QProcess(this);
        const QString printed = m_marks.filePath(title);
        p->start(QStringLiteral("xterm"), {"-T", title, "-geometry", cols + "+" + QString::number(x) + "+" + QString::number(y),
                                           "-bg", bg, "-fg", "white", "-e", "sh", "-c",
                                           "echo " + title + "; : > '" + printed + "'; sleep 60"});
        QVERIFY(p->waitForStarted());
        m_terms << p;
        const quint64 window = test::waitForWindowNamed("^" + title + "$");
        QVERIFY2(window != 0, qPrintable(title));
        const QString id = QString::number(window);
        xdotoolOutput({"windowmove", id, QString::number(x), QString::number(y)});
        xdotoolOutput({"windowactivate", "--sync", id});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printed), test::scaledMs(30000));
    }

    // The window's client area in root coordinates, as xwininfo reports it.
    QRect windowRect(const QString& title)
    {
        QByteArray out;
        test::runProgram(QStringLiteral("xwininfo"), {"-name", title}, &out, nullptr, 10000);
        QHash<QString, int> v;
        for (const QString& line : QString::fromUtf8(out).split('\n'))
            v.insert(line.section(':', 0, 0).trimmed(), line.section(':', 1).trimmed().toInt());
        return QRect(v.value("Absolute upper-left X"), v.value("Absolute upper-left Y"), v.value("Width"),
                     v.value("Height"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
        if (QStandardPaths::findExecutable("xterm").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()
            || QStandardPaths::findExecutable("import").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty())
            QFAIL("xterm, xdotool, xwininfo and ImageMagick are needed");
        // Two overlapping windows: "upper" is activated last, so it is on top.
        openTerm(QStringLiteral("tx-lower"), 200, 150, QStringLiteral("80x30"), QStringLiteral("#204060"));
        openTerm(QStringLiteral("tx-upper"), 500, 300, QStringLiteral("60x20"), QStringLiteral("#603020"));
    }

    void cleanupTestCase()
    {
        for (QProcess* p : m_terms) {
            p->kill();
            p->waitForFinished(2000);
        }
    }

    void overlayOverTheRealDesktop()
    {
        QTemporaryDir tmp;
        const QString before = tmp.filePath("before.png");
        const QString after = tmp.filePath("after.png");
        // The frozen image is the screen as it was: taken between two root
        // grabs that agree, so no window (an xterm still drawing its line)
        // changed the screen meanwhile.
        QList<ScreenSnapshot> shots;
        QImage seen;
        const bool still = QTest::qWaitFor([&] {
            if (test::runProgram("import", {"-window", "root", before}) != 0)
                return false;
            shots = ScreenCaptureService::instance().grabAllScreens(false);
            if (test::runProgram("import", {"-window", "root", after}) != 0)
                return false;
            seen = QImage(before).convertToFormat(QImage::Format_RGB32);
            const QImage later = QImage(after).convertToFormat(QImage::Format_RGB32);
            return seen.size() == later.size() && differingPixels(seen, later) == 0;
        }, test::scaledMs(60000));
        QVERIFY2(still, "the screen never held still across a grab");
        QCOMPARE(shots.size(), 1);
        const QImage frozen = shots.first().pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(frozen.size(), seen.size());
        QCOMPARE(differingPixels(frozen, seen), 0);

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QPointer<CaptureOverlay> o = new CaptureOverlay(shots);
        o->show();
        o->raise();
        o->activateWindow();
        QVERIFY(test::waitExposed(o.data()));
        QCOMPARE(o->geometry(), screen);
        QVERIFY(test::waitActive(o.data()));  // the keys below go to it

        // Hover where the windows overlap: the frame is the upper window's.
        const QRect upper = windowRect(QStringLiteral("tx-upper"));
        const QRect lower = windowRect(QStringLiteral("tx-lower"));
        QVERIFY(upper.intersects(lower));
        const QPoint inBoth = upper.intersected(lower).center();
        xdotoolAsync({"mousemove", QString::number(inBoth.x()), QString::number(inBoth.y())});
        QTRY_COMPARE_WITH_TIMEOUT(o->hover().rect(), upper.adjusted(2, 1, -2, -2), test::windowWaitMs());
        shot(o, QStringLiteral("1-hover-upper"));
        const QPoint lowerOnly = lower.topLeft() + QPoint(40, 40);
        xdotoolAsync({"mousemove", QString::number(lowerOnly.x()), QString::number(lowerOnly.y())});
        QTRY_COMPARE_WITH_TIMEOUT(o->hover().rect(), lower.adjusted(2, 1, -2, -2), test::windowWaitMs());
        shot(o, QStringLiteral("2-hover-lower"));

        // A drag in open space gives exactly the dragged rectangle.
        xdotoolAsync({"mousemove", "1300", "700"});
        xdotoolAsync({"mousedown", "1"});
        xdotoolAsync({"mousemove", "1500", "800"});
        xdotoolAsync({"mousemove", "1600", "850"});
        QTRY_COMPARE_WITH_TIMEOUT(o->state(), CaptureOverlay::DragMode::Selecting, test::windowWaitMs());
        shot(o, QStringLiteral("3-dragging"));
        xdotoolAsync({"mouseup", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(o->state(), CaptureOverlay::DragMode::Idle, test::windowWaitMs());
        QCOMPARE(o->selection(), QRect(QPoint(1300, 700), QPoint(1600, 850)));
        QTRY_VERIFY(o->toolbar()->isVisible());
        shot(o, QStringLiteral("4-selection-toolbar"));

        // A click on a hovered window after starting over selects it.
        xdotoolAsync({"mousemove", "100", "1000"});
        xdotoolAsync({"click", "1"});  // press outside: the selection goes, a click leaves none
        QTRY_VERIFY(o->selection().isNull());
        xdotoolAsync({"mousemove", QString::number(inBoth.x()), QString::number(inBoth.y())});
        QTRY_COMPARE_WITH_TIMEOUT(o->hover().rect(), upper.adjusted(2, 1, -2, -2), test::windowWaitMs());  // the click picks what the hover framed
        xdotoolAsync({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(o->selection(), upper.adjusted(2, 1, -2, -2), test::windowWaitMs());
        shot(o, QStringLiteral("5-window-picked"));

        QSignalSpy confirmed(o.data(), &CaptureOverlay::confirmed);
        xdotoolAsync({"key", "Return"});
        QTRY_COMPARE(confirmed.count(), 1);
        const QImage image = confirmed.at(0).at(0).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = seen.copy(upper.adjusted(2, 1, -2, -2));
        QCOMPARE(image.size(), expected.size());
        QCOMPARE(differingPixels(image, expected), 0);
        QTRY_VERIFY(!o);
    }

    // A mosaic over the window's text stays on the text when the selection is
    // nudged away, on screen and in the image handed over.
    void mosaicStaysOnTheTextWhenNudged()
    {
        QPointer<CaptureOverlay> o = new CaptureOverlay(ScreenCaptureService::instance().grabAllScreens(false));
        o->show();
        o->raise();
        o->activateWindow();
        QVERIFY(test::waitExposed(o.data()));
        QVERIFY(test::waitActive(o.data()));  // the keys below go to it
        const QRect upper = windowRect(QStringLiteral("tx-upper"));
        const QRect picked = upper.adjusted(2, 1, -2, -2);
        xdotoolAsync({"mousemove", QString::number(upper.center().x()), QString::number(upper.center().y())});
        QTRY_COMPARE_WITH_TIMEOUT(o->hover().rect(), picked, test::windowWaitMs());  // the click picks what the hover framed
        xdotoolAsync({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(o->selection(), picked, test::windowWaitMs());
        xdotoolAsync({"key", "m"});
        const QPoint a = picked.topLeft() + QPoint(12, 1);  // clear of the corner handle
        const QPoint b = picked.topLeft() + QPoint(150, 40);
        xdotoolAsync({"mousemove", QString::number(a.x()), QString::number(a.y())});
        xdotoolAsync({"mousedown", "1"});
        xdotoolAsync({"mousemove", QString::number(b.x()), QString::number(b.y())});
        xdotoolAsync({"mouseup", "1"});
        QTRY_COMPARE(o->commands().appliedCount(), 1);
        const QImage before = o->composeSelection().toImage();
        shot(o, QStringLiteral("6-mosaic"));
        xdotoolAsync({"key", "shift+Right", "shift+Right", "shift+Down"});
        QTRY_COMPARE_WITH_TIMEOUT(o->selection(), picked.translated(20, 10), test::windowWaitMs());
        shot(o, QStringLiteral("7-mosaic-after-nudge"));
        const QImage after = o->composeSelection().toImage();
        const QRect common = picked.intersected(o->selection());
        QCOMPARE(differingPixels(before.copy(common.translated(-picked.topLeft())),
                                 after.copy(common.translated(-o->selection().topLeft()))),
                 0);
        xdotoolAsync({"key", "Escape"});
        QTRY_VERIFY(!o);
    }
};

TESSARY_TEST_MAIN(TestOverlayDesktop)
#include "tst_overlaydesktop.moc"
