#pragma once

// Waits on the AI transport's own state rather than the clock.

#include "ai/aiapiservice.h"
#include "tests/ai/aiserverfixture.h"
#include "tests/support/eventorder.h"
#include "tests/support/logcatcher.h"

namespace tessary::test {

// Every request the transport accepted has ended, so every callback it was
// to make has been made (none comes after a request's end), and what those
// callbacks queued has been delivered. False when that took too long.
inline bool transportSettled(int ms = 30000)
{
    if (!QTest::qWaitFor([] { return AiApiService::instance().activeCount() == 0; }, scaledMs(ms)))
        return false;
    return deliverPosted();
}

// Back-offs the transport has logged so far (the log catcher must be
// installed: keepCatching()).
inline int backOffsLogged()
{
    return int(g_messages.filter(QStringLiteral("可重试错误,指数退避")).size());
}

// Waits until the transport has logged a back-off more than `before`: the
// attempt failed and its retry is scheduled.
inline bool waitForBackOff(int before, int ms = 30000)
{
    return QTest::qWaitFor([before] { return backOffsLogged() > before; }, scaledMs(ms));
}

// Sends a request of the test's own with `text` through the active profile,
// which the server is to answer 503 once without a body: it goes out again
// after the transport's first back-off, so once it has ended a back-off of
// that length begun before it has run out as well and its retry, had there
// been one, has been sent. False when that took too long.
inline bool oneBackOffLater(const QString& text)
{
    AiRequest request;
    request.provider = AiRequest::Anthropic;
    request.messages.append(AiMessage{AiMessage::User, text, {}});
    if (!AiApiService::instance().sendStreaming(request, {}, {}))
        return false;
    return transportSettled();
}

// The one request in the server's log was ended while its retry waited out
// the first back-off: a request of the test's own through the same back-off,
// sent after it, ends after that retry would have gone out, and the log
// then holds that request's two attempts and nothing else.
inline void expectNoRetryAfterOneBackOff(AiServerFixture& server)
{
    QCOMPARE(server.log().size(), 1);
    server.reset();
    const QJsonObject scripted =
        server.command(QJsonObject{{"cmd", "scenario"}, {"name", "retry503"}, {"text", "marker"}});
    QVERIFY(scripted.value("ok").toBool());
    QVERIFY(oneBackOffLater(QStringLiteral("after the stop")));
    const QJsonArray log = server.log();
    QCOMPARE(log.size(), 2);
    for (const QJsonValue& entry : log)
        QVERIFY(entry.toObject().value("body").toString().contains(QStringLiteral("after the stop")));
}

}  // namespace tessary::test
