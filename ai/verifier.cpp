/*
 * Checks an AI service configuration by asking the service for its model list and reports either
 * the cleaned list with latency and limits, or a diagnosed error. verify turns down incomplete
 * settings before any network use, then sends one GET under two time limits; finish sorts the
 * reply and parses it. Both hand their outcome to the same deliver closure, which queues the
 * callback on the caller's context object. A generation counter links the calls: cancelAll and the
 * destructor raise it, and an outcome from an older generation is dropped.
 */
#include "ai/verifier.h"

#include "ai/asciicase.h"
#include "ai/endpointrules.h"
#include "ai/keytransport.h"
#include "ai/modellist.h"
#include "ai/presetlookup.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tessary::aiprofile {

namespace {

// Shared by both guard timers and the completion handler of one request, and freed when the last
// of them lets go. The flag tells finish that a guard ended the request.
struct CheckState {
    QElapsedTimer clock;
    bool timedOut = false;
};

// Clamps instead of casting directly, since a cast would wrap: 4294967296 ms would turn into 0.
// Negative values become 0.
quint32 cappedMs(qint64 ms)
{
    if (ms < 0)
        return 0;
    return ms > qint64(0xFFFFFFFFu) ? 0xFFFFFFFFu : quint32(ms);
}

VerifyResult failure(VerifyError error)
{
    VerifyResult r;
    r.error = std::move(error);
    return r;
}

// Used both when no HTTP answer came and when one broke off. The proxy hint depends only on the
// address asked, not on the kind of network failure.
VerifyError unreachable(const QString& requestedUrl)
{
    VerifyError e;
    e.code = VerifyError::Code::Unreachable;
    e.proxyHint = Verifier::needsProxyHint(requestedUrl);
    return e;
}

// Starts a timer owned by the reply that gives up on it when it fires.
QTimer* startGuard(QNetworkReply* reply, const std::shared_ptr<CheckState>& state, int ms)
{
    // Owned by the reply, so both guards of a request disappear with it and cannot fire on a
    // deleted reply.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; these limits are promised to the user.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, state] {
        // Must be set before abort(), because aborting emits finished and the completion handler
        // reads this flag.
        state->timedOut = true;
        reply->abort();
    });
    timer->start(ms);
    return timer;
}

}  // namespace

QJsonObject VerifyOk::toJson() const
{
    QJsonArray pairs;
    // Written as an array of [id, limits] pairs and not as an object, which keeps the order and
    // any repeated id.
    for (const auto& pair : modelLimits)
        pairs.append(QJsonArray{pair.first, pair.second.toJson()});
    QJsonObject o;
    // cappedMs can return up to 4294967295, which a signed 64-bit value holds and an int would
    // not.
    o.insert(QLatin1String("latencyMs"), qint64(latencyMs));
    o.insert(QLatin1String("models"), QJsonArray::fromStringList(models));
    o.insert(QLatin1String("dropped"), dropped);
    o.insert(QLatin1String("droppedModels"), QJsonArray::fromStringList(droppedModels));
    o.insert(QLatin1String("modelInList"), modelInList);
    o.insert(QLatin1String("limits"), limits ? limits->toJson() : QJsonValue(QJsonValue::Null));
    o.insert(QLatin1String("modelLimits"), pairs);
    return o;
}

Verifier::Verifier(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // A redirect could carry the key to another host; it is reported instead.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// The order is what keeps finish from running on a half-destroyed object: raise the generation,
// detach the replies, then delete the manager with them. Left to QObject's child cleanup, the
// manager would go only after this class's own members were gone.
Verifier::~Verifier()
{
    ++m_generation;
    for (QNetworkReply* reply : m_manager->findChildren<QNetworkReply*>())
        disconnect(reply, nullptr, this, nullptr);
    delete m_manager;
    m_manager = nullptr;
}

// A typed address wins over the preset's. Blanks count as empty at both steps, and nullopt means
// neither source gave one. Only Anthropic addresses are normalised further.
std::optional<QString> Verifier::effectiveBase(const ServiceConfig& config, const Spec& spec)
{
    QString base = config.baseUrl.trimmed();
    if (base.isEmpty() && config.presetKey)
        base = presetEndpoint(*config.presetKey, spec).value_or(QString()).trimmed();
    if (base.isEmpty())
        return std::nullopt;
    if (config.protocol == Protocol::Anthropic)
        return anthropicBaseUrl(base);
    return base;
}

// Searches the whole lower-cased address for each name, so capitals and a path after the host make
// no difference.
bool Verifier::needsProxyHint(const QString& url)
{
    static const char* const kHosts[] = {
        "api.openai.com", "api.anthropic.com", "generativelanguage.googleapis.com",
        "openrouter.ai",  "api.groq.com",      "api.x.ai",
    };
    const QString lower = detail::asciiLower(url);
    for (const char* host : kHosts)
        if (lower.contains(QLatin1String(host)))
            return true;
    return false;
}

// The counter goes up before the aborts, since each abort leads into finish, whose deliver
// compares generations. A verify started afterwards takes the new number and is not affected.
void Verifier::cancelAll()
{
    ++m_generation;
    // Aborting runs each completion handler, whose delivery is then dropped.
    for (QNetworkReply* reply : m_manager->findChildren<QNetworkReply*>())
        reply->abort();
}

// Starts one independent check; an earlier one that is still running goes on. The callback runs at
// most once, and not at all if the context is null or gone, or after a cancel that precedes
// delivery.
void Verifier::verify(const ServiceConfig& config, QObject* context, Callback callback)
{
    const quint32 generation = m_generation;
    QPointer<Verifier> self(this);
    QPointer<QObject> target(context);
    const bool hasContext = context != nullptr;
    const std::function<void(VerifyResult)> deliver = [self, target, hasContext, generation,
                                                       callback](VerifyResult result) {
        if (!self || self->m_generation != generation)
            return;
        if (!hasContext || !target || !callback)
            return;
        // Queued even for failures found at once, so the callback never runs inside verify itself.
        // Qt drops the queued call if the context is destroyed before it runs.
        QMetaObject::invokeMethod(
            target.data(), [callback, result] { callback(result); }, Qt::QueuedConnection);
    };

    const Spec& spec = Spec::instance();
    if (auto missing = checkRequiredFields(config.presetKey, config.extra, spec)) {
        deliver(failure(*missing));
        return;
    }
    const std::optional<QString> base = effectiveBase(config, spec);
    if (!base) {
        VerifyError e;
        e.code = VerifyError::Code::MissingExtraField;
        e.key = QStringLiteral("base_url");
        deliver(failure(e));
        return;
    }
    const QString requestedUrl = joinApiPath(*base, QStringLiteral("models"));
    const QUrl url(requestedUrl);
    const QString key = config.apiKey.trimmed();
    if (!key.isEmpty()) {
        // Asked only when there is a key to protect, so a service without a key is not held up by
        // this rule.
        if (auto refusal = plainHttpKeyRefusal(url)) {
            VerifyError e;
            e.code = VerifyError::Code::Malformed;
            e.detail = *refusal;
            deliver(failure(e));
            return;
        }
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (config.protocol == Protocol::Anthropic) {
        request.setRawHeader("anthropic-version", "2023-06-01");
        if (!key.isEmpty())
            request.setRawHeader("x-api-key", key.toUtf8());
    } else if (!key.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    }

    auto state = std::make_shared<CheckState>();
    // Started before the request, so the reported latency covers connecting and receiving the
    // whole list, not just the server's thinking time.
    state->clock.start();
    QNetworkReply* reply = m_manager->get(request);
    startGuard(reply, state, kOverallTimeoutMs);
    // Connecting, the TLS handshake and sending must be done within the
    // shorter limit; a silent server then still gets the whole overall one.
    QTimer* sendGuard = startGuard(reply, state, kSendTimeoutMs);
    connect(reply, &QNetworkReply::requestSent, sendGuard, &QTimer::stop);

    const QString model = config.model.trimmed();
    const QString baseUrl = *base;
    // Everything the handler needs is captured by value, because config is only a reference and
    // may be gone when the reply finishes.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, requestedUrl, baseUrl, model, key, state, deliver] {
                finish(reply, requestedUrl, baseUrl, model, key, state->clock.elapsed(),
                       state->timedOut, deliver);
            });
}

// The order of the tests decides the diagnosis: no answer, then a bad status, then a broken
// transfer, then a body that is not the API's. Despite its name, startedMs is the elapsed time.
void Verifier::finish(QNetworkReply* reply, const QString& requestedUrl, const QString& base,
                      const QString& model, const QString& key, qint64 startedMs, bool timedOut,
                      const std::function<void(VerifyResult)>& deliver)
{
    // Deferred because this runs inside the reply's own signal; the reply stays readable for the
    // rest of the method.
    reply->deleteLater();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The timeout counts even if a status has arrived: a 200 whose body was still coming when a
    // guard fired is reported as unreachable.
    if (timedOut || !statusAttr.isValid()) {
        deliver(failure(unreachable(requestedUrl)));
        return;
    }
    const int status = statusAttr.toInt();
    const QByteArray body = reply->readAll();
    // Redirects are not followed, so a 302 also lands here and is diagnosed like a refusal.
    if (status < 200 || status > 299) {
        VerifyError e = diagnose(status, QString::fromUtf8(body), requestedUrl, base);
        // Some services quote the key they refused; the detail is shown and
        // may be logged by whoever asked, so it never carries the key.
        if (!key.isEmpty())
            e.detail.replace(key, QStringLiteral("***"));
        deliver(failure(e));
        return;
    }
    // Tested after the status because Qt also sets an error for answers such as 401; the other way
    // round, a refused key would read as unreachable.
    if (reply->error() != QNetworkReply::NoError) {
        // The answer began but broke off.
        deliver(failure(unreachable(requestedUrl)));
        return;
    }
    const quint32 latency = cappedMs(startedMs);
    if (auto notApi = diagnoseSuccess(body, requestedUrl, base)) {
        deliver(failure(*notApi));
        return;
    }

    const Rules& rules = Spec::instance().rules;
    const CleanedModels cleaned = cleanFetchedModels(parseModelIds(body), rules);
    VerifyOk ok;
    ok.latencyMs = latency;
    ok.models = cleaned.models;
    ok.dropped = cleaned.dropped;
    ok.droppedModels = cleaned.droppedModels;
    // False only if a model is set and a non-empty cleaned list lacks it. With no model set or no
    // list to compare, there is nothing to warn about.
    ok.modelInList = model.isEmpty() || ok.models.isEmpty() || ok.models.contains(model);
    ok.modelLimits = parseModelLimits(body, rules);
    // The first entry for the chosen model wins. Without one, limits stays unset and toJson writes
    // null.
    for (const auto& pair : ok.modelLimits) {
        if (pair.first == model) {
            ok.limits = pair.second;
            break;
        }
    }
    VerifyResult result;
    result.ok = ok;
    deliver(result);
}

}  // namespace tessary::aiprofile
