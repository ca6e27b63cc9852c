// The quick-ask bubble against the local AI server (tests/support/aiserver.py)
// with a local-preset profile: the window and its presets, a preset run that
// streams after its header, a second run replacing the first, Stop keeping the
// text and adding one red line (also while the transport waits to retry, when
// nothing is sent again), Escape ending the request and the bubble, an error
// text shown literally, a missing key, and dragging by the free surface only.
#include "ai/aiapiservice.h"
#include "ai/ui/aichatbubble.h"
#include "core/configmanager.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ai/transportwait.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/controlid.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using namespace tessary;
using tessary::test::AiServerFixture;

namespace {

QPixmap picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(30, 90, 160));
    QPainter p(&image);
    p.fillRect(4, 4, 10, 10, Qt::white);
    p.end();
    return QPixmap::fromImage(image);
}

QPushButton* buttonNamed(QWidget* w, const QString& id)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (ui::controlId(b) == id)
            return b;
    return nullptr;
}

int count(const QString& text, const QString& needle)
{
    return int(text.count(needle));
}

// The texts of the toasts on screen.
}  // namespace

class TestAiChatBubble : public QObject {
    Q_OBJECT
    AiServerFixture m_server;

    void scenario(const QJsonObject& params)
    {
        QJsonObject cmd = params;
        cmd.insert("cmd", "scenario");
        const QJsonObject reply = m_server.command(cmd);
        QVERIFY2(reply.value("ok").toBool(), qPrintable(QJsonDocument(reply).toJson()));
    }

    QJsonArray waitForRequests(int n)
    {
        QJsonArray log;
        (void)QTest::qWaitFor([&] { return (log = m_server.log()).size() >= n; }, test::scaledMs(10000));
        return log;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ConfigManager::instance().load();
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        // A local service needs no key, so no keyring is involved.
        test::useLocalAiProfile(m_server.base(), std::nullopt, QStringLiteral("anthropic"));
        QVERIFY(AiApiService::instance().hasApiKey());
    }

    void init()
    {
        test::keepCatching();
        m_server.reset();
        test::useLocalAiProfile(m_server.base(), std::nullopt, QStringLiteral("anthropic"));
    }

    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<AiChatBubble*>(w))
                delete w;
        QTRY_COMPARE(AiApiService::instance().activeCount(), 0);
    }

    void windowAndPrompts()
    {
        QSignalSpy started(&AiApiService::instance(), &AiApiService::requestStarted);
        auto* bubble = new AiChatBubble(picture());
        QCOMPARE(bubble->objectName(), QStringLiteral("AiChatBubble"));
        QCOMPARE(bubble->size(), QSize(300, 420));
        QCOMPARE(bubble->minimumSize(), bubble->maximumSize());
        const Qt::WindowFlags flags = bubble->windowFlags();
        QVERIFY(flags & Qt::FramelessWindowHint);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(bubble->testAttribute(Qt::WA_DeleteOnClose));
        bubble->showNextTo(QPoint(200, 120));
        QVERIFY(test::waitExposed(bubble));
        QTRY_COMPARE_WITH_TIMEOUT(bubble->pos(), QPoint(200, 120), test::windowWaitMs());
        // The window manager keeps it above other windows (as openbox reports it).
        const auto wmState = [bubble] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(bubble->winId()),
                                                  QStringLiteral("_NET_WM_STATE")});
            xprop.waitForFinished(5000);
            return QString::fromUtf8(xprop.readAllStandardOutput());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(wmState().contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(wmState()),
                                  test::windowWaitMs());
        auto* output = bubble->findChild<QTextEdit*>();
        QCOMPARE(output->placeholderText(), QStringLiteral("点击下方按钮开始 · Esc 关闭"));
        QVERIFY(output->isReadOnly());
        for (const char* key : {"explain", "translate", "summarize", "ocr"})
            QVERIFY(buttonNamed(bubble, QStringLiteral("ai-bubble-") + QLatin1String(key))->isEnabled());
        QVERIFY(!buttonNamed(bubble, QStringLiteral("ai-bubble-stop"))->isEnabled());
        QCOMPARE(bubble->findChild<QPushButton*>(QStringLiteral("StopBtn"))->text(), QStringLiteral("停止生成"));
        QCOMPARE(bubble->promptFor(QStringLiteral("summarize")),
                 QStringLiteral("用 3-5 句话总结这张图的核心信息。要点先行,不要废话。"));
        QCOMPARE(bubble->promptFor(QStringLiteral("OCR")), QStringLiteral("请描述这张图。"));  // keys are exact
        QCOMPARE(bubble->promptFor(QString()), QStringLiteral("请描述这张图。"));
        // Nothing is sent before a click (a request starts as it is sent).
        QVERIFY(test::deliverPosted());
        QCOMPARE(started.count(), 0);
        QCOMPARE(m_server.log().size(), 0);
    }

    // The header is the key in grey brackets (its two line feeds are rich
    // text, so they read as one space); the answer continues after it.
    // The request carries the preset's prompt and the image, and no tools.
    void presetStreams()
    {
        scenario({{"name", "text"}, {"text", "第一段 answer"}, {"delta", 3}});
        auto* bubble = new AiChatBubble(picture());
        bubble->showNextTo(QPoint(100, 100));
        buttonNamed(bubble, QStringLiteral("ai-bubble-translate"))->click();
        QVERIFY(!buttonNamed(bubble, QStringLiteral("ai-bubble-explain"))->isEnabled());
        QTRY_VERIFY(!bubble->isBusyForTesting());
        QCOMPARE(bubble->outputTextForTesting(), QStringLiteral("[translate] 第一段 answer"));
        QVERIFY(bubble->outputHtmlForTesting().contains(QStringLiteral("font-style:italic")));
        QVERIFY(buttonNamed(bubble, QStringLiteral("ai-bubble-explain"))->isEnabled());
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 1);
        const QJsonObject body =
            QJsonDocument::fromJson(log.at(0).toObject().value("body").toString().toUtf8()).object();
        const QString content = QString::fromUtf8(QJsonDocument(body.value("messages").toArray()).toJson());
        QVERIFY(content.contains(bubble->promptFor(QStringLiteral("translate"))));
        QVERIFY(content.contains(QStringLiteral("\"image\"")));
        QVERIFY(!body.contains(QStringLiteral("tools")));

        // A second preset clears the view and starts over.
        scenario({{"name", "text"}, {"text", "again"}});
        bubble->launchPreset(QStringLiteral("ocr"));
        QTRY_VERIFY(!bubble->isBusyForTesting());
        QCOMPARE(bubble->outputTextForTesting(), QStringLiteral("[ocr] again"));
    }

    // Stop during streaming keeps what arrived, adds one red line, frees the
    // presets, and the server sees the connection close.
    void stopKeepsText()
    {
        scenario({{"name", "text"}, {"text", "kept text and more"}, {"delta", 10}, {"hold_at_delta", 2}});
        auto* bubble = new AiChatBubble(picture());
        bubble->showNextTo(QPoint(100, 100));
        bubble->launchPreset(QStringLiteral("explain"));
        QTRY_VERIFY(bubble->outputTextForTesting().contains(QStringLiteral("kept text ")));
        QVERIFY(bubble->isBusyForTesting());
        bubble->clickStopForTesting();
        QVERIFY(!bubble->isBusyForTesting());
        const QString text = bubble->outputTextForTesting();
        QVERIFY2(text.startsWith(QStringLiteral("[explain] kept text ")), qPrintable(text));
        QCOMPARE(count(text, QStringLiteral("[错误]")), 1);
        QVERIFY(bubble->outputHtmlForTesting().contains(QStringLiteral("#ff6b6b"), Qt::CaseInsensitive));
        QVERIFY(buttonNamed(bubble, QStringLiteral("ai-bubble-explain"))->isEnabled());
        QVERIFY(!buttonNamed(bubble, QStringLiteral("ai-bubble-stop"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), 5000);
        m_server.release();
        QVERIFY(test::transportSettled());
        QCOMPARE(count(bubble->outputTextForTesting(), QStringLiteral("[错误]")), 1);
    }

    // Stop while the transport waits to retry a 503: no second attempt.
    void stopDuringRetry()
    {
        scenario({{"name", "retry503"}, {"text", "late"}});
        auto* bubble = new AiChatBubble(picture());
        bubble->showNextTo(QPoint(100, 100));
        const int backOffs = test::backOffsLogged();
        bubble->launchPreset(QStringLiteral("summarize"));
        QCOMPARE(waitForRequests(1).size(), 1);
        QVERIFY(test::waitForBackOff(backOffs));  // the 503 is in; the back-off runs
        QVERIFY(bubble->isBusyForTesting());
        bubble->clickStopForTesting();
        QVERIFY(!bubble->isBusyForTesting());
        QCOMPARE(count(bubble->outputTextForTesting(), QStringLiteral("[错误]")), 1);
        QCOMPARE(AiApiService::instance().activeCount(), 0);
        test::expectNoRetryAfterOneBackOff(m_server);
        QVERIFY(!bubble->outputTextForTesting().contains(QStringLiteral("late")));
    }

    // Escape during streaming (and closing during a retry's wait) ends the
    // request together with the bubble.
    void escapeAndCloseEndTheRequest()
    {
        scenario({{"name", "text"}, {"text", "held answer"}, {"hold_at_delta", 2}});
        QPointer<AiChatBubble> bubble = new AiChatBubble(picture());
        bubble->showNextTo(QPoint(100, 100));
        QVERIFY(test::waitExposed(bubble));
        bubble->launchPreset(QStringLiteral("explain"));
        QTRY_VERIFY(bubble->outputTextForTesting().contains(QStringLiteral("held")));
        QTest::keyClick(bubble.data(), Qt::Key_Escape);
        QTRY_VERIFY(!bubble);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().at(0).toObject().value("closed").toBool(), 5000);
        m_server.release();

        m_server.reset();
        scenario({{"name", "retry503"}, {"text", "late"}});
        QPointer<AiChatBubble> second = new AiChatBubble(picture());
        second->showNextTo(QPoint(100, 100));
        const int backOffs = test::backOffsLogged();
        second->launchPreset(QStringLiteral("ocr"));
        QCOMPARE(waitForRequests(1).size(), 1);
        QVERIFY(test::waitForBackOff(backOffs));
        second->close();
        QTRY_VERIFY(!second);
        QCOMPARE(AiApiService::instance().activeCount(), 0);
        test::expectNoRetryAfterOneBackOff(m_server);
    }

    // The service's failure text arrives escaped: markup shows as text.
    void errorShownLiterally()
    {
        scenario({{"name", "error_mid"}, {"text", "partial "}, {"message", "<b>overloaded</b> & busy"}});
        auto* bubble = new AiChatBubble(picture());
        bubble->showNextTo(QPoint(100, 100));
        bubble->launchPreset(QStringLiteral("explain"));
        QTRY_VERIFY(!bubble->isBusyForTesting());
        const QString text = bubble->outputTextForTesting();
        QVERIFY2(text.contains(QStringLiteral("[错误] ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("<b>overloaded</b> & busy")), qPrintable(text));
        QCOMPARE(count(text, QStringLiteral("[错误]")), 1);
    }

    // Without a usable key: the header only, a toast, buttons still enabled.
    void missingKey()
    {
        test::useKeylessProfile();
        QVERIFY(!AiApiService::instance().hasApiKey());
        auto* bubble = new AiChatBubble(picture());
        bubble->showNextTo(QPoint(100, 100));
        bubble->launchPreset(QStringLiteral("explain"));
        QCOMPARE(bubble->outputTextForTesting(), QStringLiteral("[explain] "));
        QVERIFY(!bubble->isBusyForTesting());
        QVERIFY(buttonNamed(bubble, QStringLiteral("ai-bubble-explain"))->isEnabled());
        QVERIFY(!buttonNamed(bubble, QStringLiteral("ai-bubble-stop"))->isEnabled());
        QTRY_VERIFY(test::toastTexts().contains(QStringLiteral("请先在设置中填入 API Key")));
        QVERIFY(test::deliverPosted());
        QCOMPARE(AiApiService::instance().activeCount(), 0);
        QCOMPARE(m_server.log().size(), 0);
    }

    // A press on the bubble's free surface (the title label passes it on)
    // drags; one on a button or in the output view does not.
    void dragging()
    {
        auto* bubble = new AiChatBubble(picture());
        bubble->showNextTo(QPoint(300, 200));
        QVERIFY(test::waitExposed(bubble));
        QTRY_COMPARE_WITH_TIMEOUT(bubble->pos(), QPoint(300, 200), test::windowWaitMs());
        QLabel* title = bubble->findChild<QLabel*>(QStringLiteral("TitleLabel"));
        QPushButton* explain = buttonNamed(bubble, QStringLiteral("ai-bubble-explain"));

        const auto dragFrom = [bubble](QWidget* w, const QPoint& at, const QPoint& by) {
            QTest::mousePress(w, Qt::LeftButton, {}, at);
            QMouseEvent move(QEvent::MouseMove, QPointF(at + by), w->mapToGlobal(QPointF(at + by)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &move);
            QTest::mouseRelease(w, Qt::LeftButton, {}, at + by);
            Q_UNUSED(bubble);
        };
        scenario({{"name", "text"}, {"text", "x"}});
        dragFrom(explain, QPoint(5, 5), QPoint(40, 30));
        QCOMPARE(bubble->pos(), QPoint(300, 200));
        QTRY_VERIFY(!bubble->isBusyForTesting());  // that press clicked the button instead
        dragFrom(bubble->findChild<QTextEdit*>()->viewport(), QPoint(20, 20), QPoint(40, 30));
        QCOMPARE(bubble->pos(), QPoint(300, 200));
        dragFrom(title, QPoint(10, 5), QPoint(40, 30));
        QTRY_COMPARE_WITH_TIMEOUT(bubble->pos(), QPoint(340, 230), test::windowWaitMs());
    }
};

TESSARY_TEST_MAIN(TestAiChatBubble)
#include "tst_aichatbubble.moc"
