// A capture as a user makes it, on the real screen with real input: xdotool
// drags a region over a real overlay and presses Enter, clicks the copy
// button, or saves through the real file dialog. The file is checked against
// ImageMagick's own grab of the root window, the history row with sqlite3 and
// the clipboard with xclip.
#include "capture/capturemanager.h"
#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "core/configmanager.h"
#include "history/historymanager.h"
#include "history/storageservice.h"
#include "tests/capture/capturetest.h"
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/toastnotification.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tessary;
using test::filesIn;
using test::sqlite;

namespace {

QString work(const QString& name)
{
    return test::testHome() + QStringLiteral("/flow/") + name;
}

QString screenshots()
{
    return test::testHome() + QStringLiteral("/pics/Screenshots");
}

int xdotool(const QStringList& args)
{
    return test::runProgram(QStringLiteral("xdotool"), args);
}

// Runs a program while the event loop keeps going: xclip asks this very
// process for the clipboard.
int runServing(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    QElapsedTimer t;
    t.start();
    while (!p.waitForFinished(10)) {
        QCoreApplication::processEvents();
        if (t.elapsed() > test::scaledMs(15000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitCode();
}

// ImageMagick's count of differing pixels; -1 when compare could not run.
int differingPixels(const QString& a, const QString& b)
{
    QByteArray err;
    const int rc = test::runProgram(QStringLiteral("compare"), {"-metric", "AE", a, b, "null:"}, nullptr, &err);
    if (rc != 0 && rc != 1) {
        qWarning() << "compare failed" << rc << err;
        return -1;
    }
    return QString::fromUtf8(err).trimmed().toInt();
}

// A still, busy picture over the whole screen, so every pixel of a region
// tells where it came from.
class Backdrop : public QLabel {
public:
    Backdrop()
    {
        const QRect r = QGuiApplication::primaryScreen()->geometry();
        QImage image(r.size(), QImage::Format_RGB32);
        for (int y = 0; y < r.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < r.width(); ++x)
                line[x] = qRgb((x * 3 + y) % 256, (y * 7) % 256, (x ^ (y * 3)) % 256);
        }
        setWindowFlags(Qt::FramelessWindowHint);
        setPixmap(QPixmap::fromImage(image));
        setGeometry(r);
    }
};

}  // namespace

class TestCaptureFlow : public QObject {
    Q_OBJECT

    HistoryManager* m_history = nullptr;
    std::unique_ptr<CaptureManager> m_manager;
    std::unique_ptr<Backdrop> m_backdrop;

    // Closes the toasts (one fading in or out would differ between the two
    // grabs) and has the backdrop drawn over what they and a closed overlay
    // left, on the server, before the next grab.
    void settleScreen()
    {
        test::closeToasts();
        test::paintedOnServer(m_backdrop.get());
    }

    // Grabs the root with ImageMagick, opens a session and drags a region
    // with xdotool; returns the overlay with its selection.
    QPointer<CaptureOverlay> dragWithXdotool(const QString& rootShot, const QPoint& from, const QPoint& to,
                                             bool settle = true)
    {
        if (settle)
            settleScreen();
        if (!rootShot.isEmpty() && test::runProgram("import", {"-window", "root", rootShot}) != 0)
            return nullptr;
        m_manager->requestRegion();
        // The last capture's toast, if still up, leaves the screen first.
        const int bound = test::scaledMs(10000);
        if (!QTest::qWaitFor([&] { return m_manager->isSessionOpen(); }, bound))
            return nullptr;
        const QList<CaptureOverlay*> overlays = m_manager->overlays();
        if (overlays.size() != 1)
            return nullptr;
        QPointer<CaptureOverlay> o = overlays.first();
        if (!test::waitActive(o))
            return nullptr;
        // Each step once the overlay has taken the one before, as a hand
        // would drag.
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
        if (!QTest::qWaitFor([&] { return !o || o->state() == CaptureOverlay::DragMode::Selecting; }, bound))
            return nullptr;
        xdotool({"mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2)});
        if (!QTest::qWaitFor([&] { return !o || o->hasSelection(); }, bound))
            return nullptr;
        xdotool({"mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
        if (!QTest::qWaitFor([&] { return !o || (o->state() == CaptureOverlay::DragMode::Idle && o->hasSelection()); },
                             bound))
            return nullptr;
        return o;
    }

    // The region of the root grab that the selection covers.
    bool cropRoot(const QString& rootShot, const QRect& desktop, const QString& out)
    {
        const QString geometry =
            QStringLiteral("%1x%2+%3+%4").arg(desktop.width()).arg(desktop.height()).arg(desktop.x()).arg(desktop.y());
        return test::runProgram("convert", {rootShot, "-crop", geometry, "+repage", out}) == 0;
    }

    QString clipboardToFile(const QString& name)
    {
        QByteArray png;
        if (runServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}, &png) != 0 || png.isEmpty())
            return QString();
        QFile f(work(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(png);
        return f.fileName();
    }

    void waitForBackground()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->pendingBackgroundWork(), 0, test::scaledMs(15000));
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void enterSavesCopiesAndRecords();
    void copyButtonCopies();
    void saveAsThroughTheFileDialog();
    void twoQuickCapturesGiveTwoFiles();
};

void TestCaptureFlow::initTestCase()
{
    ConfigManager::instance().load();
    QDir().mkpath(work(QString()));
    m_history = new HistoryManager(qApp);
    m_history->initialize();
    QVERIFY(StorageService::instance().isReady());
    m_backdrop = std::make_unique<Backdrop>();
    m_backdrop->show();
    QVERIFY(test::waitExposed(m_backdrop.get()));
}

void TestCaptureFlow::init()
{
    ConfigManager& cfg = ConfigManager::instance();
    cfg.setDefaultDir(test::testHome() + QStringLiteral("/pics"));
    cfg.setCopyAfterCapture(true);
    cfg.setSaveAfterCapture(true);
    cfg.setNameTemplate(QString());
    cfg.setDefaultFormat(QStringLiteral("png"));
    cfg.setWatermarkEnabled(false);
    QDir(screenshots()).removeRecursively();
    m_manager = std::make_unique<CaptureManager>(CaptureManager::PinHooks{}, m_history);
}

void TestCaptureFlow::cleanup()
{
    m_manager->dismissAllOverlays();
    m_manager->finishBackgroundWork();
    m_manager.reset();
}

void TestCaptureFlow::enterSavesCopiesAndRecords()
{
    const int rowsBefore = sqlite("SELECT count(*) FROM shots").toInt();
    QPointer<CaptureOverlay> o = dragWithXdotool(work("root1.png"), QPoint(210, 160), QPoint(611, 433));
    QVERIFY(o);
    const QRect desktop = o->widgetRectToDesktopGlobal(o->selection());
    QCOMPARE(desktop, QRect(QPoint(210, 160), QPoint(611, 433)));
    xdotool({"key", "Return"});
    QTRY_VERIFY(!o);
    waitForBackground();

    const QStringList files = filesIn(screenshots());
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression("^Tessary_Region_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.png$").match(files.first()).hasMatch(),
             qPrintable(files.first()));
    QVERIFY(cropRoot(work("root1.png"), desktop, work("crop1.png")));
    QCOMPARE(differingPixels(screenshots() + '/' + files.first(), work("crop1.png")), 0);

    QCOMPARE(sqlite("SELECT count(*) FROM shots").toInt(), rowsBefore + 1);
    QCOMPARE(sqlite("SELECT category || ' ' || width || 'x' || height FROM shots ORDER BY id DESC LIMIT 1"),
             QStringLiteral("screenshot %1x%2").arg(desktop.width()).arg(desktop.height()));
    const QString internal = sqlite("SELECT path FROM shots ORDER BY id DESC LIMIT 1");
    QCOMPARE(differingPixels(internal, work("crop1.png")), 0);

    const QString clip = clipboardToFile("clip1.png");
    QVERIFY(!clip.isEmpty());
    QCOMPARE(differingPixels(clip, work("crop1.png")), 0);
}

// Copying after capture is off: the copy button still puts the image on the
// clipboard, and the capture is saved as usual.
void TestCaptureFlow::copyButtonCopies()
{
    ConfigManager::instance().setCopyAfterCapture(false);
    QPointer<CaptureOverlay> o = dragWithXdotool(work("root2.png"), QPoint(500, 300), QPoint(899, 599));
    QVERIFY(o);
    const QRect desktop = o->widgetRectToDesktopGlobal(o->selection());
    QToolButton* copy = o->toolbar()->findChild<QToolButton*>("copy");
    QVERIFY(copy);
    QTRY_VERIFY(copy->isVisible());
    const QPoint at = copy->mapToGlobal(copy->rect().center());
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    QTRY_VERIFY(copy->underMouse());  // the pointer has reached the button
    xdotool({"click", "1"});
    QTRY_VERIFY(!o);
    waitForBackground();

    QVERIFY(cropRoot(work("root2.png"), desktop, work("crop2.png")));
    const QString clip = clipboardToFile("clip2.png");
    QVERIFY(!clip.isEmpty());
    QCOMPARE(differingPixels(clip, work("crop2.png")), 0);
    const QStringList files = filesIn(screenshots());
    QCOMPARE(files.size(), 1);
    QCOMPARE(differingPixels(screenshots() + '/' + files.first(), work("crop2.png")), 0);
}

// Ctrl+S, the real file dialog answered by typing, the file written in the
// background: the overlay's own image, no watermark, no history row.
void TestCaptureFlow::saveAsThroughTheFileDialog()
{
    ConfigManager::instance().setWatermarkEnabled(true);
    ConfigManager::instance().setWatermarkText(QStringLiteral("MARK"));
    ConfigManager::instance().setCopyAfterCapture(false);
    const int rowsBefore = sqlite("SELECT count(*) FROM shots").toInt();
    const QString target = work("saved-as.png");
    QFile::remove(target);

    QPointer<CaptureOverlay> o = dragWithXdotool(work("root3.png"), QPoint(300, 200), QPoint(519, 389));
    QVERIFY(o);
    const QRect desktop = o->widgetRectToDesktopGlobal(o->selection());

    bool typed = false;
    QTimer answer;
    answer.setInterval(100);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (typed || !dialog || !dialog->isActiveWindow())
            return;
        typed = true;
        // The keys go to the name field once it has the focus; Return once
        // the field holds the whole name.
        const int bound = test::scaledMs(10000);
        if (!QTest::qWaitFor([dialog] { return qobject_cast<QLineEdit*>(dialog->focusWidget()) != nullptr; }, bound))
            qWarning("the file dialog's name field never got the focus");
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "15", target});
        const bool whole = QTest::qWaitFor([dialog, &target] {
            auto* field = qobject_cast<QLineEdit*>(dialog->focusWidget());
            return field && field->text() == target;
        }, bound);
        if (!whole)
            qWarning("the file dialog's name field does not hold the name typed");
        xdotool({"key", "Return"});
    });
    answer.start();
    xdotool({"key", "ctrl+s"});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target) && m_manager->pendingBackgroundWork() == 0, test::scaledMs(20000));
    answer.stop();
    QVERIFY(typed);
    QTRY_VERIFY(!o);
    waitForBackground();

    QVERIFY(cropRoot(work("root3.png"), desktop, work("crop3.png")));
    QCOMPARE(differingPixels(target, work("crop3.png")), 0);
    QCOMPARE(sqlite("SELECT count(*) FROM shots").toInt(), rowsBefore);
    QVERIFY(filesIn(screenshots()).isEmpty());
}

// Two captures as fast as a user can make them, the second starting while
// the first one's file is still being written: two files, each its own region.
void TestCaptureFlow::twoQuickCapturesGiveTwoFiles()
{
    // The screen stays still between the two, so one root grab serves both.
    const QString root = work(QStringLiteral("root-q.png"));
    QList<QRect> regions;
    QElapsedTimer t;
    for (int i = 0; i < 2; ++i) {
        QPointer<CaptureOverlay> o =
            dragWithXdotool(i == 0 ? root : QString(), QPoint(100 + 300 * i, 500), QPoint(299 + 300 * i, 649), i == 0);
        QVERIFY(o);
        if (i == 0)
            t.start();  // from the first selection on
        regions << o->widgetRectToDesktopGlobal(o->selection());
        xdotool({"key", "Return"});
        QVERIFY(QTest::qWaitFor([&] { return !o; }, test::scaledMs(15000)));
    }
    const qint64 took = t.elapsed();
    QStringList crops;
    for (const QRect& r : regions) {
        crops << work(QStringLiteral("crop-q%1.png").arg(crops.size()));
        QVERIFY(cropRoot(root, r, crops.last()));
    }
    waitForBackground();
    const QStringList files = filesIn(screenshots());
    qInfo() << "two captures took" << took << "ms ·" << files;
    QCOMPARE(files.size(), 2);
    for (const QString& crop : crops) {
        const int first = differingPixels(screenshots() + '/' + files.at(0), crop);
        const int second = differingPixels(screenshots() + '/' + files.at(1), crop);
        QVERIFY2(first == 0 || second == 0, qPrintable(crop));
    }
}

TESSARY_TEST_MAIN(TestCaptureFlow)
#include "tst_captureflow.moc"
