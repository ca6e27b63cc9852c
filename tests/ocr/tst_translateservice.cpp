// The translation service against the local AI server: the prompt, the
// cache (shared by the empty and the default target, answered before the
// call returns even without a key), refusals, an empty or cut-off answer as
// errors that are not cached, busy across retries, and abort (which ends the
// transport's request and frees its reply whatever it was doing).
#include "ocr/translateservice.h"
#include "ai/aiapiservice.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testenv.h"

#include <QNetworkReply>
#include <QPointer>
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
        QCOMPARE(r.events[3], "error:" + TranslateService::kNoKeyText);
    }

    // Nothing or a cut-off text is an error, and the next try asks again.
    void incompleteAnswers_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QStringList{} << "stop" << TranslateService::kEmptyAnswerText;
        QTest::newRow("blank") << QStringList{" \n "} << "stop" << TranslateService::kEmptyAnswerText;
        QTest::newRow("max tokens") << QStringList{"Half a"} << "length" << TranslateService::kTruncatedText;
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
        QTest::qWait(200);
        QCOMPARE(r.events.size(), 1);
        QVERIFY(!tr().isBusy());
        tr().translate(text, QString(), r.done(), r.error());
        QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), 2, kWaitMs);
        QCOMPARE(r.events[1], QStringLiteral("done:Whole"));
    }

    // Busy through the retry wait; abort there ends it at once.
    void busyAcrossRetries()
    {
        m_server.script(QJsonArray{QJsonObject{{"status", 503}, {"no_body", true}}, test::streamAnswer({"late"})});
        QSignalSpy finished(&tr(), &TranslateService::translateFinished);
        TranslateResults r;
        tr().translate(freshText(), QString(), r.done(), r.error());
        QTRY_COMPARE_WITH_TIMEOUT(int(m_server.log().size()), 1, kWaitMs);
        QTest::qWait(150);
        QVERIFY(tr().isBusy());
        TranslateResults second;
        tr().translate(freshText(), QString(), second.done(), second.error());
        QCOMPARE(second.events, QStringList{"error:" + TranslateService::kBusyText});
        tr().abort();
        QCOMPARE(r.events, QStringList{"error:" + TranslateService::kCancelledText});
        QCOMPARE(finished.size(), 1);
        QVERIFY(!tr().isBusy());
        QTest::qWait(1600);
        QCOMPARE(r.events.size(), 1);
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
    void abortFreesTheRequest_data()
    {
        QTest::addColumn<QJsonArray>("script");
        QTest::addColumn<QString>("moment");
        const QJsonObject held{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                               {"body", test::chatStream({"never seen"})},
                               {"hold_at", 10}};
        QTest::newRow("inside the stream") << QJsonArray{held} << "headers";
        // A stream closed before its end event: the answer is still open
        // when the reply finishes.
        const QString whole = test::chatStream({"cut short"});
        const QJsonObject unended{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                                  {"body", whole.left(whole.lastIndexOf(QLatin1String("data: {")))}};
        QTest::newRow("finished, signal queued") << QJsonArray{unended} << "finished";
        QTest::newRow("waiting to retry")
            << QJsonArray{QJsonObject{{"status", 503}, {"no_body", true}}, test::streamAnswer({"late"})} << "retry";
        // Last, and answered at once: the network thread may still deliver
        // the cancelled request, which must take no later case's answer and
        // hold no connection open.
        QTest::newRow("before an answer") << QJsonArray{test::streamAnswer({"never seen"})} << "sent";
    }
    void abortFreesTheRequest()
    {
        QFETCH(QJsonArray, script);
        QFETCH(QString, moment);
        AiApiService& api = AiApiService::instance();
        // What earlier cases left is gone first, so the one reply is this case's.
        QTRY_VERIFY_WITH_TIMEOUT(api.findChildren<QNetworkReply*>().isEmpty(), kWaitMs);
        m_server.script(script);
        QSignalSpy finished(&tr(), &TranslateService::translateFinished);
        TranslateResults r;
        tr().translate(freshText(), QString(), r.done(), r.error());
        const QList<QNetworkReply*> replies = api.findChildren<QNetworkReply*>();
        QCOMPARE(replies.size(), 1);
        const QPointer<QNetworkReply> reply = replies.first();
        int activeAfterAbort = -1;
        const auto abort = [&] {
            tr().abort();
            activeAfterAbort = api.activeCount();
        };
        if (moment == QLatin1String("sent")) {
            abort();
        } else if (moment == QLatin1String("headers")) {
            QTRY_VERIFY_WITH_TIMEOUT(reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(),
                                     kWaitMs);
            abort();
        } else if (moment == QLatin1String("finished")) {
            // Run from the reply's own signal, ahead of the transport's queued handling of it.
            connect(reply, &QNetworkReply::finished, this, abort);
            QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), 1, kWaitMs);
        } else {
            // The refused attempt's reply goes when the retry is planned.
            QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), kWaitMs);
            QVERIFY(tr().isBusy());
            abort();
        }
        QCOMPARE(r.events, QStringList{"error:" + TranslateService::kCancelledText});
        QCOMPARE(finished.size(), 1);
        QVERIFY(!tr().isBusy());
        QCOMPARE(activeAfterAbort, 0);
        QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(api.findChildren<QNetworkReply*>().isEmpty(), kWaitMs);
        m_server.release();
    }
};

TESSARY_TEST_MAIN(TestTranslateService)
#include "tst_translateservice.moc"
