// OCR of a capture through the real capture manager and history: the text
// lands on this capture's own row (never the newest one before it), in the
// full-text index, on the clipboard as the setting says; the toasts and tray
// messages of each outcome; OCR followed by a translation from the local AI
// server; and the capture's number reported with its row.
#include "capture/capturemanager.h"
#include "capture/captureoverlay.h"
#include "capture/floatingtoolbar.h"
#include "core/configmanager.h"
#include "core/navigation.h"
#include "history/historymanager.h"
#include "history/storageservice.h"
#include "ocr/captureocr.h"
#include "ocr/localocrengine.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/historydb.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/toastnotification.h"

#include <QClipboard>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tessary;

using test::kWaitMs;
using test::sqlite;
using test::OcrAppDir;

namespace {

// The salt shifts the red and blue values, so captures with different salts give different
// pictures: the pixel at (0, 0) is (1, 0, 1) for salt 1 and (2, 0, 2) for salt 2. RGB32 keeps one
// 32-bit QRgb per pixel, which is what lets each scan line be written as a QRgb array.
QImage patternImage(const QSize& size, int salt)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y + salt) % 256, (y * 5 + x / 3) % 256, (x ^ y ^ salt) % 256);
    }
    return image;
}

// A drag step needs button() empty and buttons() holding the left button, so the event is built by
// hand. sendEvent delivers it before returning, which keeps the steps of a drag in order.
void moveWithButton(QWidget* w, const QPoint& p)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Every toast title and text shown, as "title|text".
QStringList g_toasts;

// Called from a 20 ms timer, so a toast is noted while it is on screen and can still be checked
// after it has gone. The timer needs a running event loop: a test that expects a toast has to wait
// for it with a QTRY macro.
void noteToasts()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<ToastNotification*>(w);
        if (!t || !t->isVisible())
            continue;
        // Title and texts are gathered per toast, so two toasts on screen together do not mix
        // their labels.
        QString title;
        QStringList texts;
        for (QLabel* l : t->findChildren<QLabel*>()) {
            if (l->text().startsWith(QStringLiteral("Tessary · ")))
                title = l->text();
            else if (!l->text().isEmpty())
                texts << l->text();
        }
        // Pairs are made only after all labels are read, because the title may be found after the
        // texts. A toast without a recognised title adds nothing.
        for (const QString& text : texts) {
            const QString entry = title + QLatin1Char('|') + text;
            // The same toast is met on many timer ticks but listed once. A repeated toast with
            // equal words therefore cannot be counted from this list.
            if (!title.isEmpty() && !g_toasts.contains(entry))
                g_toasts << entry;
        }
    }
}

}  // namespace

// The history, the AI server and the toast timer are set up once and serve every test; the capture
// manager and the program folder are made anew for each. Rows of earlier tests stay in the
// database, so tests look up rows by id or compare counts from before and after.
class TestCaptureOcr : public QObject {
    Q_OBJECT

    HistoryManager* m_history = nullptr;
    std::unique_ptr<CaptureManager> m_capture;
    // Removing this object deletes the folder the engine runs from, so the engine is shut down
    // first.
    std::unique_ptr<OcrAppDir> m_app;
    test::AiServerFixture m_server;
    QTimer m_toastWatch;
    // Not reset between tests, so no two captures of a run share a salt.
    int m_salt = 0;
    // Pages asked for through g_openSettingsPage, in order; no settings window is opened.
    QList<int> m_settingsTabs;

    // A region capture in OCR mode, confirmed with Enter.
    void captureForOcr(bool translate = false)
    {
        ++m_salt;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Copied so that the grabber keeps the salt of this capture and does not follow m_salt.
        const int salt = m_salt;
        m_capture->setGrabbers({[screen, salt] {
                                    ScreenSnapshot s;
                                    // Logical and physical rectangles are the same here, so one
                                    // widget pixel is one picture pixel.
                                    s.geometry = s.physicalRect = s.screenGeometry = screen;
                                    s.pixmap = QPixmap::fromImage(patternImage(screen.size(), salt));
                                    return QList<ScreenSnapshot>{s};
                                },
                                {}});
        // Translation starts as an ordinary region capture and is chosen later on the toolbar; OCR
        // is fixed from the start, and Enter only confirms the region.
        if (translate)
            m_capture->requestRegion();
        else
            m_capture->requestRegionForOcr();
        // The grabber returns one snapshot, hence one overlay. It has to be exposed before the
        // mouse events below are sent.
        QTRY_VERIFY(m_capture->overlays().size() == 1);
        CaptureOverlay* o = m_capture->overlays().first();
        QVERIFY(test::waitExposed(o));
        // The drag runs from (100, 80) to (300, 200), 200 by 120 pixels, so the test screen has to
        // be larger than that corner.
        QTest::mousePress(o, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
        moveWithButton(o, QPoint(200, 150));
        moveWithButton(o, QPoint(300, 200));
        QTest::mouseRelease(o, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        if (translate)
            QTest::mouseClick(o->toolbar()->findChild<QToolButton*>("translate"), Qt::LeftButton);
        else
            QTest::keyClick(o, Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConfigManager::instance().load();
        // With no windows reported, what is open on the desktop cannot influence the selection.
        CaptureOverlay::setWindowSource([] { return QList<ScreenCaptureService::VisibleWindow>(); });
        m_history = new HistoryManager(qApp);
        m_history->initialize();
        QVERIFY(StorageService::instance().isReady());
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        connect(&m_toastWatch, &QTimer::timeout, this, [] { noteToasts(); });
        m_toastWatch.start(20);
        g_openSettingsPage = [this](int tab) { m_settingsTabs << tab; };
    }
    void init()
    {
        // Every setting a test may change is set again here, since the configuration object
        // outlives the test: autoCopyOff, for one, leaves automatic copying off.
        ConfigManager& cfg = ConfigManager::instance();
        cfg.setDefaultDir(test::testHome() + "/pics");
        cfg.setSaveAfterCapture(true);
        cfg.setCopyAfterCapture(false);
        cfg.setOcrAutoCopy(true);
        cfg.setOcrEngine("auto");
        test::useKeylessProfile();
        // The engine is one shared instance. Stopping it here makes the next request start a new
        // process, which takes the FAKE_OCR_* variables as they are then; a running process would
        // keep its old ones.
        LocalOcrEngine::instance().shutdown();
        m_app = std::make_unique<OcrAppDir>();
        m_app->place("ocr/RapidOCR-json");
        LocalOcrEngine::instance().refresh();
        m_capture = std::make_unique<CaptureManager>(CaptureManager::PinHooks{}, m_history);
        m_capture->setTrayMessage([](const QString&, const QString&) {});
        CaptureManager* capture = m_capture.get();
        // The connection ends with its sender, so the captured raw pointer stays valid as long as
        // the lambda can be called.
        connect(capture, &CaptureManager::ocrRequested, [capture](const QPixmap& p) { ocrCapture(p, capture); });
        connect(capture, &CaptureManager::translateRequested,
                [capture](const QPixmap& p) { ocrAndTranslateCapture(p, capture); });
        // A known value, so tests can tell an untouched clipboard from a written one.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        g_toasts.clear();
        m_settingsTabs.clear();
        m_server.reset();
    }
    // The order matters: background work ends while its manager still exists, the manager goes
    // before the engine, and the engine stops before its folder is deleted.
    void cleanup()
    {
        m_capture->dismissAllOverlays();
        QTRY_COMPARE_WITH_TIMEOUT(m_capture->pendingBackgroundWork(), 0, kWaitMs);
        m_capture.reset();
        LocalOcrEngine::instance().shutdown();
        m_app.reset();
    }

    // The text goes to this capture's row, found by full-text search, and to
    // the clipboard; the previous newest row keeps its (empty) text, whether
    // the row is committed before or after the text is read.
    void textLandsOnTheCapturesOwnRow_data()
    {
        // A delay of 600 ms leaves the row time to be committed before the text arrives; with 0
        // the text may be there first.
        QTest::addColumn<int>("engineDelayMs");
        QTest::newRow("text after the row") << 600;
        QTest::newRow("text at once") << 0;
    }
    void textLandsOnTheCapturesOwnRow()
    {
        QFETCH(int, engineDelayMs);
        // Has to be set before the first capture, whose request starts the engine process.
        qputenv("FAKE_OCR_DELAY_MS", QByteArray::number(engineDelayMs));
        captureForOcr();
        QTRY_COMPARE_WITH_TIMEOUT(m_capture->pendingBackgroundWork(), 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text() != "before", kWaitMs);
        const QString first = QGuiApplication::clipboard()->text();
        // Read only once the first capture's background work is done, so that the highest id is
        // that capture's row.
        const qint64 older = sqlite("SELECT max(id) FROM shots").toLongLong();

        // Created before the capture, so a quick commit is not missed.
        QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
        captureForOcr();
        const quint64 number = m_capture->producedNumber();
        QTRY_COMPARE_WITH_TIMEOUT(committed.size(), 1, kWaitMs);
        // The signal carries the capture's number first and its row id second.
        QCOMPARE(committed[0][0].toULongLong(), number);
        const qint64 newest = committed[0][1].toLongLong();
        QVERIFY(newest > older);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text() != first, kWaitMs);
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY2(text.startsWith("read:.tessary_ocr_"), qPrintable(text));
        QTRY_COMPARE_WITH_TIMEOUT(sqlite(QStringLiteral("SELECT ocr_text FROM shots WHERE id = %1").arg(newest)), text, kWaitMs);
        // The older row must still hold the first capture's text, which shows that the second text
        // did not overwrite it.
        QCOMPARE(sqlite(QStringLiteral("SELECT ocr_text FROM shots WHERE id = %1").arg(older)), first);
        // Full-text search finds the new row by its text.
        QCOMPARE(sqlite(QStringLiteral("SELECT rowid FROM shot_search WHERE ocr_text MATCH '\"%1\"'").arg(text)).toLongLong(),
                 newest);
        QTRY_VERIFY2_WITH_TIMEOUT(g_toasts.contains(QStringLiteral("Tessary · OCR 中|正在识别文字…")), qPrintable(g_toasts.join("\n")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(g_toasts.contains(QStringLiteral("Tessary · OCR 完成|识别 %1 字符 · 已复制到剪贴板").arg(text.size())), kWaitMs);
    }

    // With automatic copying off the clipboard stays as it was.
    void autoCopyOff()
    {
        ConfigManager::instance().setOcrAutoCopy(false);
        QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
        captureForOcr();
        QTRY_COMPARE_WITH_TIMEOUT(committed.size(), 1, kWaitMs);
        const qint64 id = committed[0][1].toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(sqlite(QStringLiteral("SELECT ocr_text FROM shots WHERE id = %1").arg(id)).startsWith("read:"), kWaitMs);
        const int n = sqlite(QStringLiteral("SELECT length(ocr_text) FROM shots WHERE id = %1").arg(id)).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(g_toasts.contains(QStringLiteral("Tessary · OCR 完成|识别 %1 字符 · 已存进历史（按设置未自动复制）").arg(n)), kWaitMs);
        // Checked after the final toast; any earlier, an unchanged clipboard would prove little.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // No text and failures: nothing stored, clipboard untouched.
    void outcomesWithoutText_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no text") << QByteArray("notext") << "Tessary · OCR 完成|未识别到文字";
        QTest::newRow("engine error") << QByteArray("failmsg") << "Tessary · OCR 失败|engine says no";
        QTest::newRow("engine gone") << QByteArray("crashreq") << "Tessary · OCR 失败|本地 OCR 引擎已退出";
    }
    void outcomesWithoutText()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, toast);
        qputenv("FAKE_OCR_MODE", mode);
        QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
        captureForOcr();
        QTRY_COMPARE_WITH_TIMEOUT(committed.size(), 1, kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(g_toasts.contains(toast), qPrintable(g_toasts.join("\n")), kWaitMs);
        const qint64 id = committed[0][1].toLongLong();
        // coalesce makes NULL and an empty text count alike as nothing stored.
        QCOMPARE(sqlite(QStringLiteral("SELECT coalesce(ocr_text, '') FROM shots WHERE id = %1").arg(id)), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // No engine and no key: the key toast and the AI tab of the settings.
    void nothingToReadWith()
    {
        // Taking the file away is not enough, as the earlier search result is remembered until
        // refresh. The missing key comes from the profile set in init().
        QFile::remove(m_app->ocrDir() + "/RapidOCR-json");
        LocalOcrEngine::instance().refresh();
        captureForOcr();
        QTRY_VERIFY_WITH_TIMEOUT(g_toasts.contains(QStringLiteral("Tessary · 需要 AI Key|OCR 需要 AI API Key，正在打开设置…")), kWaitMs);
        // Comparing the whole list also fails if the settings were opened twice.
        QCOMPARE(m_settingsTabs, QList<int>{4});
    }

    // A capture without a history row stores its text nowhere.
    void noRowNoStore()
    {
        // The assignment destroys the manager made in init() together with its connections, so
        // ocrRequested has to be connected again.
        m_capture = std::make_unique<CaptureManager>(CaptureManager::PinHooks{}, nullptr);
        CaptureManager* capture = m_capture.get();
        connect(capture, &CaptureManager::ocrRequested, [capture](const QPixmap& p) { ocrCapture(p, capture); });
        const QString before = sqlite("SELECT count(*) FROM shots WHERE ocr_text <> ''");
        QSignalSpy committed(capture, &CaptureManager::producedCommitted);
        captureForOcr();
        QTRY_COMPARE_WITH_TIMEOUT(committed.size(), 1, kWaitMs);
        // Without a history the commit is still announced, with -1 in place of a row id.
        QCOMPARE(committed[0][1].toLongLong(), qint64(-1));
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text().startsWith("read:"), kWaitMs);
        // The notice comes once the text has gone wherever it goes.
        const int n = int(QGuiApplication::clipboard()->text().size());
        QTRY_VERIFY2_WITH_TIMEOUT(g_toasts.contains(QStringLiteral("Tessary · OCR 完成|识别 %1 字符 · 已复制到剪贴板").arg(n)),
                                  qPrintable(g_toasts.join("\n")), kWaitMs);
        QCOMPARE(sqlite("SELECT count(*) FROM shots WHERE ocr_text <> ''"), before);
    }

    // Translate button: the text is read locally, translated by the local AI
    // server, and the translation (not the text) goes onto the clipboard,
    // also with automatic copying off.
    void translateCapture()
    {
        test::useLocalAiProfile(m_server.base());
        ConfigManager::instance().setOcrAutoCopy(false);
        // The answer is streamed in two pieces; the clipboard has to receive them joined, which
        // gives the 4 characters named in the final toast.
        m_server.script(test::streamAnswer({"译文", "在此"}));
        QSignalSpy committed(m_capture.get(), &CaptureManager::producedCommitted);
        captureForOcr(true);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("译文在此"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(committed.size(), 1, kWaitMs);
        const qint64 id = committed[0][1].toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(sqlite(QStringLiteral("SELECT ocr_text FROM shots WHERE id = %1").arg(id)).startsWith("read:"), kWaitMs);
        // The request body shows both halves of the path: the target language and the text read by
        // the local engine.
        const QString body = m_server.log()[0].toObject().value("body").toString();
        QVERIFY(body.contains("Simplified Chinese"));
        QVERIFY(body.contains("read:"));
        QTRY_VERIFY_WITH_TIMEOUT(g_toasts.contains(QStringLiteral("Tessary · 翻译完成|4 字符 · 已复制到剪贴板")), kWaitMs);
        // No wait is needed: this notice precedes the final one and stays in the list after it has
        // left the screen.
        QVERIFY(g_toasts.contains(QStringLiteral("Tessary · 翻译中|正在 OCR 提取文字…")));
    }

    // Local engine, no key: the text is read, the translation fails with
    // the translation service's own text.
    void translateWithoutKey()
    {
        captureForOcr(true);
        QTRY_VERIFY2_WITH_TIMEOUT(g_toasts.contains(QStringLiteral("Tessary · 翻译失败|未配置 AI API Key — 请打开设置 · AI 填入")),
                                  qPrintable(g_toasts.join("\n")), kWaitMs);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
};

TESSARY_TEST_MAIN(TestCaptureOcr)
#include "tst_captureocr.moc"
