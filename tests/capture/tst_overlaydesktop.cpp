// The capture overlay on a real desktop: openbox with real xterm windows
// placed by xdotool. The overlay covers the screen, its frozen image is the
// screen as ImageMagick's import saw it, hovering frames the window on top,
// and an xdotool drag gives the selection it should. Screenshots of each
// state go to $TESSARY_SHOT_DIR when it is set.

#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "platform/screencaptureservice.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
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
void xdotoolAsync(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QVERIFY(p.waitForStarted());
    while (p.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(10);
    }
    QTest::qWait(150);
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

void shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("TESSARY_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(100);
    QProcess p;
    p.start(QStringLiteral("import"), {"-window", "root", dir + "/" + name + ".png"});
    while (!p.waitForFinished(10))
        QCoreApplication::processEvents();
}

}  // namespace

class TestOverlayDesktop : public QObject {
    Q_OBJECT

    QList<QProcess*> m_terms;

    // An xterm with a title, placed at (x, y) with its size in characters.
    void openTerm(const QString& title, int x, int y, const QString& cols, const QString& bg)
    {
        auto* p = new QProcess(this);
        p->start(QStringLiteral("xterm"), {"-T", title, "-geometry", cols + "+" + QString::number(x) + "+" + QString::number(y),
                                           "-bg", bg, "-fg", "white", "-e", "sh", "-c", "echo " + title + "; sleep 60"});
        QVERIFY(p->waitForStarted());
        m_terms << p;
        QString id;
        for (int i = 0; i < 100 && id.isEmpty(); ++i) {
            QTest::qWait(50);
            id = xdotoolOutput({"search", "--name", "^" + title + "$"}).section('\n', 0, 0);
        }
        QVERIFY2(!id.isEmpty(), qPrintable(title));
        xdotoolOutput({"windowmove", id, QString::number(x), QString::number(y)});
        xdotoolOutput({"windowactivate", "--sync", id});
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
        QTest::qWait(400);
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
        QCOMPARE(test::runProgram("import", {"-window", "root", before}), 0);
        const QList<ScreenSnapshot> shots = ScreenCaptureService::instance().grabAllScreens(false);
        QCOMPARE(shots.size(), 1);
        // The frozen image is the screen as it was.
        const QImage seen = QImage(before).convertToFormat(QImage::Format_RGB32);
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
        QTest::qWait(200);

        // Hover where the windows overlap: the frame is the upper window's.
        const QRect upper = windowRect(QStringLiteral("tx-upper"));
        const QRect lower = windowRect(QStringLiteral("tx-lower"));
        QVERIFY(upper.intersects(lower));
        const QPoint inBoth = upper.intersected(lower).center();
        xdotoolAsync({"mousemove", QString::number(inBoth.x()), QString::number(inBoth.y())});
        QTRY_COMPARE_WITH_TIMEOUT(o->hover().rect(), upper.adjusted(2, 1, -2, -2), test::windowWaitMs());
        shot(QStringLiteral("1-hover-upper"));
        const QPoint lowerOnly = lower.topLeft() + QPoint(40, 40);
        xdotoolAsync({"mousemove", QString::number(lowerOnly.x()), QString::number(lowerOnly.y())});
        QTRY_COMPARE_WITH_TIMEOUT(o->hover().rect(), lower.adjusted(2, 1, -2, -2), test::windowWaitMs());
        shot(QStringLiteral("2-hover-lower"));

        // A drag in open space gives exactly the dragged rectangle.
        xdotoolAsync({"mousemove", "1300", "700"});
        xdotoolAsync({"mousedown", "1"});
        xdotoolAsync({"mousemove", "1500", "800"});
        xdotoolAsync({"mousemove", "1600", "850"});
        QTRY_COMPARE_WITH_TIMEOUT(o->state(), CaptureOverlay::DragMode::Selecting, test::windowWaitMs());
        shot(QStringLiteral("3-dragging"));
        xdotoolAsync({"mouseup", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(o->state(), CaptureOverlay::DragMode::Idle, test::windowWaitMs());
        QCOMPARE(o->selection(), QRect(QPoint(1300, 700), QPoint(1600, 850)));
        QTRY_VERIFY(o->toolbar()->isVisible());
        shot(QStringLiteral("4-selection-toolbar"));

        // A click on a hovered window after starting over selects it.
        xdotoolAsync({"mousemove", "100", "1000"});
        xdotoolAsync({"click", "1"});  // press outside: the selection goes, a click leaves none
        QTRY_VERIFY(o->selection().isNull());
        xdotoolAsync({"mousemove", QString::number(inBoth.x()), QString::number(inBoth.y())});
        xdotoolAsync({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(o->selection(), upper.adjusted(2, 1, -2, -2), test::windowWaitMs());
        shot(QStringLiteral("5-window-picked"));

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
        QTest::qWait(200);
        const QRect upper = windowRect(QStringLiteral("tx-upper"));
        const QRect picked = upper.adjusted(2, 1, -2, -2);
        xdotoolAsync({"mousemove", QString::number(upper.center().x()), QString::number(upper.center().y())});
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
        shot(QStringLiteral("6-mosaic"));
        xdotoolAsync({"key", "shift+Right", "shift+Right", "shift+Down"});
        QTRY_COMPARE_WITH_TIMEOUT(o->selection(), picked.translated(20, 10), test::windowWaitMs());
        shot(QStringLiteral("7-mosaic-after-nudge"));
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
