/*
 * Sends one text at a time to the AI provider and gives back the finished translation. translate()
 * first looks in the cache, then refuses or opens the job held in m_job, sets its failure handler
 * and starts the stream. The answer handler checks the result, caches it and closes the job before
 * the caller hears of it. translateStarted and translateFinished frame a cached or started
 * translation; a request refused beforehand gets only its error callback.
 */
#include "ocr/translateservice.h"

#include "ai/aiapiservice.h"
#include "ai/airequest.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "ocr/aicache.h"
#include "ocr/aistreamjob.h"
#include "ocr/ocrservice.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QPointer>

#include <climits>

namespace tessary {

QString TranslateService::emptySourceText()
{
    return tr("源文本为空");
}

QString TranslateService::busyText()
{
    return tr("已有翻译任务进行中");
}

QString TranslateService::noKeyText()
{
    return OcrService::noKeyText();
}

QString TranslateService::emptyAnswerText()
{
    return tr("AI 未返回任何译文");
}

QString TranslateService::truncatedText()
{
    return OcrService::truncatedText();
}

QString TranslateService::cancelledText()
{
    return tr("翻译已取消");
}

namespace {

const QString kDefaultTarget = QStringLiteral("Simplified Chinese");

// The target language is part of the key, so one text can be kept in several languages. The digest
// is always 32 bytes long, so the two parts cannot run into each other.
QByteArray cacheKey(const QString& text, const QString& target)
{
    QByteArray key = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    key += '|';
    key += target.toUtf8();
    return key;
}

}  // namespace

TranslateService::TranslateService() = default;
TranslateService::~TranslateService() = default;

bool TranslateService::isConfigured() const
{
    return AiApiService::instance().hasApiKey();
}

bool TranslateService::isBusy() const
{
    return bool(m_job);
}

// Clears the buffer, so the translation must be copied out first. m_job is released only when it
// still holds this job, which protects a newer one.
void TranslateService::endJob(const std::shared_ptr<Job>& job)
{
    job->ended = true;
    job->buffer.clear();
    if (m_job == job)
        m_job.reset();
}

QString TranslateService::buildPrompt(const QString& target, const QString& text)
{
    // Filled in one pass: a %1 inside the text stays as it is.
    return QStringLiteral(
               "Translate the following text into %1. Rules:\n"
               "- Return ONLY the translated text, no explanations or commentary.\n"
               "- Preserve original line breaks and paragraph structure.\n"
               "- Do NOT add markdown fences, prefixes like \"Translation:\" or quotes.\n"
               "- Keep code/URLs/numbers verbatim.\n"
               "\n"
               "--- BEGIN SOURCE ---\n"
               "%2\n"
               "--- END SOURCE ---")
        .arg(target, text);
}

// The order of the checks matters: a cached translation is served even while another one runs or
// when no key is set. Only a text that has to be sent can be refused as busy or for want of a key.
void TranslateService::translate(const QString& text, const QString& target, DoneFn onDone, ErrorFn onError)
{
    if (text.trimmed().isEmpty()) {
        if (onError)
            onError(emptySourceText());
        return;
    }
    // Settled before the key is built, so an empty target and "Simplified Chinese" share one cache
    // entry.
    const QString effective = target.isEmpty() ? kDefaultTarget : target;
    const QByteArray key = cacheKey(text, effective);
    if (const QString* hit = AiCache::translateCache().object(key)) {
        // Copied because the cache owns the entry and may delete it when a slot or the callback
        // leads to new insertions.
        const QString cached = *hit;
        qCInfo(txService) << "Translate · cache HIT · chars =" << cached.size();
        Q_EMIT translateStarted();
        if (onDone)
            onDone(cached);
        Q_EMIT translateFinished();
        return;
    }
    if (isBusy()) {
        if (onError)
            onError(busyText());
        return;
    }
    if (!isConfigured()) {
        if (onError)
            onError(noKeyText());
        return;
    }
    auto job = std::make_shared<Job>();
    // Set before the signal, so a slot that calls isBusy() or translate() already meets the
    // running job.
    m_job = job;
    Q_EMIT translateStarted();

    AiRequest request;
    AiMessage msg;
    msg.role = AiMessage::User;
    msg.text = buildPrompt(effective, text);
    request.messages.append(msg);
    request.provider = AiRequest::providerFromId(ConfigManager::instance().aiProvider());
    // The model's whole output budget: a long text must not be cut short.
    const auto maxOut = ConfigManager::instance().aiEffectiveLimits().maxOutput;
    if (maxOut && *maxOut > 0)
        request.maxTokens = int(std::min<quint32>(*maxOut, quint32(INT_MAX)));
    qCInfo(txService).noquote() << "Translate · start · provider =" << int(request.provider)
                                << "· src chars =" << text.size() << "· target =" << target;

    setAiStreamFailure(this, job, [this, onError](const std::shared_ptr<Job>& j, const QString& message) {
        qCWarning(txService).noquote() << "Translate · failed ·" << message;
        endJob(j);
        if (onError)
            onError(message);
        Q_EMIT translateFinished();
    });
    sendAiStream(this, job, request, [this, key, onDone](const std::shared_ptr<Job>& j, const AiChunk& chunk) {
        // Tested before the text itself: an answer cut off by the limit is reported as such even
        // when it is blank, and never reaches the cache.
        if (chunk.stopReason == QLatin1String("max_tokens")) {
            j->fail(truncatedText());
            return;
        }
        const QString translation = j->buffer.trimmed();
        if (translation.isEmpty()) {
            // Nothing to show and nothing worth remembering for this text.
            j->fail(emptyAnswerText());
            return;
        }
        qCInfo(txService) << "Translate · done · chars =" << translation.size();
        AiCache::translateCache().insert(key, new QString(translation), 1);
        // The job ends before the callback, so onDone can start the next translation without being
        // refused as busy.
        endJob(j);
        if (onDone)
            onDone(translation);
        Q_EMIT translateFinished();
    });
}

void TranslateService::abort()
{
    abortAiStream(m_job, cancelledText());
}

}  // namespace tessary
