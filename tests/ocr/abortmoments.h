#pragma once

// Aborting a streamed AI request of the OCR or the translation service at
// each moment it can be in: before any answer, inside the stream, finished
// with its signal still queued, and waiting to retry. Whatever the moment,
// abort ends the request in the transport at once and its reply is freed.

#include "ai/aiapiservice.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/ocr/aitestprofile.h"
#include "tests/ocr/ocrtestenv.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <functional>

namespace tessary::test {

// The table: columns "way" (one of `ways`, each moment is a row per way),
// "script" (what the local AI server answers) and "moment".
inline void addAbortMoments(const QStringList& ways = {QString()})
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QJsonArray>("script");
    QTest::addColumn<QString>("moment");
    const auto rows = [&ways](const char* name, const QJsonArray& script, const char* moment) {
        for (const QString& way : ways) {
            const QByteArray row = way.isEmpty() ? QByteArray(name) : way.toUtf8() + ", " + name;
            QTest::newRow(row.constData()) << way << script << QString::fromLatin1(moment);
        }
    };
    const QJsonObject held{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                           {"body", chatStream({"never seen"})},
                           {"hold_at", 10}};
    rows("inside the stream", QJsonArray{held}, "headers");
    // A stream closed before its end event: the answer is still open when
    // the reply finishes.
    const QString whole = chatStream({"cut short"});
    const QJsonObject unended{{"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
                              {"body", whole.left(whole.lastIndexOf(QLatin1String("data: {")))}};
    rows("finished, signal queued", QJsonArray{unended}, "finished");
    rows("waiting to retry", QJsonArray{QJsonObject{{"status", 503}, {"no_body", true}}, streamAnswer({"late"})},
         "retry");
    // Last, and answered at once: the network thread may still deliver the
    // cancelled request, which must take no later case's answer and hold no
    // connection open.
    rows("before an answer", QJsonArray{streamAnswer({"never seen"})}, "sent");
}

// Calls start, which sends one request, and gives its reply. What earlier
// tests left is waited out first, so the one reply is this request's.
inline void sendOne(const std::function<void()>& start, QPointer<QNetworkReply>* reply)
{
    AiApiService& api = AiApiService::instance();
    QTRY_VERIFY_WITH_TIMEOUT(api.findChildren<QNetworkReply*>().isEmpty(), kWaitMs);
    start();
    const QList<QNetworkReply*> replies = api.findChildren<QNetworkReply*>();
    QCOMPARE(replies.size(), 1);
    *reply = replies.first();
}

// Sends one request that the server refuses with a retryable status, and
// waits until its retry is planned: the refused attempt's reply goes then.
inline void sendAndWaitForRetry(const std::function<void()>& start)
{
    QPointer<QNetworkReply> reply;
    sendOne(start, &reply);
    if (!QTest::currentTestFailed())
        QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), kWaitMs);
}

// What a case needs of the service under test.
struct AbortProbe {
    std::function<void()> start;  // sends one request
    std::function<void()> abort;
    std::function<bool()> busy;
    std::function<bool()> reported;  // the request's callback has run
};

// Runs one case of the table: starts the request, aborts it at `moment`, and
// checks the transport holds nothing of it afterwards. The caller checks its
// own callbacks after (on a failure here the test has failed already).
inline void abortAtMoment(AiServerFixture& server, QObject* context, const QJsonArray& script,
                          const QString& moment, const AbortProbe& probe)
{
    AiApiService& api = AiApiService::instance();
    QPointer<QNetworkReply> reply;
    sendOne(
        [&] {
            server.script(script);
            probe.start();
        },
        &reply);
    if (QTest::currentTestFailed())
        return;
    int activeAfterAbort = -1;
    const auto abort = [&] {
        probe.abort();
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
        QObject::connect(reply, &QNetworkReply::finished, context, abort);
        QTRY_VERIFY_WITH_TIMEOUT(probe.reported(), kWaitMs);
    } else {
        // The refused attempt's reply goes when the retry is planned.
        QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), kWaitMs);
        QVERIFY(probe.busy());
        abort();
    }
    QVERIFY(!probe.busy());
    // Nothing of the request is left to send a retry or bring a late answer.
    QCOMPARE(activeAfterAbort, 0);
    QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(api.findChildren<QNetworkReply*>().isEmpty(), kWaitMs);
    server.release();
}

}  // namespace tessary::test
