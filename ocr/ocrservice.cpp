/*
 * Turns a picture into plain text or text boxes. Each request gets an id, and route() hands it
 * either to the local engine, whose failure may move on to AI, or straight to the AI half, which
 * streams an answer into a job and reads it at the end. m_ai holds the one running AI job and
 * m_local the requests waiting on the local engine; both carry the ids that abort(id) looks for.
 * Plain text goes through a cache shared by both engines, boxes do not. A request's entry is
 * cleared before its callback runs, so the callback may start another one.
 */
#include "ocr/ocrservice.h"

#include "ai/aiapiservice.h"
#include "ai/airequest.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "ocr/aicache.h"
#include "ocr/aistreamjob.h"
#include "ocr/localocrengine.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>

#include <cmath>

namespace tessary {

QString OcrService::noKeyText()
{
    return tr("未配置 AI API Key — 请打开设置 · AI 填入");
}

QString OcrService::busyText()
{
    return tr("已有 AI 识别任务进行中");
}

QString OcrService::strictLocalText()
{
    return tr("本地 OCR 引擎未安装 — 请在设置改用 AI 或安装本地引擎");
}

QString OcrService::cancelledText()
{
    return tr("AI 识别已取消");
}

QString OcrService::truncatedText()
{
    return tr("AI 输出达到上限，结果不完整 —— 请缩小区域后重试");
}

namespace {

QString emptyAnswerText()
{
    return OcrService::tr(
    "AI 未返回任何内容 — 可能原因:API Key 余额耗尽 / 模型不支持 Vision / 网络中断。请检查设置 · AI 选用支持 Vision 的模型(如 claude-sonnet-4)。");
}

// Phrases by which a model says in prose that it saw no text. They are matched as substrings
// without regard to case, and only in short answers, so a new entry should be a phrase that real
// short texts seldom hold.
const QStringList kNoTextPatterns = {
    QStringLiteral("no text"),        QStringLiteral("no readable text"), QStringLiteral("does not contain"),
    QStringLiteral("no visible text"), QStringLiteral("cannot detect"),   QStringLiteral("无文字"),
    QStringLiteral("没有文字"),        QStringLiteral("没有可识别"),      QStringLiteral("无法识别"),
    QStringLiteral("未发现文字"),
};

// Captures what lies inside the first Markdown fence, with or without a "json" tag; the lazy group
// stops at the next closing fence. The static object is compiled once.
const QRegularExpression& fence()
{
    static const QRegularExpression re(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)\\s*```"));
    return re;
}

// Hashes the picture's PNG encoding instead of the pixmap's identity, so the same picture captured
// or loaded twice can share an entry. An empty result means the encoding failed, and callers then
// neither look up nor store.
QByteArray cacheKeyOf(const QPixmap& image)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    if (png.isEmpty())
        return QByteArray();
    return QCryptographicHash::hash(png, QCryptographicHash::Sha256);
}

// A request of OCR through AI: one user message with the prompt and the
// picture, the active profile's provider, and the model's whole output
// budget so a long text is not cut short.
AiRequest buildRequest(const QString& prompt, const QPixmap& image)
{
    AiRequest req;
    AiMessage msg;
    msg.role = AiMessage::User;
    msg.text = prompt;
    msg.image = image;
    req.messages.append(msg);
    req.provider = AiRequest::providerFromId(ConfigManager::instance().aiProvider());
    const auto maxOut = ConfigManager::instance().aiEffectiveLimits().maxOutput;
    // An unset or zero limit leaves the request's own default. The cap keeps the cast in range: a
    // limit of 4294967295 becomes 2147483647 and not a negative number.
    if (maxOut && *maxOut > 0)
        req.maxTokens = int(std::min<quint32>(*maxOut, quint32(INT_MAX)));
    return req;
}

}  // namespace

OcrService::OcrService() = default;
OcrService::~OcrService() = default;

// Auto leaves the switch and yields the configured setting as it stands. route() gives only "ai"
// and "local" a special meaning; another value acts as automatic choice.
QString OcrService::engineText(Engine engine)
{
    switch (engine) {
    case Engine::Local: return QStringLiteral("local");
    case Engine::Ai: return QStringLiteral("ai");
    case Engine::Auto: break;
    }
    return ConfigManager::instance().ocrEngine();
}

// One usable engine is enough, whichever the setting names, so a request bound to the local engine
// can still be refused while this is true.
bool OcrService::isConfigured() const
{
    return LocalOcrEngine::instance().isAvailable() || AiApiService::instance().hasApiKey();
}

// Requests waiting on the local engine do not count; m_local can hold several of them at once.
bool OcrService::isBusy() const
{
    return bool(m_ai);
}

// Asked when the local engine fails, not when the request starts, so an abort in between counts.
// The shared flag stands for abort(id), m_aborting for abort() of everything.
bool OcrService::fallbackAllowed(bool fallback, const std::shared_ptr<bool>& cancelled) const
{
    // A request the caller ended must end, not move on to AI.
    return fallback && !*cancelled && !m_aborting && AiApiService::instance().hasApiKey();
}

// Ids start at 1 because the counter is raised before it is returned, which keeps 0 free for "no
// request". A null image is reported through onError alone, without the started and finished
// signals.
quint64 OcrService::newRequest(const QPixmap& image, const ErrorFn& onError)
{
    if (image.isNull()) {
        if (onError)
            onError(tr("空图像"));
        return 0;
    }
    return ++m_nextId;
}

// The cache is asked before an engine is chosen, so a text read by one engine also answers a later
// request for the other. On a hit the callback and both signals run before the id is returned.
quint64 OcrService::recognize(const QPixmap& image, DoneFn onDone, ErrorFn onError, Engine engine)
{
    const quint64 id = newRequest(image, onError);
    if (!id)
        return 0;
    const QByteArray key = cacheKeyOf(image);
    if (!key.isEmpty()) {
        if (const QString* hit = AiCache::ocrCache().object(key)) {
            // The cache owns the entry and may delete it when others are inserted, so the text is
            // copied before any slot or callback runs.
            const QString text = *hit;
            qCInfo(txService) << "OCR · cache HIT · chars =" << text.size();
            Q_EMIT recognitionStarted();
            if (onDone)
                onDone(text);
            Q_EMIT recognitionFinished();
            return id;
        }
    }
    // The local answer is stored here, empty text included, while the AI half receives the key and
    // stores its own result.
    return route(
        id, image, engine,
        [key, onDone](const QString& text, const QList<LocalOcrEngine::Box>&) {
            // The cache takes ownership of the new string. Each entry costs 1, so the cache's
            // limit counts texts and not their length.
            if (!key.isEmpty())
                AiCache::ocrCache().insert(key, new QString(text), 1);
            if (onDone)
                onDone(text);
        },
        onError,
        [image, key, onDone, onError, id](OcrService* self) { self->recognizeAi(image, key, onDone, onError, id); });
}

quint64 OcrService::recognizeWithBoxes(const QPixmap& image, BoxesFn onBoxes, ErrorFn onError, Engine engine)
{
    const quint64 id = newRequest(image, onError);
    if (!id)
        return 0;
    const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return route(
        id, image, engine,
        [dpr, onBoxes](const QString&, const QList<LocalOcrEngine::Box>& boxes) {
            // The local engine's boxes are in the picture's device pixels, so each value is
            // divided by the pixel ratio and cut to a whole number: at 1.5, a left edge of 300
            // becomes 200 and a width of 100 becomes 66.
            QList<TextBox> out;
            out.reserve(boxes.size());
            for (const LocalOcrEngine::Box& b : boxes) {
                out.append(TextBox{b.text, QRect(int(b.rect.left() / dpr), int(b.rect.top() / dpr),
                                                 int(b.rect.width() / dpr), int(b.rect.height() / dpr))});
            }
            if (onBoxes)
                onBoxes(out);
        },
        onError,
        [image, onBoxes, onError, id](OcrService* self) { self->recognizeBoxesAi(image, onBoxes, onError, id); });
}

// Emits recognitionStarted once per request, also for one that is refused at once; whichever path
// ends the request emits recognitionFinished after the callback. On a fallback the AI half sends
// only the finishing signal, so the pair stays whole. viaAi takes the service as its argument
// because a fallback calls it later, from the engine's callback.
template <typename OnLocal, typename ViaAi>
quint64 OcrService::route(quint64 id, const QPixmap& image, Engine engine, OnLocal onLocal, ErrorFn onError,
                          ViaAi viaAi)
{
    const QString which = engineText(engine);
    // With "local" and no engine, control falls through to the refusal below; with another value
    // it goes on to AI.
    if (which != QLatin1String("ai") && LocalOcrEngine::instance().isAvailable()) {
        Q_EMIT recognitionStarted();
        const bool fallback = which != QLatin1String("local");
        // Shared between the m_local entry and the failure callback, because that callback removes
        // the entry before it asks whether the request was cancelled.
        auto cancelled = std::make_shared<bool>(false);
        // The engine is an object of its own and may answer after this service is gone; the
        // guarded pointer turns such an answer into nothing.
        QPointer<OcrService> self(this);
        // Registered before the call: the engine may answer before it returns.
        m_local.insert(id, LocalJob{0, cancelled});
        const quint64 engineId = LocalOcrEngine::instance().recognize(
            image,
            [self, id, onLocal](const QString& text, const QList<LocalOcrEngine::Box>& boxes) {
                if (!self)
                    return;
                self->m_local.remove(id);
                onLocal(text, boxes);
                Q_EMIT self->recognitionFinished();
            },
            [self, id, onError, fallback, cancelled, viaAi](const QString& message) {
                if (!self)
                    return;
                self->m_local.remove(id);
                if (self->fallbackAllowed(fallback, cancelled)) {
                    qCInfo(txService).noquote() << "OCR · local failed → fallback AI ·" << message;
                    // The AI job keeps the request's id, so abort(id) still reaches it after the
                    // move.
                    viaAi(self.data());
                    return;
                }
                if (onError)
                    onError(message);
                Q_EMIT self->recognitionFinished();
            });
        // If the engine has already answered, the entry is gone, and operator[] would create it
        // anew for a request that is over.
        if (m_local.contains(id))
            m_local[id].engineId = engineId;
        return id;
    }
    Q_EMIT recognitionStarted();
    if (which == QLatin1String("local")) {
        qCWarning(txService) << "OCR · local engine unavailable (strict local mode)";
        if (onError)
            onError(strictLocalText());
        Q_EMIT recognitionFinished();
        return id;
    }
    viaAi(this);
    return id;
}

// Call only after refusesAiJob() has let the request pass: m_ai is overwritten without a look at a
// job already there.
std::shared_ptr<OcrService::AiJob> OcrService::startAiJob(quint64 id)
{
    auto job = std::make_shared<AiJob>();
    job->id = id;
    m_ai = job;
    return job;
}

// Empties the buffer, so callers must have taken what they need from it. m_ai is released only if
// it still holds this job; the late end of an old job cannot drop a newer one.
void OcrService::endAiJob(const std::shared_ptr<AiJob>& job)
{
    job->ended = true;
    job->buffer.clear();
    if (m_ai == job)
        m_ai.reset();
}

// A second AI request is refused, not queued. A missing key is reported before a running job. The
// finished signal sent here answers the started one that route() has already sent.
bool OcrService::refusesAiJob(const ErrorFn& onError)
{
    const QString reason = !AiApiService::instance().hasApiKey() ? noKeyText() : m_ai ? busyText() : QString();
    if (reason.isEmpty())
        return false;
    if (onError)
        onError(reason);
    Q_EMIT recognitionFinished();
    return true;
}

void OcrService::recognizeAi(const QPixmap& image, const QByteArray& cacheKey, DoneFn onDone, ErrorFn onError,
                             quint64 id)
{
    if (refusesAiJob(onError))
        return;
    auto job = startAiJob(id);
    // Set before the stream starts, because the answer handler below also reports its failures
    // through the job's fail().
    setAiStreamFailure(this, job, [this, onError](const std::shared_ptr<AiJob>& j, const QString& message) {
        qCWarning(txService).noquote() << "OCR · failed ·" << message;
        endAiJob(j);
        if (onError)
            onError(message);
        Q_EMIT recognitionFinished();
    });
    const AiRequest request = buildRequest(ocrPrompt(), image);
    qCInfo(txService) << "OCR · start · provider =" << int(request.provider) << "· image =" << image.size();

    sendAiStream(this, job, request, [this, cacheKey, onDone](const std::shared_ptr<AiJob>& j, const AiChunk& chunk) {
        const QString raw = j->buffer;
        QString text = raw.trimmed();
        // Only an answer without a single character is a failure. One of mere white space goes on
        // and ends as "no text" below.
        if (raw.isEmpty()) {
            qCWarning(txService) << "OCR · empty SSE buffer · suspected API error";
            j->fail(emptyAnswerText());
            return;
        }
        if (chunk.stopReason == QLatin1String("max_tokens")) {
            // A cut-off transcription looks complete to a reader; never
            // hand it out or cache it as the image's text.
            j->fail(truncatedText());
            return;
        }
        // A picture without text is a success: the model's sentence is replaced by an empty
        // string, which onDone receives.
        if (looksLikeNoTextResponse(text)) {
            qCInfo(txService).noquote() << "OCR · model returned no-text sentinel/pattern · raw:" << text.left(120);
            text.clear();
        }
        qCInfo(txService) << "OCR · done · chars =" << text.size() << "· tokens(in/out) =" << chunk.inputTokens
                          << "/" << chunk.outputTokens;
        if (!text.isEmpty())
            qCDebug(txService).noquote() << "OCR · result preview:" << text.left(200);
        else
            qCWarning(txService).noquote() << "OCR · empty result. Raw buffer (first 500):" << raw.left(500);
        // An empty text is stored too, so the same picture without text is not sent to the model
        // again.
        if (!cacheKey.isEmpty())
            AiCache::ocrCache().insert(cacheKey, new QString(text), 1);
        // The job ends before the callback, since an AI request started from inside onDone would
        // otherwise be refused as busy.
        endAiJob(j);
        if (onDone)
            onDone(text);
        Q_EMIT recognitionFinished();
    });
}

// Runs like recognizeAi() but without the cache. An answer that cannot be parsed reaches onBoxes
// as an empty list, not onError.
void OcrService::recognizeBoxesAi(const QPixmap& image, BoxesFn onBoxes, ErrorFn onError, quint64 id)
{
    if (refusesAiJob(onError))
        return;
    auto job = startAiJob(id);
    setAiStreamFailure(this, job, [this, onError](const std::shared_ptr<AiJob>& j, const QString& message) {
        qCWarning(txService).noquote() << "OCR boxes · failed ·" << message;
        endAiJob(j);
        if (onError)
            onError(message);
        Q_EMIT recognitionFinished();
    });
    const AiRequest request = buildRequest(boxedOcrPrompt(), image);
    const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    // Model boxes are fractions, so scaling them by the logical size gives the same units as the
    // local engine's boxes. A picture of 300 by 150 at ratio 1.5 counts as 200 by 100, and a
    // fraction of 0.5 across becomes 100.
    const QSize logical(int(std::round(image.width() / dpr)), int(std::round(image.height() / dpr)));

    sendAiStream(this, job, request, [this, logical, onBoxes](const std::shared_ptr<AiJob>& j, const AiChunk& chunk) {
        if (chunk.stopReason == QLatin1String("max_tokens")) {
            j->fail(truncatedText());
            return;
        }
        const QList<TextBox> boxes = parseBoxes(j->buffer, logical);
        qCInfo(txService) << "OCR boxes · done · count =" << boxes.size();
        endAiJob(j);
        if (onBoxes)
            onBoxes(boxes);
        Q_EMIT recognitionFinished();
    });
}

void OcrService::abort()
{
    abortAiStream(m_ai, cancelledText());
    // While the engine's abort() runs the failure callbacks, this flag keeps each of them from
    // falling back to AI and starting a new job in the middle of the abort.
    m_aborting = true;
    LocalOcrEngine::instance().abort();
    m_aborting = false;
}

void OcrService::abort(quint64 id)
{
    // 0 is also the id of an AI job started directly without one; without this test it would match
    // such a job below.
    if (id == 0)
        return;
    if (m_ai && m_ai->id == id) {
        abortAiStream(m_ai, cancelledText());
        return;
    }
    const auto it = m_local.constFind(id);
    if (it == m_local.constEnd())
        return;
    // A copy, because the engine may run the failure callback inside abort(), which removes the
    // entry the iterator points to. The flag is set first, so that callback already sees the
    // request as cancelled.
    const LocalJob local = it.value();
    *local.cancelled = true;
    LocalOcrEngine::instance().abort(local.engineId);
}

// The marker [[NO_TEXT]] is compared literally in looksLikeNoTextResponse(); change both together.
QString OcrService::ocrPrompt()
{
    return QStringList{
        QStringLiteral("You are an OCR engine. Extract ALL text from this image VERBATIM. STRICT rules:"),
        QStringLiteral("- Output ONLY the recognized text. NO explanations, NO summaries, NO translations."),
        QStringLiteral("- NO markdown fences (```), NO prefixes like \"Here is the text:\" or \"识别结果:\"."),
        QStringLiteral("- Preserve original line breaks and visual reading order."),
        QStringLiteral("- Keep each language segment in its source language (don't translate Chinese→English)."),
        QStringLiteral("- If the image contains absolutely no readable text, respond with exactly: [[NO_TEXT]]"),
        QStringLiteral("- Do NOT describe the image or its contents — only transcribe visible text characters."),
    }
        .join(QLatin1Char('\n'));
}

// parseBoxes() relies on this format: the keys "text" and "box", the order x, y, width, height,
// and fractions from 0 to 1.
QString OcrService::boxedOcrPrompt()
{
    return QStringList{
        QStringLiteral("OCR this image and return a STRICT JSON array of text boxes. Each element: "
                       "{\"text\":\"...\", \"box\":[x,y,w,h]} where box uses NORMALIZED coordinates (0..1) "
                       "relative to the image."),
        QStringLiteral("Rules:"),
        QStringLiteral("- Split text into reasonable line-level or block-level chunks."),
        QStringLiteral("- Do NOT add markdown fences, explanations, or commentary."),
        QStringLiteral("- If no text found, return empty array: []."),
        QStringLiteral("- Box coordinates must tightly bound the text characters."),
    }
        .join(QLatin1Char('\n'));
}

bool OcrService::looksLikeNoTextResponse(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("[[NO_TEXT]]"))
        return true;
    // Longer answers are taken as real transcriptions that merely contain such a phrase. "There is
    // no text in this image." has 31 characters and counts as no text; a page of 500 characters
    // with the same words is kept.
    if (t.size() > 200)
        return false;
    const QString lower = t.toLower();
    for (const QString& p : kNoTextPatterns) {
        if (lower.contains(p.toLower()))
            return true;
    }
    return false;
}

// Cuts the JSON array out of the answer, then keeps each usable item. With a size of 200 by 100,
// the box [0.25, 0.5, 0.5, 0.25] becomes x 50, y 50, width 100, height 25. A broken item is
// dropped alone, while a broken array gives an empty list.
QList<OcrService::TextBox> OcrService::parseBoxes(const QString& answer, const QSize& size)
{
    QString text = answer.trimmed();
    const QRegularExpressionMatch m = fence().match(text);
    if (m.hasMatch())
        text = m.captured(1);
    if (!text.isEmpty() && text.contains(QLatin1Char('['))) {
        // Models may put a sentence around the array despite the prompt, so everything outside the
        // outermost brackets is cut away.
        const int first = text.indexOf(QLatin1Char('['));
        const int last = text.lastIndexOf(QLatin1Char(']'));
        if (first < last)
            text = text.mid(first, last - first + 1);
    }
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isArray()) {
        qCWarning(txService).noquote() << "OCR boxes · JSON parse failed:" << perr.errorString();
        return {};
    }
    QList<TextBox> out;
    int dropped = 0;
    const QJsonArray items = doc.array();
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        const QString t = o.value(QStringLiteral("text")).toString();
        const std::optional<QRect> rect =
            boxFromFractions(o.value(QStringLiteral("box")).toArray(), size);
        // A value that is no object reads as an empty one above and is caught here. Sizes are
        // tested after scaling: a width of 0.004 in a picture 200 wide is 0.8, cut to 0, and the
        // item is dropped.
        if (!v.isObject() || t.isEmpty() || !rect || rect->width() < 1 || rect->height() < 1) {
            ++dropped;
            continue;
        }
        out.append(TextBox{t, *rect});
    }
    if (dropped > 0)
        qCInfo(txService).noquote() << "OCR boxes ·" << dropped << "of" << items.size()
                                    << "items dropped (no text, or no usable box)";
    return out;
}

std::optional<QRect> OcrService::boxFromFractions(const QJsonArray& box, const QSize& size)
{
    if (box.size() != 4)
        return std::nullopt;
    // Far past any picture, and far inside what int and QRect's sums hold.
    constexpr double kLimit = double(1 << 24);
    // Matches the order x, y, width, height: horizontal values scale with the width, vertical ones
    // with the height.
    const double factors[] = {double(size.width()), double(size.height()), double(size.width()),
                              double(size.height())};
    int px[4];
    for (int i = 0; i < 4; ++i) {
        const double v = box.at(i).toDouble(0) * factors[i];
        // Tested before the cast, because converting a double outside int's range is undefined.
        // Values beyond the picture itself pass: 1.25 of a width of 200 gives 250, without
        // clipping.
        if (!std::isfinite(v) || v < -kLimit || v > kLimit)
            return std::nullopt;
        px[i] = int(v);
    }
    return QRect(px[0], px[1], px[2], px[3]);
}

}  // namespace tessary
