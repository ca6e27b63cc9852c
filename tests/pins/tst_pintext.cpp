// The pin's text layer on a shown pin: the silent recognition on hover
// against the scripted engine (once per image, the pill meanwhile, answers
// for a replaced image dropped), drag selection and what it copies, Alt and
// blank drags, Esc order, the text menu (copy, web search, select all,
// translate against the local AI server) and whole-image recognition with
// its dialog and toasts.

#include "ai/aiapiservice.h"
#include "core/configmanager.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrservice.h"
#include "ocr/translateservice.h"
#include "pins/pinwindow.h"
#include "pins/pintoolbar.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

using namespace tessary;

namespace {

// How long the recogniser and the windows it opens are waited for.
int waitMs()
{
    return test::scaledMs(30000);
}

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

QList<QWidget*> shownToasts()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ToastNotification*>(w) && w->isVisible())
            out << w;
    return out;
}

QStringList labelTexts(QWidget* toast)
{
    QStringList texts;
    for (QLabel* l : toast->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts;
}

// Title and text of the toast on screen; empty when none.
QStringList toastTexts()
{
    const QList<QWidget*> toasts = shownToasts();
    return toasts.isEmpty() ? QStringList() : labelTexts(toasts.first());
}

// Whether any toast on screen shows title (and text): one of an earlier step
// may still be fading out beside it.
bool toastShows(const QString& title, const QString& text = QString())
{
    for (QWidget* w : shownToasts()) {
        const QStringList t = labelTexts(w);
        if (t.contains(title) && (text.isEmpty() || t.contains(text)))
            return true;
    }
    return false;
}

QPixmap picture(int seed)
{
    QImage img(QSize(240, 120), QImage::Format_RGB32);
    img.fill(QColor(250, 250 - seed * 7 % 200, 240));
    return QPixmap::fromImage(img);
}

using test::onNextMenu;

void chooseEntry(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    menu->close();
}

QString pythonQuote(const QString& text)
{
    QByteArray out;
    test::runProgram(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys,urllib.parse;sys.stdout.write(urllib.parse.quote("
                                     "sys.argv[1],safe='-._~'))"),
                      text},
                     &out);
    return QString::fromUtf8(out);
}

}  // namespace

class TestPinText : public QObject {
    Q_OBJECT

    test::AiServerFixture m_server;
    std::unique_ptr<test::OcrAppDir> m_app;
    UrlRecorder m_urls;
    QPointer<PinWindow> m_pin;
    int m_seed = 0;

    void withEngine(const char* mode = "ok")
    {
        m_app->place(QStringLiteral("ocr/RapidOCR-json"));
        test::OcrAppDir::setMode(mode);
        LocalOcrEngine::instance().refresh();
    }
    int engineRequests() const { return int(m_app->log(QStringLiteral("req")).size()); }

    PinWindow* showPin()
    {
        // The real pointer away from where the pin and its menus open: a menu
        // that opens under it takes the entry under the pointer, on the
        // crossing that arrives late, for the one a test chose.
        QCursor::setPos(QPoint(1900, 1000));
        if (!QTest::qWaitFor([] { return QCursor::pos() == QPoint(1900, 1000); }, 5000))
            return nullptr;
        auto* pin = new PinWindow(picture(++m_seed));
        m_pin = pin;
        pin->move(300, 300);
        pin->show();
        if (!test::waitExposed(pin))
            return nullptr;
        return pin;
    }
    // The real pointer to a point of the pin, placed by the X server's idea
    // of where the pin is (QTest::mouseMove goes by Qt's, which can lag).
    static void pointAt(PinWindow* pin, const QPoint& p)
    {
        test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                                     QString::number(pin->winId()), QString::number(p.x()),
                                                     QString::number(p.y())});
    }
    // The pointer enters the pin (the window manager sends the crossing).
    bool hover(PinWindow* pin, const QPoint& local = QPoint(5, 5))
    {
        // The pointer is placed by the X server's idea of where the pin is:
        // on a busy machine Qt's own can lag behind (once it read 0,0 for a
        // pin shown at 300,300). A crossing the window manager makes while
        // framing the window reaches the pin as a virtual one that does not
        // count, so each retry steps outside and back in.
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (attempt > 0) {
                pointAt(pin, QPoint(-40, -40));
                QTest::qWait(50);
            }
            pointAt(pin, local);
            if (QTest::qWaitFor([pin] { return pin->isHovered(); }, 500))
                return true;
        }
        return false;
    }
    // The pointer away from the pins; with a pin, until that pin has seen
    // it go (its toolbar's hide check has run), so a next hover enters anew.
    bool leave(PinWindow* pin = nullptr)
    {
        QCursor::setPos(QPoint(1900, 1000));
        if (!QTest::qWaitFor([] { return QCursor::pos() == QPoint(1900, 1000); }, waitMs()))
            return false;
        return !pin || QTest::qWaitFor([pin] { return !pin->isHovered(); }, waitMs());
    }
    void drag(PinWindow* pin, const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(pin, Qt::LeftButton, mods, from);
        QTest::mouseMove(pin, (from + to) / 2);
        QTest::mouseMove(pin, to);
        QTest::mouseRelease(pin, Qt::LeftButton, mods, to);
    }
    QDialog* resultDialog(PinWindow* pin) const
    {
        for (QDialog* d : pin->findChildren<QDialog*>())
            if (d->objectName() == QLatin1String("ResultDlg") && d->isVisible())
                return d;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConfigManager::instance().load();
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        AiApiService::instance().setStallTimeoutMsForTesting(10000);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    }
    void init()
    {
        LocalOcrEngine::instance().shutdown();
        m_app = std::make_unique<test::OcrAppDir>();
        LocalOcrEngine::instance().refresh();
        m_server.reset();
        test::useLocalAiProfile(m_server.base());
        ConfigManager::instance().setPinAutoOcr(true);
        ConfigManager::instance().setPinDragBlankMoves(true);
        m_urls.urls.clear();
        QApplication::clipboard()->clear();
        QVERIFY(leave());
    }
    void cleanup()
    {
        delete m_pin.data();
        OcrService::instance().abort();
        LocalOcrEngine::instance().shutdown();
        m_app.reset();
        ToastNotification::dismissPersistent();
    }

    void hoverReadsOnceThenDragCopies()
    {
        withEngine();
        qputenv("FAKE_OCR_DELAY_MS", "400");
        PinWindow* pin = showPin();
        QVERIFY(pin);
        QVERIFY(hover(pin));
        QTRY_VERIFY_WITH_TIMEOUT(pin->isOcrRunning(), waitMs());
        QTRY_VERIFY_WITH_TIMEOUT(pin->isTextLayerVisible(), waitMs());
        QVERIFY(!pin->isOcrRunning());
        QVERIFY(leave(pin));
        QVERIFY(hover(pin));
        // The pin decides on the crossing itself whether to read again.
        QVERIFY(!pin->isOcrRunning());
        QCOMPARE(engineRequests(), 1);

        // The stand-in names the file it read; its first line has a box.
        const OcrService::TextBox line = pin->textBoxes().first();
        QVERIFY(line.text.startsWith(QLatin1String("read:")));
        const QRect box = pin->mapTextBoxToWidget(line.rect);
        QCOMPARE(pin->hitTestTextBox(box.center()), 0);
        pointAt(pin, box.center());
        QTRY_COMPARE_WITH_TIMEOUT(pin->cursor().shape(), Qt::IBeamCursor, waitMs());

        const QPoint before = pin->pos();
        drag(pin, QPoint(box.left(), box.center().y()), QPoint(box.right() + 3, box.center().y()));
        QCOMPARE(pin->pos(), before);
        QCOMPARE(QApplication::clipboard()->text(), line.text);
        QVERIFY(pin->textSelection().isValid());
        QVERIFY(!pin->isSelectingText());

        // From the box's left edge to its middle: the first half of the text.
        drag(pin, QPoint(box.left(), box.center().y()), QPoint(box.center().x(), box.center().y()));
        const QString half = QApplication::clipboard()->text();
        QVERIFY2(!half.isEmpty() && half.size() < line.text.size() && line.text.startsWith(half),
                 qPrintable(half));

        // A click on the line clears the highlight and copies nothing new.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        drag(pin, box.center(), box.center() + QPoint(2, 1));
        QVERIFY(pin->textSelection().isNull());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        // Esc clears a selection first; the next Esc closes the pin.
        drag(pin, QPoint(box.left(), box.center().y()), QPoint(box.right(), box.center().y()));
        QVERIFY(pin->textSelection().isValid());
        QTest::keyClick(pin, Qt::Key_Escape);
        QVERIFY(pin->textSelection().isNull());
        QVERIFY(pin->isVisible());
        QTest::keyClick(pin, Qt::Key_Escape);
        QTRY_VERIFY(m_pin.isNull());
        qunsetenv("FAKE_OCR_DELAY_MS");
    }

    void answerForReplacedImageDropped()
    {
        withEngine();
        qputenv("FAKE_OCR_DELAY_MS", "600");
        PinWindow* pin = showPin();
        QVERIFY(pin);
        QVERIFY(hover(pin, QPoint(60, 40)));
        QTRY_VERIFY_WITH_TIMEOUT(pin->isOcrRunning(), waitMs());
        pin->rotateClockwise();
        QVERIFY(pin->textBoxes().isEmpty());
        // The first answer is dropped; the pointer is still over the pin, so
        // the new image is read, and only its lines come up.
        QTRY_VERIFY_WITH_TIMEOUT(pin->isTextLayerVisible(), waitMs());
        const QStringList requests = m_app->log(QStringLiteral("req"));
        QCOMPARE(requests.size(), 2);
        QVERIFY(!pin->isOcrRunning());
        const QString text = pin->textBoxes().first().text;
        QVERIFY2(requests.last().contains(text.mid(5)), qPrintable(text));
        QVERIFY(!requests.first().contains(text.mid(5)));
        qunsetenv("FAKE_OCR_DELAY_MS");
    }

    void noAutoOcrNoEngine()
    {
        // Off: no recognition at all.
        withEngine();
        ConfigManager::instance().setPinAutoOcr(false);
        PinWindow* pin = showPin();
        QVERIFY(pin);
        QVERIFY(hover(pin));
        // The pin decides on the crossing itself whether to read.
        QVERIFY(!pin->isOcrRunning());
        QCOMPARE(engineRequests(), 0);
        delete pin;

        // No engine: hover is silent; the toolbar's button says why.
        LocalOcrEngine::instance().shutdown();
        m_app = std::make_unique<test::OcrAppDir>();
        LocalOcrEngine::instance().refresh();
        ConfigManager::instance().setPinAutoOcr(true);
        test::hideToasts();
        QVERIFY(leave());
        pin = showPin();
        QVERIFY(pin);
        QVERIFY(hover(pin));
        QVERIFY(!pin->isOcrRunning());
        QVERIFY2(toastTexts().isEmpty(), qPrintable(toastTexts().join(QLatin1Char('|'))));
        QVERIFY(pin->toolbar() && pin->toolbar()->isVisible());
        pin->toolbar()->ocrButton()->click();
        QVERIFY(toastShows(QStringLiteral("Tessary · 本地引擎缺失"),
                           QStringLiteral("未找到本地 OCR 引擎，请重新安装或改用 AI 识别")));
        QVERIFY(!resultDialog(pin));
    }

    void pressRouting_data()
    {
        QTest::addColumn<bool>("blankMoves");
        QTest::addColumn<bool>("onText");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("selects");
        QTest::newRow("on text") << true << true << false << true;
        QTest::newRow("alt on text moves") << true << true << true << false;
        QTest::newRow("blank moves") << true << false << false << false;
        QTest::newRow("blank selects when set so") << false << false << false << true;
        QTest::newRow("alt on blank moves") << false << false << true << false;
    }
    void pressRouting()
    {
        QFETCH(bool, blankMoves);
        QFETCH(bool, onText);
        QFETCH(bool, alt);
        QFETCH(bool, selects);
        ConfigManager::instance().setPinAutoOcr(false);
        ConfigManager::instance().setPinDragBlankMoves(blankMoves);
        PinWindow* pin = showPin();
        QVERIFY(pin);
        pin->setTextBoxesForTest({{QStringLiteral("abcdefghij"), QRect(40, 20, 100, 20)}});
        const QPoint from = onText ? QPoint(60, 30) : QPoint(60, 90);
        const QPoint before = pin->pos();
        const Qt::KeyboardModifiers mods = alt ? Qt::AltModifier : Qt::NoModifier;
        QTest::mousePress(pin, Qt::LeftButton, mods, from);
        QCOMPARE(pin->isSelectingText(), selects);
        QTest::mouseMove(pin, from + QPoint(30, 5));
        QTest::mouseRelease(pin, Qt::LeftButton, mods, from + QPoint(30, 5));
        if (selects) {
            QTRY_COMPARE_WITH_TIMEOUT(pin->pos(), before, test::windowWaitMs());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(pin->pos(), before + QPoint(30, 5), test::windowWaitMs());
            QVERIFY(pin->textSelection().isNull());
        }
    }

    void textMenu()
    {
        ConfigManager::instance().setPinAutoOcr(false);
        PinWindow* pin = showPin();
        QVERIFY(pin);
        const QString first = QStringLiteral("识别 fish & chips");
        const QString second = QStringLiteral("second line");
        pin->setTextBoxesForTest({{second, QRect(20, 60, 110, 20)}, {first, QRect(20, 20, 170, 20)}});
        const QPoint global = pin->mapToGlobal(QPoint(100, 100));

        // Right-click without selected text: the pin's own menu.
        QMenu* shown = nullptr;
        onNextMenu([&shown](QMenu* m) {
            shown = m;
            m->close();
        });
        QContextMenuEvent plain(QContextMenuEvent::Mouse, QPoint(100, 100), global);
        QApplication::sendEvent(pin, &plain);
        QCOMPARE(shown, pin->contextMenu());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        test::deliverPosted();  // what the closed menu queued

        drag(pin, QPoint(20, 30), QPoint(195, 30));
        QCOMPARE(QApplication::clipboard()->text(), first);

        // Web search: the address matches Python's quoting.
        QString objectName;
        onNextMenu([&objectName](QMenu* m) {
            objectName = m->objectName();
            chooseEntry(m, tr("网页搜索"));
        });
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(100, 30), global);
        QApplication::sendEvent(pin, &ev);
        QCOMPARE(objectName, QStringLiteral("PinTextMenu"));
        QCOMPARE(m_urls.urls.size(), 1);
        const QString address = QString::fromUtf8(m_urls.urls.first().toEncoded());
        QCOMPARE(address, QStringLiteral("https://www.bing.com/search?q=") + pythonQuote(first));
        QCOMPARE(m_urls.urls.first().path(), QStringLiteral("/search"));

        // Select all, then copy from the menu that opens again: both lines,
        // top to bottom.
        QApplication::clipboard()->clear();
        onNextMenu([](QMenu* m) {
            chooseEntry(m, tr("全选"));
            onNextMenu([](QMenu* again) { chooseEntry(again, tr("复制")); });
        });
        QApplication::sendEvent(pin, &ev);
        QCOMPARE(QApplication::clipboard()->text(), first + QLatin1Char('\n') + second);
        QVERIFY(toastShows(QStringLiteral("Tessary · 已复制 %1 字").arg(first.size() + 1 + second.size())));

        // Ctrl+C with text selected copies that text, as the drag did, not
        // the picture; with nothing selected it copies the picture.
        drag(pin, QPoint(20, 70), QPoint(135, 70));
        QApplication::clipboard()->setText(QStringLiteral("something else"));
        QTest::keyClick(pin, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), second);
        QVERIFY(QApplication::clipboard()->image().isNull());
        QTest::keyClick(pin, Qt::Key_Escape);
        QVERIFY(pin->textSelection().isNull());
        QTest::keyClick(pin, Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY(!QApplication::clipboard()->image().isNull());

        // Zoom drops the selection (it is in widget pixels).
        drag(pin, QPoint(20, 30), QPoint(195, 30));
        pin->setZoom(2.0);
        QVERIFY(pin->textSelection().isNull());
    }

    void translate()
    {
        ConfigManager::instance().setPinAutoOcr(false);
        PinWindow* pin = showPin();
        QVERIFY(pin);
        pin->setTextBoxesForTest({{QStringLiteral("good morning"), QRect(20, 20, 120, 20)}});
        drag(pin, QPoint(20, 30), QPoint(150, 30));
        const QPoint global = pin->mapToGlobal(QPoint(50, 30));
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(50, 30), global);

        // Without a key nothing is sent.
        test::useKeylessProfile();
        onNextMenu([](QMenu* m) { chooseEntry(m, tr("翻译")); });
        QApplication::sendEvent(pin, &ev);
        QVERIFY(toastShows(QStringLiteral("Tessary · 需要 AI Key"), QStringLiteral("翻译需要 AI API Key，请在设置中填入")));

        // The answer is outside text: shown literally, and copied.
        test::useLocalAiProfile(m_server.base());
        const QString answer = QStringLiteral("<b>早上好</b> & 你好");
        m_server.script(test::streamAnswer({answer}));
        onNextMenu([](QMenu* m) { chooseEntry(m, tr("翻译")); });
        QApplication::sendEvent(pin, &ev);
        QVERIFY(toastShows(QStringLiteral("Tessary · 翻译"), QStringLiteral("翻译中…")));
        QTRY_VERIFY_WITH_TIMEOUT(resultDialog(pin), waitMs());
        QDialog* dlg = resultDialog(pin);
        QCOMPARE(dlg->findChild<QTextEdit*>()->toPlainText(), answer);
        auto* title = dlg->findChild<QLabel*>(QStringLiteral("ResultTitleText"));
        QCOMPARE(title->text(), QStringLiteral("翻译结果 · 已复制"));
        QCOMPARE(QApplication::clipboard()->text(), answer);
        QVERIFY(m_server.log().first().toObject().value("body").toString().contains("good morning"));
        // The persistent toast fades out.
        QTRY_VERIFY_WITH_TIMEOUT(!toastShows(QStringLiteral("Tessary · 翻译")), 5000);

        // The dialog's title bar moves it; its close button closes it.
        const QPoint at = dlg->pos();
        QWidget* bar = dlg->findChild<QWidget*>(QStringLiteral("ResultTitleBar"));
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 10));
        QTest::mouseMove(bar, QPoint(140, 30));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(140, 30));
        QTRY_COMPARE_WITH_TIMEOUT(dlg->pos(), at + QPoint(40, 20), test::windowWaitMs());
        QPointer<QDialog> guard(dlg);
        dlg->findChild<QToolButton*>(QStringLiteral("ResClose"))->click();
        QTRY_VERIFY(guard.isNull());
    }

    void wholeImage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("text") << "ok" << true;
        QTest::newRow("no text") << "notext" << false;
        QTest::newRow("engine fails") << "failmsg" << false;
    }
    void wholeImage()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dialog);
        withEngine(qPrintable(mode));
        ConfigManager::instance().setPinAutoOcr(false);
        PinWindow* pin = showPin();
        QVERIFY(pin);
        QAction* entry = pin->contextMenu()->findChild<QAction*>(QStringLiteral("ocrLocal"));
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        QVERIFY(toastShows(QStringLiteral("Tessary · 本地识别"), QStringLiteral("正在 OCR…")));
        if (dialog) {
            QTRY_VERIFY_WITH_TIMEOUT(resultDialog(pin), waitMs());
            const QString text = QApplication::clipboard()->text();
            QVERIFY(text.contains(QLatin1String("read:")));
            QCOMPARE(resultDialog(pin)->findChild<QTextEdit*>()->toPlainText(), text);
            QCOMPARE(resultDialog(pin)->findChild<QLabel*>(QStringLiteral("ResultTitleText"))->text(),
                     QStringLiteral("本地识别 · %1 字符 · 全部已复制").arg(text.size()));
            // It does not make a text layer.
            QVERIFY(!pin->isTextLayerVisible());
        } else if (mode == QLatin1String("notext")) {
            QTRY_VERIFY_WITH_TIMEOUT(toastShows(QStringLiteral("Tessary · 本地识别"), QStringLiteral("未识别到文字")),
                                     waitMs());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(toastShows(QStringLiteral("Tessary · 识别失败")), waitMs());
        }
        // The answer's toast and its dialog come from the same call.
        QCOMPARE(bool(resultDialog(pin)), dialog);
    }

    void aiRecognitionNeedsKey()
    {
        test::useKeylessProfile();
        ConfigManager::instance().setPinAutoOcr(false);
        PinWindow* pin = showPin();
        QVERIFY(pin);
        pin->contextMenu()->findChild<QAction*>(QStringLiteral("ocrAi"))->trigger();
        QVERIFY(toastShows(QStringLiteral("Tessary · 需要 AI Key"), QStringLiteral("AI 识别需要 AI API Key，请在设置中填入")));
        QVERIFY(m_server.log().isEmpty());

        // With a service: the answer is copied and shown.
        test::useLocalAiProfile(m_server.base());
        m_server.script(test::streamAnswer({QStringLiteral("Hello from AI")}));
        pin->contextMenu()->findChild<QAction*>(QStringLiteral("ocrAi"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(resultDialog(pin), waitMs());
        QCOMPARE(m_server.log().size(), 1);  // and the keyless try, before it, asked nothing
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Hello from AI"));
        QCOMPARE(resultDialog(pin)->findChild<QLabel*>(QStringLiteral("ResultTitleText"))->text(),
                 QStringLiteral("AI 识别 · 13 字符 · 全部已复制"));
    }
};

TESSARY_TEST_MAIN(TestPinText)
#include "tst_pintext.moc"
