/*
 * Turns a profile and key into a model-list check through the verifier or a streamed chat with one
 * question. A chat that fails hands over to the model-list check, and both results reach the
 * caller in one outcome. The callbacks share that outcome on the heap because they run after the
 * call has returned, and a generation number tells them whether their run is still the current
 * one.
 */
#include "ai/ui/connectiontester.h"

#include "ai/aiapiservice.h"
#include "ai/airequest.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace tessary::aiaccess {

// With units 3, "ab" plus an emoji is 4 units long; the cut would fall after the emoji's high
// surrogate, so it moves back and "ab" is returned.
QString clipReply(const QString& text, int units)
{
    QString out = text.trimmed();
    if (out.size() <= units)
        return out;
    int cut = units;
    if (cut > 0 && out.at(cut - 1).isHighSurrogate())
        --cut;
    return out.left(cut);
}

ConnectionTester::ConnectionTester(QObject* parent)
    : QObject(parent), m_verifier(new aiprofile::Verifier(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ConnectionTester::onTimeLimit);
}

ConnectionTester::~ConnectionTester()
{
    cancel();
    m_reply.clear();
}

aiprofile::ServiceConfig ConnectionTester::toServiceConfig(const AiProfile& profile, const QString& key)
{
    aiprofile::ServiceConfig config;
    config.protocol = aiProtocolOf(profile);
    config.baseUrl = profile.endpoint;
    // An empty preset leaves the config's own default key in place.
    if (!profile.preset.isEmpty())
        config.presetKey = profile.preset;
    config.apiKey = key;
    config.model = effectiveModelFor(profile.preset, profile.model);
    return config;
}

void ConnectionTester::fetch(const AiProfile& profile, const QString& key, FetchCallback done)
{
    m_verifier->verify(toServiceConfig(profile, key), this, std::move(done));
}

void ConnectionTester::test(const AiProfile& profile, const QString& key, TestCallback done)
{
    const int generation = ++m_generation;
    auto outcome = std::make_shared<TestOutcome>();
    outcome->model = effectiveModelFor(profile.preset, profile.model);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The first final chunk or error sets this; whatever comes later for the same run is dropped.
    auto decided = std::make_shared<bool>(false);
    QPointer<ConnectionTester> self(this);

    AiRequest request;
    AiMessage question;
    question.role = AiMessage::User;
    question.text = tr("回一句话证明你在听。");
    request.messages = {question};
    request.model = outcome->model;
    if (profile.provider == QLatin1String("anthropic"))
        request.provider = AiRequest::Anthropic;
    else if (profile.provider == QLatin1String("custom"))
        request.provider = AiRequest::Custom;
    else
        request.provider = AiRequest::OpenAI;
    request.endpoint = aiEffectiveBaseUrl(profile);
    request.apiKey = key;
    request.maxTokens = 256;
    // The key as given (even none, sent without a key header), and no retry:
    // the one attempt is the one the time limit and cancel can reach.
    request.noRetry = true;
    request.useRequestKey = true;
    request.allowEmptyKey = true;

    auto followUp = [self, generation, outcome, profile, key, done] {
        if (!self)
            return;
        self->fetch(profile, key, [self, generation, outcome, done](const aiprofile::VerifyResult& r) {
            if (!self || self->m_generation != generation)
                return;
            outcome->verify = r;
            done(*outcome);
        });
    };

    auto onChunk = [self, generation, outcome, clock, decided, done](const AiChunk& chunk) {
        if (!self || self->m_generation != generation || *decided)
            return;
        outcome->reply += chunk.text;
        if (!chunk.done)
            return;
        *decided = true;
        self->m_timer->stop();
        outcome->ok = true;
        // Time until the final chunk, not until the first.
        outcome->latencyMs = quint32(clock->elapsed());
        outcome->reply = clipReply(outcome->reply, kReplyUnits);
        done(*outcome);
    };
    auto onError = [self, generation, outcome, decided, followUp](const QString& text) {
        if (!self || self->m_generation != generation || *decided)
            return;
        *decided = true;
        self->m_timer->stop();
        outcome->error = text;
        followUp();
    };

    m_reply = AiApiService::instance().sendStreaming(request, onChunk, onError);
    // Without a reply, an error may already have been reported from inside the call; decided then
    // keeps the follow-up from running twice.
    if (m_reply) {
        m_timer->start(m_timeLimitMs);
    } else if (!*decided) {
        *decided = true;
        outcome->error = tr("请求没有发出");
        followUp();
    }
}

void ConnectionTester::cancel()
{
    // Raised before the abort, so an error the abort sets off belongs to an old generation and
    // does not reach the caller.
    ++m_generation;
    m_verifier->cancelAll();
    m_timer->stop();
    if (m_reply)
        m_reply->abort();
}

// Unlike cancel(), this leaves the generation alone: an error reported for the abort still counts
// as the test's failure and leads to the model-list check.
void ConnectionTester::onTimeLimit()
{
    if (m_reply)
        m_reply->abort();
}

}  // namespace tessary::aiaccess
