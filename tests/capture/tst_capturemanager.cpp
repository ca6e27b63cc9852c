// The capture manager over real overlays on a fixed frozen screen: routing of
// every mode and exit, refused requests, failed grabs, hidden pins, automatic
// saves under the name template (reserved names, the folder check, failures
// told after the write), the history rows as sqlite3 sees them, the clipboard,
// Save As, the delayed capture, background work at quit, and the first frame
// of a recording started from the pick.
#include "capture/capturefiles.h"
#include "capture/capturemanager.h"
#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "core/configmanager.h"
#include "history/historymanager.h"
#include "history/storageservice.h"
#include "platform/winquery.h"
#include "platform/x11mapstate.h"
#include "recording/recordingservice.h"
#include "tests/capture/capturetest.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/toastnotification.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace tessary;
using test::closeToasts;
using test::currentToast;
using test::ToastText;
using test::filesIn;
using test::picturesRoot;
using test::sqlite;

namespace {

// A screen image where every pixel differs from its neighbours.
QImage patternImage(const QSize& size)
{
    // Computed from the coordinates alone, so expectedRegion() can make the same image again and
    // compare pixel by pixel. (0, 0) is rgb 0, 0, 0 and (1, 0) is 7, 0, 1: a crop one pixel off is
    // a different picture.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y) % 256, (y * 5 + x / 3) % 256, (x ^ y) % 256);
    }
    return image;
}

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// All three rectangles are the same, which stands for a display ratio of 1. That lets a selection
// in widget coordinates serve directly as a crop of the pattern.
ScreenSnapshot fixedSnapshot()
{
    ScreenSnapshot s;
    s.geometry = screenRect();
    s.physicalRect = screenRect();
    s.screenGeometry = screenRect();
    s.pixmap = QPixmap::fromImage(patternImage(screenRect().size()));
    return s;
}

QString folderOf(const char* category)
{
    return picturesRoot() + QLatin1Char('/') + QLatin1String(category);
}

// Tests compare this count before and after a capture, so they do not depend on rows that other
// tests left in the table.
int historyRows()
{
    return sqlite(QStringLiteral("SELECT count(*) FROM shots")).toInt();
}

// QTest::mouseMove() cannot say that a button is held, and a drag needs that. The event's own
// button stays NoButton, as for any move; the held one goes into the buttons.
void moveWithButton(QWidget* w, const QPoint& p)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Drags a selection from a to b on the overlay; returns the selection.
QRect dragSelection(CaptureOverlay* o, const QPoint& a, const QPoint& b)
{
    // Both end points belong to the selection: dragging from (10, 10) to (1289, 729) selects 1280
    // × 720 pixels. The move to the midpoint makes the drag arrive in two steps, as from a hand.
    QTest::mousePress(o, Qt::LeftButton, Qt::NoModifier, a);
    moveWithButton(o, (a + b) / 2);
    moveWithButton(o, b);
    QTest::mouseRelease(o, Qt::LeftButton, Qt::NoModifier, b);
    return o->selection();
}

// What the program would install for the pin manager, counted.
struct PinLog {
    int hidden = 0;
    int restored = 0;
    // pins, pinPlaces and origins grow together: the same index in each is the same pin. A pin
    // made without a place is logged at (-1, -1).
    QList<QPixmap> pins;
    QList<QPoint> pinPlaces;
    QStringList origins;

    CaptureManager::PinHooks hooks()
    {
        // The hooks keep a pointer to this log, so it has to stay at its address for as long as a
        // manager holds them.
        CaptureManager::PinHooks h;
        h.hideAll = [this] { ++hidden; };
        h.restoreAll = [this] { ++restored; };
        h.createPin = [this](const QPixmap& p, const QString& origin, const QString&) {
            pins << p;
            pinPlaces << QPoint(-1, -1);
            origins << origin;
        };
        h.createPinAt = [this](const QPixmap& p, const QPoint& at, const QString& origin, const QString&) {
            pins << p;
            pinPlaces << at;
            origins << origin;
        };
        return h;
    }
};

// The values have to equal the manager's mode numbers, with 0 for the plain capture, because
// routing() compares mode() with them directly.
enum Request { Plain, ForOcr, ForAi, ForAiAttach, ForPin, ForAnnotate, ForGif, ForScroll };

// Takes an int because the data tables store the request as one. A value outside the enum asks for
// nothing.
void request(CaptureManager& m, int which)
{
    switch (which) {
    case Plain: m.requestRegion(); break;
    case ForOcr: m.requestRegionForOcr(); break;
    case ForAi: m.requestRegionForAi(); break;
    case ForAiAttach: m.requestRegionForAiAttach(); break;
    case ForPin: m.requestRegionForPin(); break;
    case ForAnnotate: m.requestRegionForAnnotate(); break;
    case ForGif: m.requestRegionForGifRecording(); break;
    case ForScroll: m.requestRegionForScrollCapture(); break;
    }
}

}  // namespace

class TestCaptureManager : public QObject {
    Q_OBJECT

    HistoryManager* m_history = nullptr;
    // Null outside a test and after a test has reset it itself, so cleanup() checks it first.
    std::unique_ptr<CaptureManager> m_manager;
    // Handed to the manager by address, so the manager must be gone before this is: cleanup() sees
    // to that after each test.
    PinLog m_pinLog;
    QStringList m_trayMessages;

    CaptureManager& manager() { return *m_manager; }

    // Opens a session by the given request and returns its overlay, or null when any step fails.
    // It reports by null because the QTest check macros return without a value and cannot be used
    // here; callers verify the pointer.
    CaptureOverlay* openSession(int which = Plain)
    {
        request(manager(), which);
        // A toast still up (the last capture's) leaves the screen first.
        if (!QTest::qWaitFor([this] { return manager().isSessionOpen(); }, test::scaledMs(10000)))
            return nullptr;
        const QList<CaptureOverlay*> overlays = manager().overlays();
        // The fixed grabber yields one snapshot, so one overlay is expected, whatever screens the
        // machine has.
        if (overlays.size() != 1)
            return nullptr;
        CaptureOverlay* o = overlays.first();
        // The callers send input straight away, so the overlay must be on the screen first.
        if (!test::waitExposed(o))
            return nullptr;
        return o;
    }

    // An open session with a selection of 300 × 200 at (100, 80).
    CaptureOverlay* openWithSelection(int which = Plain)
    {
        // A session that did not open is passed on as null, without a drag.
        CaptureOverlay* o = openSession(which);
        if (o)
            dragSelection(o, QPoint(100, 80), QPoint(400, 280));
        return o;
    }

    // The pixels a capture of r must hold, before any watermark. r is in the overlay's widget
    // coordinates, which works because the frozen screen has a ratio of 1.
    QImage expectedRegion(const QRect& r) const
    {
        return patternImage(screenRect().size()).copy(r);
    }

    void waitForBackground()
    {
        // A timeout here marks the test as failed but returns from this helper alone; the test
        // goes on to its next line.
        QTRY_COMPARE_WITH_TIMEOUT(manager().pendingBackgroundWork(), 0, test::scaledMs(15000));
        // One more round of events, so whatever was queued as the last job ended is delivered
        // before the test looks.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest fills a table from the slot ending in _data and runs the slot of the same name once
    // for each row, with init() and cleanup() around every row.
    void routing_data();
    void routing();
    void refusedRequestKeepsTheSessionMode();
    void refusedAiAttachIsAnsweredEmpty();
    void requestDuringTeardownRunsAfterIt_data();
    void requestDuringTeardownRunsAfterIt();
    void failedGrabEndsTheRequest();
    void pinsComeBackOnEveryExit_data();
    void pinsComeBackOnEveryExit();
    void regionPickerModes_data();
    void regionPickerModes();
    void recordingFromThePickSeesNoPicker();
    void enterSavesUnderTheTemplateAndRecordsHistory();
    void historyFailureIsToldOnce();
    void copyButtonCopiesWhateverTheSetting();
    void sameNameGetsNumberedSuffixes();
    void twoCapturesInOneSecond();
    void windowTitleCannotSteerThePath();
    void unannouncedMessageAfterTheSave();
    void failedSaveIsToldWithThePath();
    void jpegFollowsTheSettings();
    void thumbnailRightClickEdits();
    void uploadSendsTheWatermarkedImage();
    void saveAs_data();
    void saveAs();
    void saveAsCancelledDoesNothing();
    void failedSaveAsKeepsTheImage();
    void saveFilterFollowsTheWriter();
    void savePixmapNeverReplaces();
    void delayedCapture();
    void grabWaitsForTheToastToLeave_data();
    void grabWaitsForTheToastToLeave();
    void lastCaptureIsPinnedInPlace();
    void quittingWaitsForTheSave();
    void folderCheck_data();
    void folderCheck();
};

void TestCaptureManager::initTestCase()
{
    // Opened once for all tests. If it fails, QtTest runs none of them.
    m_history = test::openCaptureHistory();
    QVERIFY(m_history);
}

void TestCaptureManager::init()
{
    // The defaults come first; each test then changes what it needs, and the next init() puts it
    // back.
    test::resetCaptureSettings();
    // With this on, each session hides the pins, so the tests can count the hide and restore
    // calls.
    ConfigManager::instance().setHidePinsBeforeCapture(true);
    // An image left by the test before would otherwise pass for this one's copy, or fail a test
    // that expects none.
    QGuiApplication::clipboard()->clear();
    // The old manager is gone by now, and assigning keeps the log's address, so the hooks made
    // below point at the emptied log.
    m_pinLog = PinLog();
    m_trayMessages.clear();
    m_manager = std::make_unique<CaptureManager>(m_pinLog.hooks(), m_history);
    // The first function stands in for freezing the screens under the overlay, the second for the
    // full-screen picture. Neither reads the real screen.
    m_manager->setGrabbers({[] { return QList<ScreenSnapshot>{fixedSnapshot()}; }, [] {
                                return QPixmap::fromImage(patternImage(QSize(640, 360)));
                            }});
    // Each message is kept as "title|text", so one string comparison checks both.
    m_manager->setTrayMessage([this](const QString& title, const QString& text) {
        m_trayMessages << title + QLatin1Char('|') + text;
    });
    // An empty path means that the dialog was cancelled. Tests that save replace this; in the
    // others no real dialog can block the run.
    m_manager->setSaveFileDialog([](const QString&, const QString&, const QString&) {
        return QString();
    });
}

void TestCaptureManager::cleanup()
{
    // A failed check can leave a session open or a save running, so both are ended here before the
    // manager goes. The toasts are closed last, because work that is just finishing may still show
    // one.
    if (m_manager) {
        m_manager->dismissAllOverlays();
        m_manager->finishBackgroundWork();
    }
    m_manager.reset();
    closeToasts();
}

// Every mode with the three plain exits: where the image goes, what is
// emitted, and that the session is over afterwards.
void TestCaptureManager::routing_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("exit");
    // A "(null)" after the name means that the signal has to come with an empty pixmap.
    QTest::addColumn<QString>("signal");   // the manager's signal, "" for none
    QTest::addColumn<QString>("folder");   // where a file lands, "" for none
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("clipboard");   // the image is on the clipboard

    QTest::newRow("region enter") << int(Plain) << "enter" << "" << "Screenshots" << false << true;
    QTest::newRow("region copy") << int(Plain) << "copy" << "" << "Screenshots" << false << true;
    QTest::newRow("region cancel") << int(Plain) << "cancel" << "" << "" << false << false;
    QTest::newRow("ocr enter") << int(ForOcr) << "enter" << "ocrRequested" << "Recognition" << false << true;
    QTest::newRow("ai enter") << int(ForAi) << "enter" << "aiRequested" << "Screenshots" << false << true;
    // Attaching hands the image over without a file or a history row; the copy button adds the
    // clipboard and nothing else.
    QTest::newRow("attach enter") << int(ForAiAttach) << "enter" << "aiAttachRequested" << "" << false << false;
    QTest::newRow("attach copy") << int(ForAiAttach) << "copy" << "aiAttachRequested" << "" << false << true;
    // A cancelled attach still emits its signal, with an empty image, so that whoever asked gets
    // an answer.
    QTest::newRow("attach cancel") << int(ForAiAttach) << "cancel" << "aiAttachRequested(null)" << "" << false << false;
    // Enter in a pin session pins the image and leaves the clipboard alone, although copying after
    // capture is on. The copy button in the next row makes an ordinary saved capture with no pin.
    QTest::newRow("pin enter") << int(ForPin) << "enter" << "" << "" << true << false;
    QTest::newRow("pin copy") << int(ForPin) << "copy" << "" << "Screenshots" << false << true;
    QTest::newRow("annotate enter") << int(ForAnnotate) << "enter" << "annotateRequested" << "" << false << false;
    QTest::newRow("annotate copy") << int(ForAnnotate) << "copy" << "annotateRequested" << "" << false << true;
    QTest::newRow("region ocr button") << int(Plain) << "ocr" << "ocrRequested" << "Recognition" << false << true;
    QTest::newRow("region ai button") << int(Plain) << "ai" << "aiRequested" << "Screenshots" << false << true;
    QTest::newRow("region translate button") << int(Plain) << "translate" << "translateRequested" << "Recognition" << false << true;
    QTest::newRow("region upload button") << int(Plain) << "upload" << "uploadRequested" << "Screenshots" << false << true;
    QTest::newRow("region pin button") << int(Plain) << "pin" << "" << "" << true << false;
}

void TestCaptureManager::routing()
{
    QFETCH(int, which);
    QFETCH(QString, exit);
    QFETCH(QString, signal);
    QFETCH(QString, folder);
    QFETCH(bool, pinned);
    QFETCH(bool, clipboard);

    // Turned on for every row, so a false in the clipboard column shows that the mode itself keeps
    // the image off it.
    ConfigManager::instance().setCopyAfterCapture(true);
    // All six signals are watched in every row, so a wrong extra signal fails the test as well as
    // a missing one.
    QSignalSpy ocr(m_manager.get(), &CaptureManager::ocrRequested);
    QSignalSpy ai(m_manager.get(), &CaptureManager::aiRequested);
    QSignalSpy attach(m_manager.get(), &CaptureManager::aiAttachRequested);
    QSignalSpy annotate(m_manager.get(), &CaptureManager::annotateRequested);
    QSignalSpy translate(m_manager.get(), &CaptureManager::translateRequested);
    QSignalSpy upload(m_manager.get(), &CaptureManager::uploadRequested);
    const int rowsBefore = historyRows();

    // The QPointer turns null when the overlay is deleted, which is how the test sees the end of
    // the session.
    QPointer<CaptureOverlay> o = openWithSelection(which);
    QVERIFY(o);
    // Read now: after the exit there is no overlay left to ask.
    const QRect sel = o->selection();
    const QImage expected = expectedRegion(sel);
    QCOMPARE(manager().mode(), which == Plain ? 0 : which);

    // The right click at (50, 50) lies outside the selection, which starts at (100, 80). Any other
    // exit is the object name of a toolbar button.
    if (exit == "enter")
        QTest::keyClick(o, Qt::Key_Return);
    else if (exit == "cancel")
        QTest::mousePress(o, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    else
        QTest::mouseClick(o->toolbar()->findChild<QToolButton*>(exit), Qt::LeftButton);
    QTRY_VERIFY(!o);
    waitForBackground();

    QCOMPARE(manager().mode(), 0);
    QVERIFY(!manager().isSessionOpen());

    const QHash<QString, QSignalSpy*> spies = {
        {"ocrRequested", &ocr}, {"aiRequested", &ai}, {"aiAttachRequested", &attach},
        {"annotateRequested", &annotate}, {"translateRequested", &translate}, {"uploadRequested", &upload}};
    for (auto it = spies.begin(); it != spies.end(); ++it) {
        // A prefix test, so "aiAttachRequested(null)" finds its spy by name. An empty signal
        // column matches no key, and then every spy must have counted 0.
        const bool wanted = signal.startsWith(it.key());
        QCOMPARE(it.value()->count(), wanted ? 1 : 0);
        if (wanted) {
            const QPixmap shot = it.value()->first().first().value<QPixmap>();
            if (signal.endsWith("(null)"))
                QVERIFY(shot.isNull());
            else
                QCOMPARE(shot.toImage().convertToFormat(QImage::Format_RGB32), expected);
        }
    }

    // Both folders are looked at in each row, so a file saved under the wrong category is caught.
    for (const char* f : {"Screenshots", "Recognition"}) {
        const QStringList files = filesIn(folderOf(f));
        QCOMPARE(files.size(), folder == QLatin1String(f) ? 1 : 0);
        if (!files.isEmpty())
            QCOMPARE(QImage(folderOf(f) + '/' + files.first()).convertToFormat(QImage::Format_RGB32), expected);
    }
    // A saved file makes a history row and so does a pin; attach, annotate and cancel make none.
    const bool recorded = !folder.isEmpty() || pinned;
    QCOMPARE(historyRows(), rowsBefore + (recorded ? 1 : 0));
    QCOMPARE(m_pinLog.pins.size(), pinned ? 1 : 0);
    const QImage clip = QGuiApplication::clipboard()->image();
    QCOMPARE(!clip.isNull() && clip.convertToFormat(QImage::Format_RGB32) == expected, clipboard);
}

// A request refused because a session is open leaves the session's mode
// alone: confirming still makes a plain region capture.
void TestCaptureManager::refusedRequestKeepsTheSessionMode()
{
    QSignalSpy ocr(m_manager.get(), &CaptureManager::ocrRequested);
    QPointer<CaptureOverlay> o = openWithSelection(Plain);
    QVERIFY(o);
    // The attach request is left out because it has to be answered even when refused; the next
    // test covers it.
    for (int which : {ForOcr, ForAi, ForPin, ForAnnotate, ForGif, ForScroll, Plain}) {
        request(manager(), which);
        QCOMPARE(manager().mode(), 0);
        // Still one overlay: the refused request put no second one over the screen.
        QCOMPARE(manager().overlays().size(), 1);
    }
    QTest::keyClick(o, Qt::Key_Return);
    QTRY_VERIFY(!o);
    waitForBackground();
    QCOMPARE(ocr.count(), 0);
    QCOMPARE(filesIn(folderOf("Screenshots")).size(), 1);
    QVERIFY(m_pinLog.pins.isEmpty());
}

void TestCaptureManager::refusedAiAttachIsAnsweredEmpty()
{
    QSignalSpy attach(m_manager.get(), &CaptureManager::aiAttachRequested);
    QPointer<CaptureOverlay> o = openSession(ForOcr);
    QVERIFY(o);
    manager().requestRegionForAiAttach();
    // The OCR session keeps its mode although an attach was asked for in between.
    QCOMPARE(manager().mode(), int(CaptureManager::Ocr));
    // Waited for, since the answer need not come before the request returns. The empty image tells
    // the asker that nothing will follow.
    QTRY_COMPARE(attach.count(), 1);
    QVERIFY(attach.first().first().value<QPixmap>().isNull());
    QCOMPARE(manager().overlays().size(), 1);
}

// Requests queued before an exit are delivered while that exit tears the
// session down (it processes events): the first one opens the next session
// once the teardown is over, in its own mode; the second meets that session
// open and is refused. The next session's hidden pins stay hidden until it ends.
void TestCaptureManager::requestDuringTeardownRunsAfterIt_data()
{
    QTest::addColumn<QString>("exit");
    QTest::addColumn<int>("which");
    // The mode that the second session must have, which is that of the first queued request.
    QTest::addColumn<int>("mode");
    QTest::newRow("escape, plain") << "cancel" << int(Plain) << 0;
    QTest::newRow("escape, ocr") << "cancel" << int(ForOcr) << int(CaptureManager::Ocr);
    QTest::newRow("enter, pin") << "enter" << int(ForPin) << int(CaptureManager::Pin);
    QTest::newRow("dismissed, gif") << "dismissed" << int(ForGif) << int(CaptureManager::GifRecording);
}

void TestCaptureManager::requestDuringTeardownRunsAfterIt()
{
    QFETCH(QString, exit);
    QFETCH(int, which);
    QFETCH(int, mode);
    QSignalSpy attach(m_manager.get(), &CaptureManager::aiAttachRequested);
    QPointer<CaptureOverlay> o = openWithSelection(Plain);
    QVERIFY(o);
    // Both requests wait in the event queue until the exit below processes events, and so arrive
    // in the middle of the teardown, in this order.
    QMetaObject::invokeMethod(this, [this, which] { request(manager(), which); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this] { manager().requestRegionForAiAttach(); }, Qt::QueuedConnection);
    if (exit == "cancel")
        QTest::keyClick(o, Qt::Key_Escape);
    else if (exit == "enter")
        QTest::keyClick(o, Qt::Key_Return);
    else
        manager().dismissAllOverlays();
    QTRY_VERIFY(!o);
    // One overlay, not two: the first queued request got its session and the attach request was
    // turned down.
    QTRY_COMPARE(manager().overlays().size(), 1);
    CaptureOverlay* next = manager().overlays().first();
    QCOMPARE(manager().mode(), mode);
    // The attach request met the new session already open, so it is answered with an empty image.
    QTRY_COMPARE(attach.count(), 1);
    QVERIFY(attach.first().first().value<QPixmap>().isNull());
    // Two sessions have hidden the pins and the first has given them back; the refused request
    // touched neither count.
    QCOMPARE(m_pinLog.hidden, 2);
    QCOMPARE(m_pinLog.restored, 1);
    waitForBackground();

    // Watches the second overlay, so the test can tell when Escape has deleted it.
    QPointer<CaptureOverlay> guard = next;
    QVERIFY(test::waitExposed(next));
    QTest::keyClick(next, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
    QVERIFY(!manager().isSessionOpen());
    QCOMPARE(manager().mode(), 0);
    // Now the counts are level: each hide has had its restore.
    QCOMPARE(m_pinLog.restored, 2);
}

// A grab that yields nothing is an end too: mode back to 0, pins back, the
// AI chat answered.
void TestCaptureManager::failedGrabEndsTheRequest()
{
    QSignalSpy attach(m_manager.get(), &CaptureManager::aiAttachRequested);
    // An empty list and a null pixmap are what a grab gives when it fails.
    manager().setGrabbers({[] { return QList<ScreenSnapshot>(); }, [] { return QPixmap(); }});
    manager().requestRegionForOcr();
    // Checked without waiting: with no picture, no session opens and the request is over when the
    // call returns.
    QVERIFY(!manager().isSessionOpen());
    QCOMPARE(manager().mode(), 0);
    QCOMPARE(m_pinLog.hidden, 1);
    QCOMPARE(m_pinLog.restored, 1);

    manager().requestRegionForAiAttach();
    QTRY_COMPARE(attach.count(), 1);
    QVERIFY(attach.first().first().value<QPixmap>().isNull());
    QCOMPARE(manager().mode(), 0);

    manager().requestFullScreenForAiAttach();
    // Unlike the region request above, the full-screen answer is there when the call returns, so
    // the count is compared at once.
    QCOMPARE(attach.count(), 2);
    QVERIFY(attach.last().first().value<QPixmap>().isNull());
    manager().requestFullScreen();
    QVERIFY(filesIn(folderOf("Screenshots")).isEmpty());
    // Full-screen requests may or may not hide pins; what counts is that no hide is left without
    // its restore.
    QCOMPARE(m_pinLog.hidden, m_pinLog.restored);
}

void TestCaptureManager::pinsComeBackOnEveryExit_data()
{
    QTest::addColumn<QString>("exit");
    // Each word is the row's name and its exit: a key, a way of closing, or the object name of a
    // toolbar button. For "save" the dialog from init() answers with an empty path, so that row
    // covers a cancelled Save As.
    for (const char* e : {"enter", "cancel", "copy", "save", "pin", "ai", "ocr", "translate", "upload",
                          "closed", "dismissed", "picked"})
        QTest::newRow(e) << QString::fromLatin1(e);
}

void TestCaptureManager::pinsComeBackOnEveryExit()
{
    QFETCH(QString, exit);
    // "picked" is Enter in a region picker, which hands over a rectangle and no image, so it needs
    // a session of its own kind.
    QPointer<CaptureOverlay> o = openWithSelection(exit == "picked" ? ForGif : Plain);
    QVERIFY(o);
    QCOMPARE(m_pinLog.hidden, 1);
    QCOMPARE(m_pinLog.restored, 0);
    if (exit == "enter" || exit == "picked")
        QTest::keyClick(o, Qt::Key_Return);
    else if (exit == "cancel")
        QTest::keyClick(o, Qt::Key_Escape);
    else if (exit == "closed")
        o->close();  // closed from outside, no result
    else if (exit == "dismissed")
        manager().dismissAllOverlays();
    else
        QTest::mouseClick(o->toolbar()->findChild<QToolButton*>(exit), Qt::LeftButton);
    QTRY_VERIFY(!o);
    waitForBackground();
    // Exactly one restore: none would leave the pins hidden, and a second would show them while
    // another session wants them away.
    QCOMPARE(m_pinLog.restored, 1);
    QCOMPARE(manager().mode(), 0);
    QVERIFY(!manager().isSessionOpen());
    // The next session hides again.
    QVERIFY(openSession());
    // A restore must not switch hiding off for the sessions that come after.
    QCOMPARE(m_pinLog.hidden, 2);
}

void TestCaptureManager::regionPickerModes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("scroll");
    QTest::newRow("gif") << int(ForGif) << QString::fromUtf8("● 录 GIF  Enter") << false;
    QTest::newRow("scroll") << int(ForScroll) << QString::fromUtf8("▼ 开始滚动截图  Enter") << true;
}

void TestCaptureManager::regionPickerModes()
{
    QFETCH(int, which);
    QFETCH(QString, label);
    QFETCH(bool, scroll);
    QSignalSpy gif(m_manager.get(), &CaptureManager::regionPickedForGifRecording);
    QSignalSpy scrolled(m_manager.get(), &CaptureManager::regionPickedForScrollCapture);
    QPointer<CaptureOverlay> o = openWithSelection(which);
    QVERIFY(o);
    QVERIFY(o->isRegionPicker());
    QCOMPARE(o->regionPickerOptions().primaryLabel, label);
    // These pickers offer a single action, so there is no text for a second button.
    QVERIFY(o->regionPickerOptions().secondaryLabel.isEmpty());
    const QRect desktop = o->widgetRectToDesktopGlobal(o->selection());
    // The scroll capture grabs its first frame from the screen: the picker,
    // and the window manager's frame around it, are off it by then.
    const quint64 picker = quint64(o->winId());
    // Three answers in one: empty if the scroll signal never came, otherwise whether the picker
    // was off the screen at the moment it came. Checking after the signal would be too late, since
    // the picker goes away in any case.
    std::optional<bool> pickerGone;
    const QMetaObject::Connection watch = connect(m_manager.get(), &CaptureManager::regionPickedForScrollCapture,
                                                  this, [&] { pickerGone = x11mapstate::offScreen(picker).value_or(true); });
    QTest::keyClick(o, Qt::Key_Return);
    QTRY_VERIFY(!o);
    // The sum has to be 1, so a pick that emits both signals fails here already.
    QTRY_COMPARE(gif.count() + scrolled.count(), 1);
    QCOMPARE(gif.count(), scroll ? 0 : 1);
    QCOMPARE(scrolled.count(), scroll ? 1 : 0);
    // The lambda refers to local variables, so it is disconnected as soon as its answer is in.
    disconnect(watch);
    // For the GIF row the watch must have stayed empty, as that signal is not the one it listens
    // to.
    QCOMPARE(pickerGone, scroll ? std::optional<bool>(true) : std::nullopt);
    if (scroll) {
        QCOMPARE(scrolled.first().first().toRect(), desktop);
    } else {
        QCOMPARE(gif.first().first().toRect(), desktop);
        QCOMPARE(gif.first().at(1).toString(), QStringLiteral("gif"));
    }
    QCOMPARE(manager().mode(), 0);
    // Picking a region saves no picture.
    QVERIFY(filesIn(folderOf("Screenshots")).isEmpty());
}

// A recording started from the pick's signal: its first frame is the screen
// under the region without the picker (which showed a pattern of its own
// there, with its handles at the corners), here one of our own windows that
// repaints what the picker covered. The picker is off the screen before the
// signal, and the first frame comes a frame interval after the start.
void TestCaptureManager::recordingFromThePickSeesNoPicker()
{
    struct Solid : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    } below;
    // On top and without a frame, so that the window's own red fills the picked region and nothing
    // else lies over it.
    below.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Covers x 50 to 549 and y 50 to 449, well around the selection that starts at (100, 80).
    below.setGeometry(50, 50, 500, 400);
    below.show();
    QVERIFY(test::waitExposed(&below));
    RecordingService& recorder = RecordingService::instance();
    const QString path = test::testHome() + QStringLiteral("/picked.gif");
    // `below` is the context object, so the connection ends with it. A QVERIFY that fails in here
    // returns from the lambda only; the test then runs into its wait for the first frame.
    connect(m_manager.get(), &CaptureManager::regionPickedForGifRecording, &below, [&](const QRect& region) {
        QVERIFY(recorder.start(region, path, RecordingService::Format::Gif, RecordingService::Audio::ForceOff));
    });
    QPointer<CaptureOverlay> o = openWithSelection(ForGif);
    QVERIFY(o);
    const QRect picked = o->selection();
    // Makes sure that red is expected under the whole region before any pixel is judged.
    QVERIFY(below.geometry().contains(picked));
    QTest::keyClick(o, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.frameCount() >= 1, test::scaledMs(10000));
    // Taken before stop(), while the recording it belongs to is still there.
    const QImage first = recorder.firstFrame();
    recorder.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.isBusy(), test::scaledMs(15000));
    QVERIFY(!first.isNull());
    const QRgb red = QColor(Qt::red).rgb();
    // Every pixel is checked, because the remains of the picker could be as small as a handle in
    // one corner.
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x)
            QVERIFY2(first.pixel(x, y) == red, qPrintable(QStringLiteral("(%1, %2) is %3")
                                                              .arg(x)
                                                              .arg(y)
                                                              .arg(QColor(first.pixel(x, y)).name())));
    }
}

// Enter: the file under the built-in template in Screenshots, the history row
// on the history's own copy, the thumbnail toast titled by the label.
void TestCaptureManager::enterSavesUnderTheTemplateAndRecordsHistory()
{
    const int rowsBefore = historyRows();
    QPointer<CaptureOverlay> o = openWithSelection();
    QVERIFY(o);
    const QImage expected = expectedRegion(o->selection());
    QTest::keyClick(o, Qt::Key_Return);
    QTRY_VERIFY(!o);
    // The toast is looked at before the background work is waited for: it appears with the
    // capture, not with the finished file.
    QCOMPARE(currentToast().title, QStringLiteral("Tessary · region"));
    waitForBackground();

    const QStringList files = filesIn(folderOf("Screenshots"));
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Tessary_Region_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.png$"))
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));
    const QString saved = folderOf("Screenshots") + '/' + files.first();
    // Asks the reader what the file is instead of going by its suffix.
    QCOMPARE(QImageReader(saved).format(), QByteArray("png"));
    QCOMPARE(QImage(saved).convertToFormat(QImage::Format_RGB32), expected);

    QCOMPARE(historyRows(), rowsBefore + 1);
    // One query for one row, joined with "|" and split again below; the highest id is the newest
    // row.
    const QString row = sqlite(QStringLiteral(
        "SELECT category || '|' || path || '|' || width || 'x' || height FROM shots ORDER BY id DESC LIMIT 1"));
    const QStringList parts = row.split('|');
    QCOMPARE(parts.value(0), QStringLiteral("screenshot"));
    // The history points to a copy of its own, so the path must differ from the saved file and
    // still exist.
    QVERIFY2(parts.value(1) != saved && QFileInfo::exists(parts.value(1)), qPrintable(row));
    QCOMPARE(parts.value(2), QStringLiteral("%1x%2").arg(expected.width()).arg(expected.height()));
    // One name for the capture: the history knows it by the saved file's.
    QCOMPARE(sqlite(QStringLiteral("SELECT filename FROM shots ORDER BY id DESC LIMIT 1")), files.first());
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expected);
}

// A history that cannot take the row: the file is saved, and the user is told
// so with the cause, once for the whole run of failures.
void TestCaptureManager::historyFailureIsToldOnce()
{
    // Moving the table aside makes the insert fail while the file can still be written. The rename
    // at the end puts it back, since all tests share this database.
    sqlite(QStringLiteral("ALTER TABLE shots RENAME TO shots_aside"));
    manager().publishCapturedPixmap(QPixmap::fromImage(patternImage(QSize(30, 20))), QStringLiteral("scroll"));
    waitForBackground();
    const QStringList files = filesIn(folderOf("Screenshots"));
    QCOMPARE(files.size(), 1);
    const ToastText toast = currentToast();
    QCOMPARE(toast.title, QString::fromUtf8("Tessary · 没记进历史"));
    QVERIFY2(toast.text.startsWith(QString::fromUtf8("截图文件已保存到 ")) && toast.text.contains(files.first()) &&
                 toast.text.contains(QStringLiteral("no such table: shots")),
             qPrintable(toast.text));
    // Closed so that the next look at the toast shows what the second capture brought up.
    closeToasts();
    manager().publishCapturedPixmap(QPixmap::fromImage(patternImage(QSize(31, 20))), QStringLiteral("scroll"));
    waitForBackground();
    // The second file is saved like the first; the repeated history failure costs no file.
    QCOMPARE(filesIn(folderOf("Screenshots")).size(), 2);
    QCOMPARE(currentToast().title, QStringLiteral("Tessary · scroll"));  // the thumbnail, nothing more
    sqlite(QStringLiteral("ALTER TABLE shots_aside RENAME TO shots"));
}

// With copying after capture off, Enter leaves the clipboard alone but the
// toolbar's copy and confirm buttons still copy.
void TestCaptureManager::copyButtonCopiesWhateverTheSetting()
{
    ConfigManager::instance().setCopyAfterCapture(false);
    // With saving off too, the folder has to be empty at the end, whichever way the capture was
    // confirmed.
    ConfigManager::instance().setSaveAfterCapture(false);
    // The empty name stands for the Enter key, the other two for toolbar buttons.
    for (const char* button : {"", "copy", "confirm"}) {
        // Emptied in each round, so the image found afterwards can only come from this round.
        QGuiApplication::clipboard()->clear();
        QPointer<CaptureOverlay> o = openWithSelection();
        QVERIFY(o);
        const QImage expected = expectedRegion(o->selection());
        if (*button)
            QTest::mouseClick(o->toolbar()->findChild<QToolButton*>(button), Qt::LeftButton);
        else
            QTest::keyClick(o, Qt::Key_Return);
        QTRY_VERIFY(!o);
        waitForBackground();
        const QImage clip = QGuiApplication::clipboard()->image();
        if (*button)
            QCOMPARE(clip.convertToFormat(QImage::Format_RGB32), expected);
        else
            QVERIFY(clip.isNull());
    }
    QVERIFY(filesIn(folderOf("Screenshots")).isEmpty());
}

// A template without time or sequence: the second file gets _2, the third _3,
// each with its own image although no write had run when the next began.
void TestCaptureManager::sameNameGetsNumberedSuffixes()
{
    // Neither blanks around the template nor the lower-case label reach the name: "window" gives
    // shot-Window.png.
    ConfigManager::instance().setNameTemplate(QStringLiteral("  shot-%source%  "));
    QList<QImage> images;
    for (int i = 0; i < 3; ++i) {
        // The widths 120, 121 and 122 tell the three files apart, so a name that got another
        // capture's image shows up by size.
        QImage img(120 + i, 80, QImage::Format_RGB32);
        img.fill(QColor(40 * i, 90, 200));
        images << img;
        // Called three times without a wait, so each name has to be settled before the earlier
        // files are there to be seen on disk.
        manager().publishCapturedPixmap(QPixmap::fromImage(img), QStringLiteral("window"));
    }
    waitForBackground();
    const QString dir = folderOf("Screenshots");
    QCOMPARE(filesIn(dir), (QStringList{"shot-Window.png", "shot-Window_2.png", "shot-Window_3.png"}));
    QCOMPARE(QImage(dir + "/shot-Window.png").size(), images[0].size());
    QCOMPARE(QImage(dir + "/shot-Window_2.png").size(), images[1].size());
    QCOMPARE(QImage(dir + "/shot-Window_3.png").size(), images[2].size());
}

// Two real captures one right after the other under the default template
// (one-second resolution): two files, each with its own region.
void TestCaptureManager::twoCapturesInOneSecond()
{
    QList<QImage> expected;
    for (int i = 0; i < 2; ++i) {
        QPointer<CaptureOverlay> o = openSession();
        QVERIFY(o);
        // The second selection starts 200 pixels further right, so the two regions hold different
        // pixels.
        dragSelection(o, QPoint(50 + 200 * i, 60), QPoint(250 + 200 * i, 200));
        expected << expectedRegion(o->selection());
        QTest::keyClick(o, Qt::Key_Return);
        // No waiting here: the session is over when the key press returns, and the next one can
        // open while the first save may still be running.
        QVERIFY(!manager().isSessionOpen());
    }
    waitForBackground();
    const QStringList files = filesIn(folderOf("Screenshots"));
    QCOMPARE(files.size(), 2);
    QList<QImage> saved;
    for (const QString& f : files)
        saved << QImage(folderOf("Screenshots") + '/' + f).convertToFormat(QImage::Format_RGB32);
    // Looked up by content and not by position, since the order of the names says nothing certain
    // about which capture came first.
    QVERIFY(saved.contains(expected[0]));
    QVERIFY(saved.contains(expected[1]));
}

// The foreground window's title goes into the name; whatever it holds, the
// file lands in the category folder.
void TestCaptureManager::windowTitleCannotSteerThePath()
{
    ConfigManager::instance().setNameTemplate(QStringLiteral("%title%"));
    QWidget w;
    // Both kinds of slash and several "..": joined to a folder as it stands, it would lead out of
    // it.
    const QString title = QStringLiteral("../../../escaped/..\\evil");
    w.setWindowTitle(title);
    w.resize(200, 100);
    w.show();
    QVERIFY(test::waitExposed(&w));
    w.activateWindow();
    // The name is made from the title that the window system reports, so the test waits until this
    // window is the foreground one there.
    QTRY_COMPARE_WITH_TIMEOUT(winquery::foregroundWindow().title, title, 5000);

    manager().publishCapturedPixmap(QPixmap::fromImage(patternImage(QSize(64, 48))), QStringLiteral("window"));
    waitForBackground();
    const QStringList files = filesIn(folderOf("Screenshots"));
    QCOMPARE(files.size(), 1);
    // The separators are gone but the words are kept: the title was cleaned up, not thrown away.
    QVERIFY2(!files.first().contains('/') && files.first().contains("escaped"), qPrintable(files.first()));
    // Nothing anywhere else under the pictures root or the home.
    QDirIterator it(test::testHome(), {QStringLiteral("*escaped*"), QStringLiteral("*evil*")}, QDir::AllEntries,
                    QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext())
        found << it.next();
    // The search takes in files and folders in the whole test home, so a folder made on the way to
    // a wrong place would be listed too.
    QCOMPARE(found, QStringList{folderOf("Screenshots") + '/' + files.first()});
}

// The overlay's OCR action: the short message comes after the save ran and
// says what really happened.
void TestCaptureManager::unannouncedMessageAfterTheSave()
{
    QPointer<CaptureOverlay> o = openSession();
    QVERIFY(o);
    dragSelection(o, QPoint(10, 10), QPoint(1289, 729));
    const QSize size = o->selection().size();
    QCOMPARE(size, QSize(1280, 720));
    // Shift+C is the overlay's key for OCR, which files the picture under Recognition.
    QTest::keyClick(o, Qt::Key_C, Qt::ShiftModifier);
    QTRY_VERIFY(!o);
    waitForBackground();
    // Exactly one message, and it names each thing that was done: size, clipboard, file.
    QCOMPARE(m_trayMessages,
             QStringList{QString::fromUtf8("Tessary · ocr|截图 1280×720 已就绪 · 已复制到剪贴板 · 已保存")});
    QCOMPARE(filesIn(folderOf("Recognition")).size(), 1);

    m_trayMessages.clear();
    // With both settings off, the parts about the clipboard and the file must vanish from the
    // text.
    ConfigManager::instance().setCopyAfterCapture(false);
    ConfigManager::instance().setSaveAfterCapture(false);
    o = openWithSelection();
    QTest::mouseClick(o->toolbar()->findChild<QToolButton*>("translate"), Qt::LeftButton);
    waitForBackground();
    // The drag from (100, 80) to (400, 280) includes both corners, hence 301 × 201.
    QCOMPARE(m_trayMessages, QStringList{QString::fromUtf8("Tessary · translate|截图 301×201 已就绪")});
}

// A write that fails: the failure toast with the path, never " · 已保存",
// no file left behind, the history row still made.
void TestCaptureManager::failedSaveIsToldWithThePath()
{
    // No image writer knows this format, so the write itself fails after the name has been chosen.
    ConfigManager::instance().setDefaultFormat(QStringLiteral("nosuchformat"));
    const int rowsBefore = historyRows();
    QPointer<CaptureOverlay> o = openWithSelection();
    QVERIFY(o);
    QTest::keyClick(o, Qt::Key_C, Qt::ShiftModifier);
    waitForBackground();
    // The failure toast takes the place of the short message; the user does not get both.
    QVERIFY(m_trayMessages.isEmpty());
    const ToastText toast = currentToast();
    QCOMPARE(toast.title, QString::fromUtf8("Tessary · 保存失败"));
    QVERIFY2(toast.text.startsWith(folderOf("Recognition") + "/Tessary_Ocr_") &&
                 toast.text.endsWith(".nosuchformat"),
             qPrintable(toast.text));
    QVERIFY(filesIn(folderOf("Recognition")).isEmpty());
    // The history keeps its own copy of the picture, so the row is made although the user's file
    // was not.
    QCOMPARE(historyRows(), rowsBefore + 1);

    // An announced capture whose folder cannot be made (a file is in the way).
    closeToasts();
    ConfigManager::instance().setDefaultFormat(QStringLiteral("png"));
    // A plain file with the folder's name stops the folder from being created.
    QFile blocker(folderOf("Screenshots"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    manager().publishCapturedPixmap(QPixmap::fromImage(patternImage(QSize(30, 20))), QStringLiteral("scroll"));
    waitForBackground();
    // Taken away before the checks, so a failure below does not leave it in the way of the next
    // test.
    QFile::remove(folderOf("Screenshots"));
    QCOMPARE(currentToast().title, QString::fromUtf8("Tessary · 保存失败"));
    QVERIFY2(currentToast().text.contains(folderOf("Screenshots")), qPrintable(currentToast().text));
}

void TestCaptureManager::jpegFollowsTheSettings()
{
    // Written in capitals here, yet the file's suffix has to come out in lower case.
    ConfigManager::instance().setDefaultFormat(QStringLiteral("JPG"));
    ConfigManager::instance().setJpgQuality(42);
    manager().publishCapturedPixmap(QPixmap::fromImage(patternImage(QSize(200, 120))), QStringLiteral("window"));
    waitForBackground();
    const QStringList files = filesIn(folderOf("Screenshots"));
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(".jpg"));
    QByteArray out;
    // ImageMagick names the format and estimates the quality from the file itself, which proves
    // that the setting reached the encoder: "JPEG 42".
    QCOMPARE(test::runProgram("identify", {"-format", "%m %Q", folderOf("Screenshots") + '/' + files.first()}, &out),
             0);
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("JPEG 42"));
}

// The thumbnail toast of an announced capture: a right click hands the
// watermarked image to the editor.
void TestCaptureManager::thumbnailRightClickEdits()
{
    ConfigManager::instance().setWatermarkEnabled(true);
    ConfigManager::instance().setWatermarkText(QStringLiteral("MARK"));
    QSignalSpy edit(m_manager.get(), &CaptureManager::editRequested);
    const QImage plain = patternImage(QSize(320, 200));
    manager().publishCapturedPixmap(QPixmap::fromImage(plain), QStringLiteral("window"));
    QCOMPARE(currentToast().title, QStringLiteral("Tessary · window"));
    // The toast is a top-level window of its own that the manager does not hand out, so it is
    // found among all of them.
    ToastNotification* toast = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<ToastNotification*>(w); t && t->isVisible())
            toast = t;
    }
    QVERIFY(toast);
    // Built by hand and sent to the toast itself, at a point inside it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 20), QPointF(toast->mapToGlobal(QPoint(40, 20))),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(toast, &press);
    QTRY_COMPARE(edit.count(), 1);
    const QImage edited = edit.first().first().value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(edited.size(), plain.size());
    // Same size but other pixels: the watermark has been drawn on it.
    QVERIFY(edited != plain);
    // The editor, lastProduced() and the saved file all have to hold the same watermarked picture.
    QCOMPARE(edited, manager().lastProduced().toImage().convertToFormat(QImage::Format_RGB32));
    waitForBackground();
    const QStringList files = filesIn(folderOf("Screenshots"));
    QCOMPARE(files.size(), 1);
    QCOMPARE(QImage(folderOf("Screenshots") + '/' + files.first()).convertToFormat(QImage::Format_RGB32), edited);
    ConfigManager::instance().setWatermarkEnabled(false);
}

// Upload gets the watermarked image; AI gets the overlay's own.
void TestCaptureManager::uploadSendsTheWatermarkedImage()
{
    ConfigManager::instance().setWatermarkEnabled(true);
    ConfigManager::instance().setWatermarkText(QStringLiteral("WATERMARK"));
    ConfigManager::instance().setWatermarkOpacity(100);
    QSignalSpy upload(m_manager.get(), &CaptureManager::uploadRequested);
    QSignalSpy ai(m_manager.get(), &CaptureManager::aiRequested);
    // Both rounds select the same region, so the watermark alone can make the two images differ.
    for (const char* button : {"upload", "ai"}) {
        QPointer<CaptureOverlay> o = openWithSelection();
        QVERIFY(o);
        QTest::mouseClick(o->toolbar()->findChild<QToolButton*>(button), Qt::LeftButton);
        QTRY_VERIFY(!o);
    }
    waitForBackground();
    QCOMPARE(upload.count(), 1);
    QCOMPARE(ai.count(), 1);
    const QImage uploaded = upload.first().first().value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage asked = ai.first().first().value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(uploaded.size(), asked.size());
    QVERIFY(uploaded != asked);
    // The saved file and the clipboard carry the watermark as well.
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32).size(), asked.size());
    // The clipboard holds the second capture, the one sent to the AI: marked there, while the
    // signal carried it unmarked.
    QVERIFY(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32) != asked);
    ConfigManager::instance().setWatermarkEnabled(false);
}

void TestCaptureManager::saveAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");  // as identify names it, with the quality for JPEG
    // The suffix of the chosen name decides the format, whatever its case and whatever the default
    // format is. 55 is the JPEG quality set in the test.
    QTest::newRow("png") << "out.png" << "PNG";
    QTest::newRow("upper-case jpeg") << "out.JPEG" << "JPEG 55";
    QTest::newRow("jpg") << "out.jpg" << "JPEG 55";
    // BMP3 is ImageMagick's name for a version 3 Windows bitmap.
    QTest::newRow("bmp") << "out.bmp" << "BMP3";
}

// Save As writes the overlay's image only: no watermark, no clipboard, no
// history row; the suggested name is the automatic one; the toast names the file.
void TestCaptureManager::saveAs()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    ConfigManager::instance().setJpgQuality(55);
    ConfigManager::instance().setWatermarkEnabled(true);
    ConfigManager::instance().setWatermarkText(QStringLiteral("WATERMARK"));
    const QString target = test::testHome() + "/out/" + name;
    QDir().mkpath(test::testHome() + "/out");
    QFile::remove(target);
    QString suggested, caption, filter;
    // Records what the manager asked the dialog for and answers with the target path, as if the
    // user had typed it.
    manager().setSaveFileDialog([&](const QString& c, const QString& s, const QString& f) {
        caption = c;
        suggested = s;
        filter = f;
        return target;
    });
    const int rowsBefore = historyRows();
    QPointer<CaptureOverlay> o = openWithSelection();
    QVERIFY(o);
    const QImage expected = expectedRegion(o->selection());
    QTest::keyClick(o, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!o);
    waitForBackground();
    // Switched off once the file is written and before the checks, so that a failed check cannot
    // leave it on.
    ConfigManager::instance().setWatermarkEnabled(false);

    QCOMPARE(caption, QString::fromUtf8("保存截图"));
    // The folder is escaped because a path may hold characters that mean something in a pattern.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(folderOf("Screenshots")) +
                                "/Tessary_Region_[0-9_-]+\\.png$")
                 .match(suggested)
                 .hasMatch(),
             qPrintable(suggested));
    QCOMPARE(filter, CaptureManager::imageSaveFilter());
    QByteArray out;
    QCOMPARE(test::runProgram("identify", {"-format", format.contains(' ') ? "%m %Q" : "%m", target}, &out), 0);
    QCOMPARE(QString::fromUtf8(out).trimmed(), format);
    // Only the lossless formats can be compared pixel by pixel. Equality with the plain region
    // also shows that no watermark was added.
    if (format == "PNG" || format == "BMP3")
        QCOMPARE(QImage(target).convertToFormat(QImage::Format_RGB32), expected);
    QCOMPARE(historyRows(), rowsBefore);
    // The same settings put an Enter capture on the clipboard; Save As leaves it alone.
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QVERIFY(filesIn(folderOf("Screenshots")).isEmpty());
    QCOMPARE(currentToast().title, QString::fromUtf8("Tessary · 已保存"));
    QCOMPARE(currentToast().text, QString::fromUtf8("%1 · 点击打开位置").arg(name));
    QCOMPARE(m_pinLog.restored, 1);
}

void TestCaptureManager::saveAsCancelledDoesNothing()
{
    QPointer<CaptureOverlay> o = openWithSelection();
    QVERIFY(o);
    QTest::keyClick(o, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!o);
    // Compared without waiting: a cancelled dialog starts no work at all. An empty title below
    // means that no toast is up.
    QCOMPARE(manager().pendingBackgroundWork(), 0);
    QCOMPARE(currentToast().title, QString());
    QCOMPARE(manager().mode(), 0);
}

// A Save As that cannot write keeps the capture on the clipboard and says so.
void TestCaptureManager::failedSaveAsKeepsTheImage()
{
    // The folder does not exist and Save As does not create it, so the write fails.
    const QString target = test::testHome() + "/no/such/folder/x.png";
    manager().setSaveFileDialog([&](const QString&, const QString&, const QString&) { return target; });
    // With copying off, an image on the clipboard can only have been put there because the save
    // failed.
    ConfigManager::instance().setCopyAfterCapture(false);
    QPointer<CaptureOverlay> o = openWithSelection();
    QVERIFY(o);
    const QImage expected = expectedRegion(o->selection());
    QTest::mouseClick(o->toolbar()->findChild<QToolButton*>("save"), Qt::LeftButton);
    waitForBackground();
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(currentToast().title, QString::fromUtf8("Tessary · 保存失败"));
    QCOMPARE(currentToast().text, QString::fromUtf8("%1 · 图像已放到剪贴板").arg(target));
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expected);
}

void TestCaptureManager::saveFilterFollowsTheWriter()
{
    // Worked out from the writers that this Qt installation has, so the test holds on machines
    // with other image plugins. The order is part of what is compared.
    QStringList expected;
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    auto has = [&](const char* f) { return formats.contains(QByteArray(f)); };
    if (has("png"))
        expected << "PNG (*.png)";
    if (has("jpg") || has("jpeg"))
        expected << "JPEG (*.jpg *.jpeg)";
    if (has("webp"))
        expected << "WebP (*.webp)";
    if (has("bmp"))
        expected << "BMP (*.bmp)";
    if (has("tiff") || has("tif"))
        expected << "TIFF (*.tif *.tiff)";
    if (has("gif"))
        expected << "GIF (*.gif)";
    // Guards against a bare installation, where a nearly empty filter would match without proving
    // much.
    QVERIFY(expected.size() >= 3);
    QCOMPARE(CaptureManager::imageSaveFilter(), expected.join(";;"));
}

void TestCaptureManager::savePixmapNeverReplaces()
{
    const QPixmap a = QPixmap::fromImage(patternImage(QSize(40, 30)));
    const QPixmap b = QPixmap::fromImage(patternImage(QSize(41, 30)));
    // The file can be read as soon as the call returns, with no background work to wait for. The
    // different widths show which picture each path holds.
    const QString first = manager().savePixmap(a, false, QStringLiteral("window"), false);
    const QString second = manager().savePixmap(b, false, QStringLiteral("window"), true);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(QImage(first).size(), QSize(40, 30));
    QCOMPARE(QImage(second).size(), QSize(41, 30));
    QCOMPARE(QFileInfo(first).absolutePath(), folderOf("Screenshots"));
    QCOMPARE(currentToast().title, QString::fromUtf8("Tessary · 已保存"));
    // A label that tries to leave the folder writes nothing.
    QCOMPARE(manager().savePixmap(a, false, QStringLiteral("../../x"), false), QString());
    // Told although the last argument is false: that argument does not silence a failure.
    QCOMPARE(currentToast().title, QString::fromUtf8("Tessary · 保存失败"));
}

void TestCaptureManager::delayedCapture()
{
    // A delay of 0 opens the session within the call and announces nothing.
    manager().requestDelayed(0);
    QCOMPARE(manager().overlays().size(), 1);
    QVERIFY(m_trayMessages.isEmpty());
    // An open session would make the manager refuse the next request.
    manager().dismissAllOverlays();

    QElapsedTimer t;
    t.start();
    manager().requestDelayed(1);
    QCOMPARE(m_trayMessages, QStringList{QString::fromUtf8("Tessary · 延时截图|将在 1 秒后开始截图")});
    QVERIFY(!manager().isSessionOpen());
    QTRY_VERIFY(manager().isSessionOpen());
    // Ten milliseconds less than the second asked for, as a timer may fire slightly early.
    QVERIFY(t.elapsed() >= 990);
}

namespace {
// The first visible toast, or null when none is up; hidden ones still waiting to be deleted are
// passed over.
ToastNotification* shownToast()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<ToastNotification*>(w);
        if (t && t->isVisible())
            return t;
    }
    return nullptr;
}
}  // namespace

// A toast is on screen when the grab comes (the countdown's own when the delay
// runs out; a long notice, such as the start-up one, when a capture is asked
// for at once): the screen is frozen only after the X server has unmapped it
// and the desktop under it is back, so the picture holds no trace of it.
void TestCaptureManager::grabWaitsForTheToastToLeave_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("delayed: its countdown toast") << QStringLiteral("delayed");
    QTest::newRow("region at once, a notice up") << QStringLiteral("region");
    QTest::newRow("full screen at once, a notice up") << QStringLiteral("full");
}

void TestCaptureManager::grabWaitsForTheToastToLeave()
{
    QFETCH(QString, how);
    const QString title = QString::fromUtf8("Tessary · 延时截图");
    // The tray message becomes a real toast that would stay for 20 seconds, far beyond the delay
    // of one second. If it is gone at the grab, the manager has removed it.
    manager().setTrayMessage([](const QString& t, const QString& text) { ToastNotification::notify(t, text, 20000); });

    // Where the toast sits, and what that place shows without it.
    ToastNotification::notify(title, QStringLiteral("probe"), 20000);
    QTRY_VERIFY(shownToast());
    ToastNotification* probe = shownToast();
    // Read while the toast exists; the id is still needed to ask the X server after it has been
    // closed.
    const quint64 probeId = probe->winId();
    QTRY_VERIFY_WITH_TIMEOUT(winquery::isWindowMapped(probeId), test::windowWaitMs());
    const QRect area = probe->geometry();
    closeToasts();
    QTRY_VERIFY_WITH_TIMEOUT(!winquery::isWindowMapped(probeId), test::windowWaitMs());
    QImage clean;
    // Grabs the place again and again until two grabs in a row are equal, so that a desktop still
    // being repainted is not taken as the model. The first try compares with a null image and
    // cannot succeed.
    QTRY_VERIFY([&] {
        const QImage now = ScreenCaptureService::instance().grabRect(area).toImage();
        const bool same = now == clean;
        clean = now;
        return same;
    }());

    bool grabbed = false;
    // Start with the bad answers, so a grabber that never looked cannot pass.
    bool toastVisible = true;
    bool toastMapped = true;
    QImage underToast;
    quint64 toastId = 0;
    // Runs inside the grabber, at the moment the screen would be frozen, and reads the real screen
    // where the toast was. The session itself still gets the fixed picture.
    const auto look = [&] {
        grabbed = true;
        ToastNotification* t = shownToast();
        toastVisible = t != nullptr;
        toastMapped = toastId && winquery::isWindowMapped(toastId);
        underToast = ScreenCaptureService::instance().grabRect(area).toImage();
    };
    manager().setGrabbers({[&] {
                               look();
                               return QList<ScreenSnapshot>{fixedSnapshot()};
                           },
                           [&] {
                               look();
                               return fixedSnapshot().pixmap;
                           }});
    if (how == QLatin1String("delayed")) {
        manager().requestDelayed(1);
    } else {
        // A notice up for long, where the probe was.
        ToastNotification::notify(title, QStringLiteral("probe"), 20000);
    }
    QTRY_VERIFY(shownToast());
    // Needed by look(), which asks the X server about this very window; 0 means that there is none
    // to ask about.
    toastId = shownToast()->winId();
    QTRY_VERIFY_WITH_TIMEOUT(winquery::isWindowMapped(toastId), test::windowWaitMs());
    // The model picture was taken where the probe sat, so this toast has to be in the same place
    // for the comparison to mean anything.
    QCOMPARE(shownToast()->geometry(), area);
    QVERIFY(!manager().isSessionOpen());
    if (how == QLatin1String("region"))
        manager().requestRegion();
    else if (how == QLatin1String("full"))
        manager().requestFullScreen();
    QTRY_VERIFY_WITH_TIMEOUT(grabbed, test::scaledMs(10000));
    // Hidden in Qt, unmapped on the server and painted over are three separate steps, and each
    // could still be missing when the one before is done.
    QVERIFY(!toastVisible);
    QVERIFY(!toastMapped);
    QCOMPARE(underToast, clean);
    // A full-screen capture opens no overlay, so there is no session to wait for.
    if (how != QLatin1String("full"))
        QTRY_VERIFY(manager().isSessionOpen());
}

void TestCaptureManager::lastCaptureIsPinnedInPlace()
{
    // A new manager has no last capture to pin.
    QVERIFY(!manager().pinLastShot());
    QPointer<CaptureOverlay> o = openWithSelection();
    QVERIFY(o);
    const QImage expected = expectedRegion(o->selection());
    // The place is read before Enter, while there is still an overlay to ask.
    const QPoint at = o->selectionDesktopTopLeft();
    QTest::keyClick(o, Qt::Key_Return);
    waitForBackground();
    // The clipboard still holds the last capture, so the pin goes back to where it was taken.
    QVERIFY(manager().tryPinClipboardAtOrigin());
    // value() gives a default for a missing entry, so a pin that was not made fails the comparison
    // instead of stopping the program.
    QCOMPARE(m_pinLog.pinPlaces.value(0), at);
    QCOMPARE(m_pinLog.origins.value(0), QString::fromUtf8("剪贴板钉图 F7（原位）"));
    QCOMPARE(m_pinLog.pins.value(0).toImage().convertToFormat(QImage::Format_RGB32), expected);
    // Once something else is on the clipboard, its place of origin no longer applies and the call
    // refuses; the manager's own memory of the last shot still works.
    QGuiApplication::clipboard()->setText("other");
    QVERIFY(!manager().tryPinClipboardAtOrigin());
    QVERIFY(manager().pinLastShot());
    QCOMPARE(m_pinLog.origins.value(1), QString::fromUtf8("本会话最近截图 F7"));

    // An open overlay with a selection: pinned in place, session over.
    o = openWithSelection();
    QVERIFY(manager().hasActiveOverlay());
    // Pins straight from the open overlay and ends the session, without a confirm from the user.
    QVERIFY(manager().pinCurrentOverlaySelection());
    QTRY_VERIFY(!o);
    QCOMPARE(m_pinLog.origins.value(2), QString::fromUtf8("区域截图（原位）"));
    QVERIFY(!manager().isSessionOpen());
}

// Quit while a big save runs: the file is complete and the history row is
// committed before the managers go.
void TestCaptureManager::quittingWaitsForTheSave()
{
    const int rowsBefore = historyRows();
    // Large enough that encoding takes a while, so the work is still going on when the test asks
    // for it to be finished.
    const QImage big = patternImage(QSize(3000, 2200));
    manager().publishCapturedPixmap(QPixmap::fromImage(big), QStringLiteral("window"));
    manager().publishCapturedPixmap(QPixmap::fromImage(big), QStringLiteral("window"));
    // No events have been processed since the two calls, so both jobs still count.
    QCOMPARE(manager().pendingBackgroundWork(), 2);
    manager().finishBackgroundWork();  // what aboutToQuit runs
    QCOMPARE(manager().pendingBackgroundWork(), 0);
    // The rows are counted without a further wait: finishBackgroundWork() must not return before
    // they are committed.
    QCOMPARE(historyRows(), rowsBefore + 2);
    const QStringList files = filesIn(folderOf("Screenshots"));
    QCOMPARE(files.size(), 2);
    for (const QString& f : files)
        QCOMPARE(QImage(folderOf("Screenshots") + '/' + f).convertToFormat(QImage::Format_RGB32), big);

    // And deleting the manager with work running waits for it.
    manager().publishCapturedPixmap(QPixmap::fromImage(big), QStringLiteral("scroll"));
    // After this manager() must not be used in this test; cleanup() copes with the null pointer.
    m_manager.reset();
    const QStringList after = filesIn(folderOf("Screenshots"));
    QCOMPARE(after.size(), 3);
    // An interrupted write would leave an image that cannot be read, and its size would be empty.
    for (const QString& f : after)
        QCOMPARE(QImage(folderOf("Screenshots") + '/' + f).size(), big.size());
}

void TestCaptureManager::folderCheck_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    // The paths are judged as text and need not exist. A doubled slash still names the same
    // folder, while a way up, a level down or a missing file name does not count as directly
    // inside.
    QTest::newRow("plain") << "/a/b/x.png" << true;
    QTest::newRow("double slash") << "/a/b//x.png" << true;
    QTest::newRow("up") << "/a/b/../x.png" << false;
    QTest::newRow("down") << "/a/b/c/x.png" << false;
    QTest::newRow("dot dot name") << "/a/b/.." << false;
    QTest::newRow("folder itself") << "/a/b/" << false;
}

void TestCaptureManager::folderCheck()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QCOMPARE(capturefiles::isDirectlyInside(path, "/a/b"), inside);
    // The labels do not depend on the row. An OCR label in capitals is recognised, and "upload",
    // which has no category of its own, falls back to Screenshot.
    QCOMPARE(capturefiles::categoryForSourceLabel("TRAY-OCR"), ConfigManager::Recognition);
    QCOMPARE(capturefiles::categoryForSourceLabel("Editor"), ConfigManager::Annotated);
    QCOMPARE(capturefiles::categoryForSourceLabel("upload"), ConfigManager::Screenshot);
}

TESSARY_TEST_MAIN(TestCaptureManager)
#include "tst_capturemanager.moc"
