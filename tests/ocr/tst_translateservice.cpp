// The translation service against the local AI server: the prompt, the
// cache (shared by the empty and the default target, answered before the
// call returns even without a key), refusals, an empty or cut-off answer as
// errors that are not cached, busy across retries, and abort (which ends the
// transport's request and frees its reply whatever it was doing).
#include "ocr/translateservice.h"
#include "ai/aiapiservice.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ocr/abortmoments.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testenv.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessary;

using test::kWaitMs;

namespace {

int g_n = 0;
QString freshText()
{
    return QStringLiteral("source text %1").arg(++g_n);
}

struct TranslateResults {
    QStringList events;
    TranslateService::DoneFn done()
    {
        return [this](const QString& t) { events << QStringLiteral("done:") + t; };
    }
    TranslateService::ErrorFn error()
    {
        return [this](const QString& m) { events << QStringLiteral("error:") + m; };
    }
};

}  // namespace

class TestTranslateService : public QObject {
    Q_OBJECT

    test::AiServerFixture m_server;
    TranslateService& tr() { return TranslateService::instance(); }

private Q_SLOTS:
    void initTestCase()
    {
        ConfigManager::instance().load();
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }
    void init()
    {
        m_server.reset();
        test::useLocalAiProfile(m_server.base());
    }
    void cleanup() { tr().abort(); }

    void prompt()
    {
        const QString p = TranslateService::buildPrompt("German", "keep %1 and %2 here");
        const QStringList lines = p.split('\n');
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("Translate the following text into German. Rules:"));
        QCOMPARE(lines[5], QString());
        QCOMPARE(lines[7], QStringLiteral("keep %1 and %2 here"));
        QCOMPARE(lines[8], QStringLiteral("--- END SOURCE ---"));
    }

    void emptySourceIsRefused()
    {
        QSignalSpy started(&tr(), &TranslateService::translateStarted);
        TranslateResults r;
        tr().translate(" \n\t", QString(), r.done(), r.error());
        QCOMPARE(r.events, QStringList{"error:源文本为空"});
        QCOMPARE(started.size(), 0);
    }

    // Trimmed, cached under the effective target, answered from the cache
    // before the call returns, also with no key and with another running.
    void translatesAndCaches()
    {
        const QString text = freshText();
        m_server.script(test::streamAnswer({"  Hel", "lo \n"}));
        QSignalSpy started(&tr(), &TranslateService::translateStarted);
        QSignalSpy finished(&tr(), &TranslateService::translateFinished);
        TranslateResults r;
        tr().translate(text, QString(), r.done(), r.error());
        QVERIFY(tr().isBusy());
        QCOMPARE(started.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(r.events, QStringList{"done:Hello"}, kWaitMs);
        QCOMPARE(finished.size(), 1);
        const QString body = m_server.log()[0].toObject().value("body").toString();
        QVERIFY(body.contains("into Simplified Chinese"));

        // Another translation in flight, and then no key at all.
        m_server.script(QJsonObject{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                                    {"body", test::chatStream({"held"})},
                                    {"hold_at", 10}});
        TranslateResults other;
        tr().translate(freshText(), QString(), other.done(), other.error());
        QTRY_COMPARE_WITH_TIMEOUT(int(m_server.log().size()), 2, kWaitMs);
        tr().translate(text, QStringLiteral("Simplified Chinese"), r.done(), r.error());
        QCOMPARE(r.events.size(), 2);
        QCOMPARE(r.events[1], QStringLiteral("done:Hello"));
        m_server.release();
        QTRY_COMPARE_WITH_TIMEOUT(other.events, QStringList{"done:held"}, kWaitMs);

        test::useKeylessProfile();
        tr().translate(text, QString(), r.done(), r.error());
        QCOMPARE(r.events.size(), 3);
        QCOMPARE(r.events[2], QStringLiteral("done:Hello"));
        // A trailing space is another text.
        tr().translate(text + " ", QString(), r.done(), r.error());
        QCOMPARE(r.events[3], "error:" + TranslateService::noKeyText());
    }

    // Nothing or a cut-off text is an error, and the next try asks again.
    void incompleteAnswers_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QStringList{} << "stop" << TranslateService::emptyAnswerText();
        QTest::newRow("blank") << QStringList{" \n "} << "stop" << TranslateService::emptyAnswerText();
        QTest::newRow("max tokens") << QStringList{"Half a"} << "length" << TranslateService::truncatedText();
    }
    void incompleteAnswers()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, finish);
        QFETCH(QString, error);
        const QString text = freshText();
        m_server.script(QJsonArray{test::streamAnswer(pieces, finish), test::streamAnswer({"Whole"})});
        TranslateResults r;
        tr().translate(text, QString(), r.done(), r.error());
        QTRY_COMPARE_WITH_TIMEOUT(r.events, QStringList{"error:" + error}, kWaitMs);
        // Once the transport has ended the request nothing more of it comes.
        QTRY_COMPARE_WITH_TIMEOUT(AiApiService::instance().activeCount(), 0, kWaitMs);
        QCOMPARE(r.events.size(), 1);
        QVERIFY(!tr().isBusy());
        tr().translate(text, QString(), r.done(), r.error());
        QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), 2, kWaitMs);
        QCOMPARE(r.events[1], QStringLiteral("done:Whole"));
    }

    // Busy through the retry wait; abort there ends it at once, and the
    // retry is never sent: the answer planned for it goes to the next request.
    void busyAcrossRetries()
    {
        m_server.script(QJsonArray{QJsonObject{{"status", 503}, {"no_body", true}}, test::streamAnswer({"late"})});
        QSignalSpy finished(&tr(), &TranslateService::translateFinished);
        TranslateResults r;
        test::sendAndWaitForRetry([&] { tr().translate(freshText(), QString(), r.done(), r.error()); });
        QVERIFY(tr().isBusy());
        TranslateResults second;
        tr().translate(freshText(), QString(), second.done(), second.error());
        QCOMPARE(second.events, QStringList{"error:" + TranslateService::busyText()});
        tr().abort();
        QCOMPARE(r.events, QStringList{"error:" + TranslateService::cancelledText()});
        QCOMPARE(finished.size(), 1);
        QVERIFY(!tr().isBusy());
        QCOMPARE(AiApiService::instance().activeCount(), 0);
        TranslateResults next;
        tr().translate(freshText(), QString(), next.done(), next.error());
        QTRY_COMPARE_WITH_TIMEOUT(next.events, QStringList{"done:late"}, kWaitMs);
        QCOMPARE(r.events.size(), 1);
        QCOMPARE(finished.size(), 2);
        QCOMPARE(int(m_server.log().size()), 2);
    }

    // abort with a reply in flight: the error callback before abort returns.
    void abortInFlight()
    {
        m_server.script(QJsonObject{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                                    {"body", test::chatStream({"never seen"})},
                                    {"hold_at", 10}});
        QSignalSpy finished(&tr(), &TranslateService::translateFinished);
        TranslateResults r;
        tr().translate(freshText(), QString(), r.done(), r.error());
        QTRY_COMPARE_WITH_TIMEOUT(int(m_server.log().size()), 1, kWaitMs);
        tr().abort();
        QCOMPARE(r.events.size(), 1);
        QVERIFY(r.events[0].startsWith("error:"));
        QCOMPARE(finished.size(), 1);
        tr().abort();
        QCOMPARE(r.events.size(), 1);
        m_server.release();
    }

    // abort ends the request in the transport at once, whatever it was
    // doing, and its reply is freed: before any answer, inside the stream,
    // finished with its signal still queued, and waiting to retry (whose
    // attempt is then never sent).
    void abortFreesTheRequest_data() { test::addAbortMoments(); }
    void abortFreesTheRequest()
    {
        QFETCH(QJsonArray, script);
        QFETCH(QString, moment);
        QSignalSpy finished(&tr(), &TranslateService::translateFinished);
        TranslateResults r;
        test::abortAtMoment(m_server, this, script, moment,
                            {[&] { tr().translate(freshText(), QString(), r.done(), r.error()); },
                             [&] { tr().abort(); }, [&] { return tr().isBusy(); },
                             [&] { return !r.events.isEmpty(); }});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(r.events, QStringList{"error:" + TranslateService::cancelledText()});
        QCOMPARE(finished.size(), 1);
    }
};

TESSARY_TEST_MAIN(TestTranslateService)
#include "tst_translateservice.moc"
