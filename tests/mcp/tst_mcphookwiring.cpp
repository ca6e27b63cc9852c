// The dispatcher's hooks as the tray start-up fills them: the background
// desktop's answers on this platform and its button mapping, the OCR hook
// over the scripted engine and our Tesseract engine (time-out, an OCR queued
// meanwhile, a late answer), the overlay hooks, the hide hook that returns
// once the window is off the screen, and the pause display driven by the
// presence signals.

#include "app/mcphookwiring.h"
#include "core/configmanager.h"
#include "mcp/aiactionoverlay.h"
#include "mcp/mcptooldispatcher.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrservice.h"
#include "platform/userpresenceservice.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <X11/Xlib.h>

using namespace tessary;
using test::OcrAppDir;

namespace {

using Box = McpToolDispatcher::OcrTextBox;

// The texts of the toast on screen now.
// Whether the X server shows the window (our own connection).
bool mappedOnServer(WId id)
{
    // A connection of its own sees only what the server has already processed, so requests still
    // sitting in Qt's output buffer do not count. With no display to open, the window counts as
    // not shown.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XWindowAttributes a;
    // The attributes are filled in only when the call returns non-zero, so map_state is read
    // behind that check. IsViewable also needs every ancestor to be mapped. The id must belong to
    // a window that still exists, as a bad one raises an X error and does not just return zero.
    const bool ok = XGetWindowAttributes(dpy, Window(id), &a) && a.map_state == IsViewable;
    XCloseDisplay(dpy);
    return ok;
}

}  // namespace

// The slots share one overlay, wired once in initTestCase(), and run in the order they are
// declared. cleanup() brings the OCR side and the overlay back to rest after each slot.
// deletedAfterAboutToQuit() destroys the overlay, so a slot that needs it must stand before that
// one.
class TestMcpHookWiring : public QObject {
    Q_OBJECT

    QPointer<AiActionOverlay> m_overlay;
    // Holds the engine's directory for the running test. Filled by withEngine() or the real-engine
    // test, and released by cleanup() once the engine is shut down.
    std::unique_ptr<OcrAppDir> m_app;

    // Puts the scripted engine in place for one test. Mode and delay are set before refresh(), so
    // they are there by the time the engine is looked up again. A null delayMs leaves the variable
    // alone, which works because cleanup() unsets it after each test.
    void withEngine(const char* mode, const char* delayMs = nullptr)
    {
        LocalOcrEngine::instance().shutdown();
        m_app = std::make_unique<OcrAppDir>();
        m_app->place("ocr/RapidOCR-json");
        OcrAppDir::setMode(mode);
        if (delayMs)
            qputenv("FAKE_OCR_DELAY_MS", delayMs);
        LocalOcrEngine::instance().refresh();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConfigManager::instance().load();
        ConfigManager::instance().setOcrEngine(QStringLiteral("local"));
        // The hooks must be empty before the wiring; otherwise everyHookFilled() could pass
        // without wireMcpHooks() having done anything.
        QVERIFY(!mcptools::actionOverlayHooks().show);
        QVERIFY(!mcptools::ocrHook());
        m_overlay = wireMcpHooks();
        QVERIFY(m_overlay);
        // With no parent, no other QObject deletes the overlay along with itself; its end is
        // checked in deletedAfterAboutToQuit().
        QVERIFY(!m_overlay->parent());
        QVERIFY(!m_overlay->isVisible());
    }
    void cleanup()
    {
        // Pending requests end first, then the engine, and only then does the directory it was
        // placed in go away.
        OcrService::instance().abort();
        LocalOcrEngine::instance().shutdown();
        qunsetenv("FAKE_OCR_DELAY_MS");
        m_app.reset();
        // The pointer is null after the last test, which deletes the overlay.
        if (m_overlay)
            m_overlay->hideNow();
    }

    void everyHookFilled()
    {
        // Only checks that each hook can be called; what the hooks answer is left to the tests
        // below.
        const McpToolDispatcher::BackgroundHooks& bg = mcptools::backgroundHooks();
        QVERIFY(bg.isSupported && bg.isRunning && bg.start && bg.stop && bg.launchApp && bg.listWindows &&
                bg.captureWindow && bg.listElements && bg.invokeElement && bg.setElementValue && bg.clickPoint &&
                bg.scrollPoint && bg.pressKey && bg.typeText);
        const McpToolDispatcher::ActionOverlayHooks& ov = mcptools::actionOverlayHooks();
        QVERIFY(ov.show && ov.finished && ov.hide && ov.setYielding);
        QVERIFY(mcptools::ocrHook());
    }

    // On this platform the background desktop never runs.
    void backgroundAnswers()
    {
        const McpToolDispatcher::BackgroundHooks& bg = mcptools::backgroundHooks();
        // The calls that need a running desktop share this message, while start() has a different
        // one. The error is cleared before each call, so a text left by the previous call cannot
        // satisfy the next comparison.
        const QString notStarted = QStringLiteral("后台模式未启动(先调 background_start)");
        QVERIFY(!bg.isSupported());
        QVERIFY(!bg.isRunning());
        QString error;
        QVERIFY(!bg.start(&error));
        QCOMPARE(error, QStringLiteral("后台模式仅 Windows 支持"));
        QVERIFY(bg.listWindows().isEmpty());
        error.clear();
        // A window or process number of 0 stands for failure here, so the result is compared with
        // quint64(0) as well as the message.
        QCOMPARE(bg.launchApp(QStringLiteral("/bin/true"), {}, &error), quint64(0));
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(bg.captureWindow(1, &error).isNull());
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(bg.listElements(1, 10, &error).isEmpty());
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(!bg.invokeElement(QStringLiteral("e"), nullptr, &error));
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(!bg.setElementValue(QStringLiteral("e"), QStringLiteral("v"), &error));
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(!bg.clickPoint(1, 2, 3, 0, false, &error));
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(!bg.scrollPoint(1, 2, 3, -2, true, &error));
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(!bg.pressKey(1, QStringLiteral("Enter"), true, false, false, 1, &error));
        QCOMPARE(error, notStarted);
        error.clear();
        QVERIFY(!bg.typeText(1, QStringLiteral("hi"), &error));
        QCOMPARE(error, notStarted);
        // A null error pointer is fine.
        QVERIFY(!bg.typeText(1, QStringLiteral("hi"), nullptr));
        // Stopping what never started only has to return.
        bg.stop();
    }

    void backgroundButton_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("expected");
        QTest::newRow("left") << 0 << 0;
        QTest::newRow("right") << 1 << 1;
        QTest::newRow("middle") << 2 << 2;
        // Numbers outside 0 to 2 fall back to the left button, on both sides of the range: 7 and
        // -1 both give 0.
        QTest::newRow("7 is left") << 7 << 0;
        QTest::newRow("-1 is left") << -1 << 0;
    }
    void backgroundButton()
    {
        QFETCH(int, button);
        QFETCH(int, expected);
        QCOMPARE(int(backgroundMouseButton(button)), expected);
    }

    void ocrNullImageAnswersAtOnce()
    {
        // The engine is set to "hang", so the answer has to come from the check of the image and
        // not from a recognition. The error text tells it apart from a time-out, which would read
        // "OCR timeout".
        withEngine("hang");
        // The list starts with an old box to show that a failing call empties it too.
        QList<Box> boxes{{QStringLiteral("old"), QRect(1, 1, 1, 1)}};
        QString error;
        QElapsedTimer t;
        t.start();
        QVERIFY(!mcptools::ocrHook()(QPixmap(), &boxes, &error, 20000));
        QVERIFY(t.elapsed() < test::scaledMs(10000));
        QCOMPARE(error, QStringLiteral("空图像"));
        QVERIFY(boxes.isEmpty());
    }

    void ocrBoxes()
    {
        withEngine("ok");
        QList<Box> boxes;
        // A success must clear the error left by an earlier call.
        QString error = QStringLiteral("stale");
        QVERIFY(mcptools::ocrHook()(test::somePicture(1), &boxes, &error, 20000));
        QCOMPARE(error, QString());
        QVERIFY(!boxes.isEmpty());
        QVERIFY2(boxes.first().text.startsWith(QStringLiteral("read:")), qPrintable(boxes.first().text));
        QVERIFY(boxes.first().rect.isValid());
        // Null outputs: only the flag.
        QVERIFY(mcptools::ocrHook()(test::somePicture(2), nullptr, nullptr, 20000));
    }

    void ocrEngineError()
    {
        withEngine("failmsg");
        QList<Box> boxes;
        QString error;
        QVERIFY(!mcptools::ocrHook()(test::somePicture(3), &boxes, &error, 20000));
        QVERIFY(!error.isEmpty());
        // The engine's own failure has to reach the caller as such, not as a wait that ran out.
        QVERIFY(error != QStringLiteral("OCR timeout"));
        QVERIFY(boxes.isEmpty());
    }

    // The hook's request outlives its time-out; only it is ended, so an OCR
    // queued behind it (a quick OCR of the tray, say) still gets its text.
    void ocrTimeoutEndsOnlyItsOwnRequest()
    {
        // The engine takes 1500 ms to answer and the hook waits 600 ms, so the hook gives up while
        // its request is still being worked on. The second request comes in at 100 ms, well inside
        // that wait.
        withEngine("ok", "1500");
        QStringList other;
        QList<Box> boxes{{QStringLiteral("old"), QRect()}};
        QString error;
        bool queued = false;
        // The timer can fire only if the hook runs an event loop while it waits; the check of
        // "queued" below proves that it does. The callbacks hold references to locals, so the test
        // waits for the answer before it returns.
        QTimer::singleShot(100, [&] {
            queued = true;
            OcrService::instance().recognize(
                test::somePicture(5), [&](const QString& text) { other << QStringLiteral("done:") + text; },
                [&](const QString& m) { other << QStringLiteral("error:") + m; }, OcrService::Engine::Local);
        });
        QElapsedTimer t;
        t.start();
        QVERIFY(!mcptools::ocrHook()(test::somePicture(4), &boxes, &error, 600));
        // Not early (a coarse timer may fire 5 % before its time).
        QVERIFY2(t.elapsed() >= 570 && t.elapsed() < test::scaledMs(10000), qPrintable(QString::number(t.elapsed())));
        QVERIFY(queued);
        QCOMPARE(error, QStringLiteral("OCR timeout"));
        QVERIFY(boxes.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(other.size(), 1, test::scaledMs(20000));
        // An error would also add one entry, so the count alone does not show that the text
        // arrived.
        QVERIFY2(other.first().startsWith(QStringLiteral("done:")), qPrintable(other.first()));
        QVERIFY(other.first().contains(QStringLiteral("read:")));
    }

    void ocrRealEngineReadsText()
    {
        QVERIFY2(QFileInfo(test::realEngine()).isExecutable(), "tessary-ocr is built beside tessary");
        LocalOcrEngine::instance().shutdown();
        m_app = std::make_unique<OcrAppDir>();
        QVERIFY(!m_app->placeRealEngine().isEmpty());
        LocalOcrEngine::instance().refresh();
        QImage img(640, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter's scope ends before the image is turned into a pixmap, so painting is
            // finished by then.
            QPainter p(&img);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(32);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRect(20, 20, 600, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quick brown fox jumps"));
        }
        QList<Box> boxes;
        QString error;
        QVERIFY2(mcptools::ocrHook()(QPixmap::fromImage(img), &boxes, &error, 30000), qPrintable(error));
        QStringList texts;
        for (const Box& b : boxes)
            texts << b.text;
        // The engine may split the line into several boxes, so the texts are joined before the
        // search. Two of the four words are enough, which leaves room for a misread one.
        const QString all = texts.join(QLatin1Char(' '));
        QVERIFY2(all.contains(QStringLiteral("brown")) && all.contains(QStringLiteral("fox")), qPrintable(all));
        // first() has an element here, as the words found above came from at least one box.
        QVERIFY(boxes.first().rect.intersects(QRect(0, 0, 640, 120)));
    }

    void overlayShowHook_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<bool>("framed");
        // A null rectangle falls back to the point, giving a target of size 0 x 0 at (300, 400)
        // and no frame.
        QTest::newRow("null rect, the point") << QRect() << QPoint(300, 400) << QRect(300, 400, 0, 0) << false;
        // A single pixel is still a real rectangle and gets a frame; only the null one goes
        // without.
        QTest::newRow("one pixel framed") << QRect(300, 400, 1, 1) << QPoint() << QRect(300, 400, 1, 1) << true;
        // When both are given the rectangle wins: the point (5, 5) leaves no trace in the target.
        QTest::newRow("rectangle") << QRect(100, 200, 50, 30) << QPoint(5, 5) << QRect(100, 200, 50, 30) << true;
    }
    void overlayShowHook()
    {
        QFETCH(QRect, rect);
        QFETCH(QPoint, point);
        QFETCH(QRect, target);
        QFETCH(bool, framed);
        mcptools::actionOverlayHooks().show(rect, point, QStringLiteral("单击"), QStringLiteral("d"));
        QVERIFY(m_overlay->isVisible());
        QCOMPARE(m_overlay->target(), target);
        QCOMPARE(m_overlay->frameLocal().isValid(), framed);
        mcptools::actionOverlayHooks().finished(false, QStringLiteral("失败"));
        QCOMPARE(m_overlay->state(), AiActionOverlay::Failed);
        QCOMPARE(m_overlay->labelText(), QStringLiteral("单击 · d — 失败"));
        // Nothing hides the overlay here; after finished() it has to go away by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!m_overlay->isVisible(), test::eventWaitMs());
    }

    // The hook returns with the window already off the X server's screen.
    void hideHookReturnsUnmapped()
    {
        mcptools::actionOverlayHooks().show(QRect(200, 200, 80, 60), QPoint(), QStringLiteral("单击"), QString());
        // The window must really be on the screen first, or the check after hide() would pass for
        // one that was never mapped.
        QVERIFY(test::waitExposed(m_overlay.data()));
        const WId id = m_overlay->winId();
        QTRY_VERIFY_WITH_TIMEOUT(mappedOnServer(id), test::windowWaitMs());
        mcptools::actionOverlayHooks().hide();
        QVERIFY(!m_overlay->isVisible());
        // Checked once and without retrying, because the hook itself has to wait for the unmap.
        QVERIFY(!mappedOnServer(id));
        // Hidden already: returns without the wait for the unmap (500 ms).
        QElapsedTimer t;
        t.start();
        mcptools::actionOverlayHooks().hide();
        // The bound lies below the 500 ms wait, so at a scale of 1 a hook that sat through it
        // would be caught.
        QVERIFY2(t.elapsed() < test::scaledMs(450), qPrintable(QString::number(t.elapsed())));
    }

    void yieldingHook()
    {
        mcptools::actionOverlayHooks().setYielding(true);
        QCOMPARE(m_overlay->state(), AiActionOverlay::Yielding);
        QCOMPARE(m_overlay->labelText(), QStringLiteral("你正在操作 · AI 已暂停"));
        // No action was shown meanwhile, so the end of the pause takes the overlay away.
        mcptools::actionOverlayHooks().setYielding(false);
        QVERIFY(!m_overlay->isVisible());
    }

    // The presence signals drive the pause display and its toasts.
    void presenceDisplay()
    {
        const QPoint cursor(600, 500);
        QCursor::setPos(cursor);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), cursor, test::windowWaitMs());
        // A point action first, so the pause goes to the mouse.
        mcptools::actionOverlayHooks().show(QRect(), QPoint(20, 30), QStringLiteral("移动"), QString());
        // Hides the display but not the effect of the point action: the pause below must still
        // follow the mouse.
        m_overlay->hideNow();

        Q_EMIT UserPresenceService::instance().yieldingStarted();
        // Checked straight after the emit, without an event loop, so the overlay has to react
        // within the signal itself.
        QVERIFY(m_overlay->isVisible());
        QCOMPARE(m_overlay->state(), AiActionOverlay::Yielding);
        // The target is the mouse at (600, 500), not the earlier action's point (20, 30).
        QCOMPARE(m_overlay->target().topLeft(), cursor);
        QCOMPARE(m_overlay->labelText(), QStringLiteral("你正在操作 · AI 已暂停"));
        QTRY_VERIFY(test::toastTexts().contains(QStringLiteral("已暂停 AI 操作")));
        QVERIFY(test::toastTexts().contains(QStringLiteral("检测到你在操作 · 停手约 2.5 秒后自动继续")));

        Q_EMIT UserPresenceService::instance().yieldingEnded();
        QVERIFY(!m_overlay->isVisible());
        QTRY_VERIFY(test::toastTexts().contains(QStringLiteral("已恢复")));
        QVERIFY(test::toastTexts().contains(QStringLiteral("AI 可以继续操作了")));

        // The end of a pause leaves an action shown meanwhile alone.
        Q_EMIT UserPresenceService::instance().yieldingStarted();
        // The new action replaces the pause display and puts the overlay in Running, so the end of
        // the pause finds nothing of its own to hide.
        mcptools::actionOverlayHooks().show(QRect(100, 100, 40, 40), QPoint(), QStringLiteral("单击"), QString());
        Q_EMIT UserPresenceService::instance().yieldingEnded();
        QVERIFY(m_overlay->isVisible());
        QCOMPARE(m_overlay->state(), AiActionOverlay::Running);
    }

    // Deleted with the deferred deletion after about-to-quit.
    void deletedAfterAboutToQuit()
    {
        QVERIFY(m_overlay);
        // The signal is private; the meta-object calls it like the application does.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        // Deferred deletions normally wait for the event loop; sending them by type carries them
        // out here, and the QPointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_overlay);
    }
};

TESSARY_TEST_MAIN(TestMcpHookWiring)
#include "tst_mcphookwiring.moc"
