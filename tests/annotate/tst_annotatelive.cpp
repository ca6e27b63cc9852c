// The screen-annotation overlay on a live desktop: real X input through
// xdotool, composited by picom over a plain "desktop" window, and the screen
// read back with ImageMagick's import after every step (toggle, draw, type,
// clear, undo, redo, exit). It re-runs itself in a private desktop that has
// a compositing manager (tests/support/session.sh, TESSARY_SESSION_COMPOSITOR).

#include "annotate/annotateoverlay.h"
#include "tests/annotate/annotatetest.h"
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <unistd.h>

#include <functional>
#include <vector>

using namespace tessary;
using test::texts;
using test::toggle;

class TestAnnotateLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liveDesktopWithCompositor();
    void cleanup()
    {
        if (m_overlay)
            m_overlay->close();
    }

private:
    QPointer<AnnotateOverlay> m_overlay;
};

void TestAnnotateLive::liveDesktopWithCompositor()
{
    // Real X input and the composited screen: picom composites the translucent
    // overlay over a plain "desktop" window.
    QVERIFY2(qEnvironmentVariableIsSet("TESSARY_PRIVATE_DESKTOP"), "runs on its own desktop");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    QVERIFY2(!xdotool.isEmpty() && !import.isEmpty(), "xdotool and import are needed");

    QWidget desktop;
    desktop.setWindowFlags(Qt::FramelessWindowHint);
    desktop.setAutoFillBackground(true);
    QPalette pal = desktop.palette();
    pal.setColor(QPalette::Window, QColor(20, 90, 110));
    desktop.setPalette(pal);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    QVERIFY(test::waitExposed(&desktop));

    QPointer<AnnotateOverlay> guard;
    toggle(guard);
    m_overlay = guard;
    QVERIFY(test::waitExposed(guard));

    const QString shots = qEnvironmentVariable("TESSARY_SHOT_DIR", QDir::tempPath());
    QDir().mkpath(shots);
    int shotNo = 0;
    // The screen as the compositor shows it, once it shows what `ready`
    // looks for (or the bound is out): the overlay is drawn on the server at
    // once, the compositor puts it on the screen when it gets to it.
    auto shot = [&](const QString& name, const std::function<bool(const QImage&)>& ready = {}) {
        const QString path = QStringLiteral("%1/annotate-%2-%3.png").arg(shots).arg(++shotNo).arg(name);
        QImage img;
        (void)QTest::qWaitFor([&] {
            if (guard)
                test::paintedOnServer(guard);
            QProcess::execute(import, {QStringLiteral("-window"), QStringLiteral("root"), path});
            img = QImage(path).convertToFormat(QImage::Format_RGB32);
            return !ready || ready(img);
        }, test::scaledMs(30000));
        return img;
    };
    // The server hands the input over in order; a step that needs the
    // overlay to have handled one waits for that itself.
    auto xdo = [&](const QStringList& args) { QCOMPARE(QProcess::execute(xdotool, args), 0); };
    auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 110 && qBlue(c) < 100; };
    auto isDesktop = [](QRgb c) { return std::abs(qRed(c) - 20) < 8 && std::abs(qGreen(c) - 90) < 8 && std::abs(qBlue(c) - 110) < 8; };

    QImage img = shot(QStringLiteral("open"), [&](const QImage& i) { return isDesktop(i.pixel(400, 500)); });
    QVERIFY2(isDesktop(img.pixel(400, 500)), "the desktop shows through the overlay");

    // A pen stroke with the real pointer.
    xdo({"mousemove", "300", "500"});
    xdo({"mousedown", "1"});
    for (int x = 320; x <= 700; x += 20)
        xdo({"mousemove", QString::number(x), "500"});
    xdo({"mouseup", "1"});
    img = shot(QStringLiteral("stroke"), [&](const QImage& i) { return isRed(i.pixel(500, 500)); });
    QVERIFY2(isRed(img.pixel(500, 500)), qPrintable(QColor(img.pixel(500, 500)).name()));
    QVERIFY(isDesktop(img.pixel(500, 560)));

    // A rectangle by key and drag.
    xdo({"key", "r"});
    xdo({"mousemove", "300", "650"});
    xdo({"mousedown", "1"});
    xdo({"mousemove", "500", "750"});
    xdo({"mousemove", "700", "850"});
    xdo({"mouseup", "1"});
    img = shot(QStringLiteral("rect"),
               [&](const QImage& i) { return isRed(i.pixel(500, 650)) || isRed(i.pixel(500, 651)); });
    QVERIFY(isRed(img.pixel(500, 650)) || isRed(img.pixel(500, 651)));

    // Typing a text.
    xdo({"key", "t"});
    xdo({"mousemove", "800", "300"});
    xdo({"click", "1"});
    QTRY_VERIFY(guard->liveTextEditor());
    xdo({"type", "Hello"});
    img = shot(QStringLiteral("typing"));
    xdo({"key", "Return"});
    QTRY_COMPARE(texts(*guard).size(), 1);
    QCOMPARE(texts(*guard).first()->text, QStringLiteral("Hello"));
    img = shot(QStringLiteral("typed"));

    // Clear, undo, redo with the keyboard.
    xdo({"key", "c"});
    img = shot(QStringLiteral("cleared"), [&](const QImage& i) { return isDesktop(i.pixel(500, 500)); });
    QVERIFY(isDesktop(img.pixel(500, 500)));
    xdo({"key", "ctrl+z"});
    img = shot(QStringLiteral("undo"), [&](const QImage& i) { return isRed(i.pixel(500, 500)); });
    QVERIFY(isRed(img.pixel(500, 500)));
    xdo({"key", "ctrl+shift+z"});
    img = shot(QStringLiteral("redo"), [&](const QImage& i) { return isDesktop(i.pixel(500, 500)); });
    QVERIFY(isDesktop(img.pixel(500, 500)));
    xdo({"key", "ctrl+z"});

    // The toolbar's own exit closes it, and a toggle brings a fresh one.
    const QRect bar = guard->toolbar()->geometry();
    img = shot(QStringLiteral("before-exit"), [&](const QImage& i) { return !isDesktop(i.pixel(bar.center())); });
    QVERIFY(!isDesktop(img.pixel(bar.center())));
    xdo({"key", "Escape"});
    QTRY_VERIFY(!guard);
    img = shot(QStringLiteral("closed"),
               [&](const QImage& i) { return isDesktop(i.pixel(500, 500)) && isDesktop(i.pixel(bar.center())); });
    QVERIFY(isDesktop(img.pixel(500, 500)));
    QVERIFY(isDesktop(img.pixel(bar.center())));
    toggle(guard);
    m_overlay = guard;
    QVERIFY(test::waitExposed(guard));
    img = shot(QStringLiteral("reopened"), [&](const QImage& i) { return isDesktop(i.pixel(500, 500)); });
    QVERIFY(isDesktop(img.pixel(500, 500)));
}


// Re-runs itself inside a private desktop with a compositing manager first.
TESSARY_TEST_ENTRY(argc, argv)
{
    if (!qEnvironmentVariableIsSet("TESSARY_PRIVATE_DESKTOP")) {
        setenv("TESSARY_PRIVATE_DESKTOP", "1", 1);
        setenv("TESSARY_SESSION_COMPOSITOR", "1", 1);
        unsetenv("TESSARY_SESSION_INNER");
        static char script[] = TESSARY_SOURCE_DIR "/tests/support/session.sh";
        static char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return 97;
        static char bash[] = "bash";
        std::vector<char*> args = {bash, script, self};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("bash", args.data());
        return 97;
    }
    tessary::test::isolateUserFolders();
    QApplication app(argc, argv);
    TestAnnotateLive tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_annotatelive.moc"
