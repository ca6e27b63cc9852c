// The OCR service: the engine choice, the result cache, the fallback from
// the local engine to AI (never for a request the caller cancelled), the AI
// paths against the local AI server (busy across retries, a cut-off answer,
// an empty one, the output budget asked for), and the answer readers.
#include "ai/aiapiservice.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrservice.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ocr/abortmoments.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testenv.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessary;

using test::kWaitMs;
using test::OcrAppDir;

namespace {

int g_seed = 100;

// A picture no earlier test has recognised (the cache is process-wide).
QPixmap freshPicture()
{
    return test::somePicture(++g_seed, QSize(90 + g_seed % 50, 40 + g_seed % 30));
}

struct OcrResults {
    QStringList events;
    OcrService::DoneFn done()
    {
        return [this](const QString& t) { events << QStringLiteral("done:") + t; };
    }
    OcrService::ErrorFn error()
    {
        return [this](const QString& m) { events << QStringLiteral("error:") + m; };
    }
};

}  // namespace

class TestOcrService : public QObject {
    Q_OBJECT

    test::AiServerFixture m_server;
    std::unique_ptr<OcrAppDir> m_app;

    OcrService& ocr() { return OcrService::instance(); }

    void withEngine(const char* mode = "ok")
    {
        m_app->place("ocr/RapidOCR-json");
        OcrAppDir::setMode(mode);
        LocalOcrEngine::instance().refresh();
    }
    int aiRequests() { return int(m_server.log().size()); }

private Q_SLOTS:
    void initTestCase()
    {
        ConfigManager::instance().load();
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        AiApiService::instance().setStallTimeoutMsForTesting(10000);
    }
    void init()
    {
        LocalOcrEngine::instance().shutdown();
        m_app = std::make_unique<OcrAppDir>();
        LocalOcrEngine::instance().refresh();
        m_server.reset();
        test::useLocalAiProfile(m_server.base());
        ConfigManager::instance().setOcrEngine(QStringLiteral("auto"));
    }
    void cleanup()
    {
        ocr().abort();
        LocalOcrEngine::instance().shutdown();
        m_app.reset();
    }

    void noTextAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("noText");
        QTest::newRow("sentinel") << "[[NO_TEXT]]" << true;
        QTest::newRow("sentinel padded") << "  [[NO_TEXT]]\n" << true;
        QTest::newRow("white space") << " \n\t " << true;
        QTest::newRow("sentence") << "The image does not contain any text." << true;
        QTest::newRow("capitals in 150") << QString("DOES NOT CONTAIN ") + QString(133, 'x') << true;
        QTest::newRow("phrase in 201") << QString("no text ") + QString(193, 'y') << false;
        QTest::newRow("chinese") << "图片中没有文字" << true;
        QTest::newRow("real text") << "Hello world" << false;
        QTest::newRow("sentinel lower case") << "[[no_text]]" << false;
    }
    void noTextAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, noText);
        QCOMPARE(OcrService::looksLikeNoTextResponse(answer), noText);
    }

    void boxAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("expected");  // "text@x,y,w,h"
        QTest::newRow("fenced")
            << "```json\n[{\"text\":\"A\",\"box\":[0.25,0.5,0.5,0.125]}]\n```" << QSize(200, 80)
            << QStringList{"A@50,40,100,10"};
        QTest::newRow("sentences around")
            << "Here: [{\"text\":\"B\",\"box\":[0,0,1,1]}] done." << QSize(10, 10) << QStringList{"B@0,0,10,10"};
        QTest::newRow("skipped elements")
            << "[{\"text\":\"\",\"box\":[0,0,1,1]},{\"text\":\"C\",\"box\":[0,0,1]},{\"text\":\"D\",\"box\":[0,0,0.001,1]},"
               "7,{\"text\":\"E\",\"box\":[1.2,0,0.5,0.5]}]"
            << QSize(100, 100) << QStringList{"E@120,0,50,50"};
        // A model's numbers past what a rectangle holds are dropped, not cast.
        QTest::newRow("huge numbers")
            << "[{\"text\":\"H\",\"box\":[1e300,0,0.5,0.5]},{\"text\":\"I\",\"box\":[0,0,1e300,1]},"
               "{\"text\":\"N\",\"box\":[0,-1e30,0.5,0.5]},{\"text\":\"J\",\"box\":[0.1,0.2,0.3,0.4]}]"
            << QSize(100, 100) << QStringList{"J@10,20,30,40"};
        QTest::newRow("not an array") << "{\"text\":\"A\"}" << QSize(10, 10) << QStringList{};
        QTest::newRow("garbage") << "no boxes here" << QSize(10, 10) << QStringList{};
    }
    void boxAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QSize, size);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const OcrService::TextBox& b : OcrService::parseBoxes(answer, size))
            got << QStringLiteral("%1@%2,%3,%4,%5").arg(b.text).arg(b.rect.x()).arg(b.rect.y()).arg(b.rect.width()).arg(b.rect.height());
        QCOMPARE(got, expected);
    }

    // The second recognition of an image is answered from the cache before
    // the call returns, whatever engine it asks for.
    void cacheAnswersRepeats()
    {
        withEngine();
        QSignalSpy started(&ocr(), &OcrService::recognitionStarted);
        QSignalSpy finished(&ocr(), &OcrService::recognitionFinished);
        const QPixmap pic = freshPicture();
        OcrResults r;
        QVERIFY(ocr().recognize(pic, r.done(), r.error()) > 0);
        QCOMPARE(started.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), 1, kWaitMs);
        QVERIFY(r.events[0].startsWith("done:read:"));
        QCOMPARE(finished.size(), 1);

        ocr().recognize(pic, r.done(), r.error(), OcrService::Engine::Ai);
        QCOMPARE(r.events.size(), 2);
        QCOMPARE(r.events[1], r.events[0]);
        QCOMPARE(started.size(), 2);
        QCOMPARE(finished.size(), 2);
        QCOMPARE(m_app->log("req ").size(), 1);
        QCOMPARE(aiRequests(), 0);

        // Boxes never come from the cache.
        QList<OcrService::TextBox> boxes;
        ocr().recognizeWithBoxes(pic, [&](const QList<OcrService::TextBox>& b) { boxes = b; }, r.error());
        QTRY_COMPARE_WITH_TIMEOUT(m_app->log("req ").size(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 2, kWaitMs);
    }

    // A no-text answer of the engine is a success with an empty text, cached.
    void emptyTextIsCached()
    {
        withEngine("notext");
        const QPixmap pic = freshPicture();
        OcrResults r;
        ocr().recognize(pic, r.done(), r.error());
        QTRY_COMPARE_WITH_TIMEOUT(r.events, QStringList{"done:"}, kWaitMs);
        ocr().recognize(pic, r.done(), r.error());
        QCOMPARE(r.events, (QStringList{"done:", "done:"}));
        QCOMPARE(m_app->log("req ").size(), 1);
    }

    void engineChoice_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("expected");
        const QString noKey = OcrService::noKeyText();
        const QString strict = OcrService::strictLocalText();
        QTest::newRow("auto, nothing") << "auto" << 0 << false << noKey;
        QTest::newRow("local setting, key present") << "local" << 0 << true << strict;
        QTest::newRow("local asked, key present") << "ai" << 1 << true << strict;
        QTest::newRow("upper-case setting is auto") << "LOCAL" << 0 << false << noKey;
        QTest::newRow("ai asked, no key") << "local" << 2 << false << noKey;
    }
    // Without a local engine, before the call returns.
    void engineChoice()
    {
        QFETCH(QString, setting);
        QFETCH(int, engine);
        QFETCH(bool, key);
        QFETCH(QString, expected);
        ConfigManager::instance().setOcrEngine(setting);
        if (!key)
            test::useKeylessProfile();
        QSignalSpy finished(&ocr(), &OcrService::recognitionFinished);
        for (bool boxes : {false, true}) {
            QStringList errors;
            const auto onError = [&](const QString& m) { errors << m; };
            if (boxes)
                ocr().recognizeWithBoxes(freshPicture(), {}, onError, OcrService::Engine(engine));
            else
                ocr().recognize(freshPicture(), {}, onError, OcrService::Engine(engine));
            QCOMPARE(errors, QStringList{expected});
        }
        QCOMPARE(finished.size(), 2);
        QCOMPARE(ocr().isConfigured(), key);
    }

    // The local engine fails: auto goes on with AI (one start signal), and
    // the request asks for the model's whole output budget.
    void localFailureFallsBackToAi()
    {
        // Anthropic Messages: its body names the output budget.
        test::useLocalAiProfile(m_server.base(), 12345, QStringLiteral("anthropic"));
        withEngine("failmsg");
        m_server.script(QJsonObject{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                                    {"fixture", "anthropic_text.sse"}});
        QSignalSpy started(&ocr(), &OcrService::recognitionStarted);
        QSignalSpy finished(&ocr(), &OcrService::recognitionFinished);
        OcrResults r;
        ocr().recognize(freshPicture(), r.done(), r.error());
        QTRY_COMPARE_WITH_TIMEOUT(r.events, QStringList{"done:Hello, 世界!"}, kWaitMs);
        QCOMPARE(started.size(), 1);
        QCOMPARE(finished.size(), 1);
        const QJsonArray log = m_server.log();
        QCOMPARE(log.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(log[0].toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(body.value("max_tokens").toInt(), 12345);
        QVERIFY(log[0].toObject().value("body").toString().contains("image/png"));

        // Strict local: the engine's own message, no AI.
        OcrResults s;
        ocr().recognize(freshPicture(), s.done(), s.error(), OcrService::Engine::Local);
        QTRY_COMPARE_WITH_TIMEOUT(s.events, QStringList{"error:engine says no"}, kWaitMs);
        QCOMPARE(aiRequests(), 1);
    }

    // A request the caller ended gets the cancelled text and never moves on
    // to AI, by id or all at once.
    void cancelledLocalRequestsDoNotFallBack()
    {
        withEngine("hang");
        OcrResults a, b, c;
        const quint64 ida = ocr().recognize(freshPicture(), a.done(), a.error());
        ocr().recognize(freshPicture(), b.done(), b.error());
        ocr().recognizeWithBoxes(freshPicture(), {}, c.error());
        QTRY_COMPARE_WITH_TIMEOUT(m_app->log("req ").size(), 1, kWaitMs);
        ocr().abort(ida);
        QCOMPARE(a.events, QStringList{"error:本地 OCR 已取消"});
        QVERIFY(b.events.isEmpty());
        ocr().abort();
        QCOMPARE(b.events, QStringList{"error:本地 OCR 已取消"});
        QCOMPARE(c.events, QStringList{"error:本地 OCR 已取消"});
        // A fallback would have been sent by now; and nothing more of the
        // cancelled ones comes before the next request's answer.
        QCOMPARE(AiApiService::instance().activeCount(), 0);
        QVERIFY(!LocalOcrEngine::instance().isBusy());
        OcrAppDir::setMode("ok");
        OcrResults next;
        ocr().recognize(freshPicture(), next.done(), next.error());
        QTRY_COMPARE_WITH_TIMEOUT(next.events.size(), 1, kWaitMs);
        QVERIFY2(next.events[0].startsWith("done:read:"), qPrintable(next.events[0]));
        QCOMPARE(a.events.size() + b.events.size() + c.events.size(), 3);
        QCOMPARE(aiRequests(), 0);
    }

    // Local boxes come back in logical pixels.
    void localBoxesAreLogical()
    {
        withEngine();
        QPixmap pic = freshPicture();
        pic.setDevicePixelRatio(2.0);
        QList<OcrService::TextBox> boxes;
        ocr().recognizeWithBoxes(pic, [&](const QList<OcrService::TextBox>& b) { boxes = b; }, {});
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 2, kWaitMs);
        QCOMPARE(boxes[0].rect, QRect(5, 10, 20, 10));
    }

    // Busy from the first attempt to the request's end, also while the
    // transport waits to retry; abort in that wait ends it at once, and the
    // retried answer changes nothing.
    void busyAcrossRetriesAndAbortInTheWait()
    {
        m_server.script(QJsonArray{QJsonObject{{"status", 503}, {"no_body", true}}, test::streamAnswer({"late"})});
        QSignalSpy finished(&ocr(), &OcrService::recognitionFinished);
        OcrResults r;
        quint64 id = 0;
        test::sendAndWaitForRetry([&] {
            id = ocr().recognize(freshPicture(), r.done(), r.error(), OcrService::Engine::Ai);
            QVERIFY(ocr().isBusy());
        });
        QVERIFY(ocr().isBusy());
        OcrResults second;
        ocr().recognizeWithBoxes(freshPicture(), {}, second.error(), OcrService::Engine::Ai);
        QCOMPARE(second.events, QStringList{"error:" + OcrService::busyText()});
        ocr().abort(id);
        QCOMPARE(r.events, QStringList{"error:" + OcrService::cancelledText()});
        QVERIFY(!ocr().isBusy());
        QCOMPARE(finished.size(), 2);
        // The retry is never sent: the answer planned for it goes to the next request.
        QCOMPARE(AiApiService::instance().activeCount(), 0);
        OcrResults next;
        ocr().recognize(freshPicture(), next.done(), next.error(), OcrService::Engine::Ai);
        QTRY_COMPARE_WITH_TIMEOUT(next.events, QStringList{"done:late"}, kWaitMs);
        QCOMPARE(r.events.size(), 1);
        QCOMPARE(finished.size(), 3);
        QCOMPARE(aiRequests(), 2);
    }

    // A retried request still ends through its own callbacks, once.
    void retriedRequestEndsOnce()
    {
        m_server.script(QJsonArray{QJsonObject{{"status", 503}, {"no_body", true}}, test::streamAnswer({"second try"})});
        OcrResults r;
        ocr().recognize(freshPicture(), r.done(), r.error(), OcrService::Engine::Ai);
        QTRY_COMPARE_WITH_TIMEOUT(r.events, QStringList{"done:second try"}, kWaitMs);
        QVERIFY(!ocr().isBusy());
    }

    // A cut-off answer is an error and is not cached; an empty one too.
    void incompleteAnswers_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("error");
        QTest::newRow("max tokens") << QStringList{"Once upon"} << "length" << OcrService::truncatedText();
        QTest::newRow("nothing") << QStringList{} << "stop"
                                 << QStringLiteral("AI 未返回任何内容 — 可能原因:API Key 余额耗尽 / 模型不支持 Vision / 网络中断。请检查设置 · AI 选用支持 Vision 的模型(如 claude-sonnet-4)。");
    }
    void incompleteAnswers()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, finish);
        QFETCH(QString, error);
        m_server.script(QJsonArray{test::streamAnswer(pieces, finish), test::streamAnswer({"whole text"})});
        const QPixmap pic = freshPicture();
        OcrResults r;
        ocr().recognize(pic, r.done(), r.error(), OcrService::Engine::Ai);
        QTRY_COMPARE_WITH_TIMEOUT(r.events, QStringList{"error:" + error}, kWaitMs);
        // Once the transport has ended the request nothing more of it comes.
        QTRY_COMPARE_WITH_TIMEOUT(AiApiService::instance().activeCount(), 0, kWaitMs);
        QCOMPARE(r.events.size(), 1);
        ocr().recognize(pic, r.done(), r.error(), OcrService::Engine::Ai);
        QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), 2, kWaitMs);
        QCOMPARE(r.events[1], QStringLiteral("done:whole text"));
        QCOMPARE(aiRequests(), 2);
    }

    // Boxes through AI: the answer parsed against the logical size.
    void aiBoxes()
    {
        m_server.script(test::streamAnswer({"```json\n[{\"text\":\"A\",", "\"box\":[0.25,0.5,0.5,0.125]}]\n```"}));
        QPixmap pic = test::somePicture(7, QSize(400, 160));
        pic.setDevicePixelRatio(2.0);
        QList<OcrService::TextBox> boxes;
        bool called = false;
        ocr().recognizeWithBoxes(pic, [&](const QList<OcrService::TextBox>& b) { boxes = b; called = true; }, {},
                                 OcrService::Engine::Ai);
        QTRY_VERIFY_WITH_TIMEOUT(called, kWaitMs);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].rect, QRect(50, 40, 100, 10));
    }

    // abort ends the AI request in the transport at once, whatever it was
    // doing, and its reply is freed: before any answer, inside the stream,
    // finished with its signal still queued, and waiting to retry (whose
    // attempt is then never sent). All at once or by its id alike.
    void abortFreesTheRequest_data() { test::addAbortMoments({QStringLiteral("all"), QStringLiteral("by id")}); }
    void abortFreesTheRequest()
    {
        QFETCH(QString, way);
        QFETCH(QJsonArray, script);
        QFETCH(QString, moment);
        QSignalSpy finished(&ocr(), &OcrService::recognitionFinished);
        OcrResults r;
        quint64 id = 0;
        test::abortAtMoment(m_server, this, script, moment,
                            {[&] { id = ocr().recognize(freshPicture(), r.done(), r.error(), OcrService::Engine::Ai); },
                             [&] { way == QLatin1String("by id") ? ocr().abort(id) : ocr().abort(); }, [&] { return ocr().isBusy(); },
                             [&] { return !r.events.isEmpty(); }});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(r.events, QStringList{"error:" + OcrService::cancelledText()});
        QCOMPARE(finished.size(), 1);
    }
};

TESSARY_TEST_MAIN(TestOcrService)
#include "tst_ocrservice.moc"
