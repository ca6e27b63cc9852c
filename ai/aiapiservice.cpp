#include "ai/aiapiservice.h"

#include "ai/aiprovider.h"
#include "ai/aispec.h"
#include "ai/asciicase.h"
#include "ai/modellist.h"
#include "ai/ssecutter.h"
#include "ai/verifyerror.h"
#include "core/configmanager.h"
#include "core/logging.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace tessary {

namespace {

constexpr qsizetype kRawCaptureBytes = 65536;
constexpr qsizetype kUnusedDataBytes = 500;
// The raw answer or event a failure keeps for a closer look.
constexpr qsizetype kFailureDetailChars = 4000;

// An HTTP date in any of the three forms HTTP allows, read as UTC.
std::optional<QDateTime> httpDate(const QByteArray& value)
{
    const QString text = QString::fromLatin1(value).simplified();
    const QLocale c = QLocale::c();
    // IMF-fixdate, the obsolete RFC 850 form, ANSI C's asctime().
    static const char* const kForms[] = {"ddd, dd MMM yyyy HH:mm:ss 'GMT'",
                                         "dddd, dd-MMM-yy HH:mm:ss 'GMT'",
                                         "ddd MMM d HH:mm:ss yyyy"};
    for (const char* form : kForms) {
        QDateTime when = c.toDateTime(text, QLatin1String(form));
        if (!when.isValid())
            continue;
        // Two-digit years of RFC 850 read as the nearest century.
        if (when.date().year() < 1970)
            when = when.addYears(100);
        when.setTimeSpec(Qt::UTC);
        return when;
    }
    return std::nullopt;
}

// Logs and user texts never carry user information or the query (where
// some services take their key).
QString redactedUrl(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

QString redactUrlIn(QString text, const QUrl& url)
{
    const QString safe = redactedUrl(url);
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded),
                                url.toDisplayString(), url.toString(QUrl::RemoveUserInfo),
                                url.toString(QUrl::RemoveQuery)}) {
        if (!form.isEmpty() && form != safe)
            text.replace(form, safe);
    }
    return text;
}

bool isLoopbackHost(const QString& host)
{
    if (aiprofile::detail::asciiLower(host) == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString keyFor(const AiRequest& request)
{
    if (request.useRequestKey || !request.apiKey.isEmpty())
        return request.apiKey;
    return ConfigManager::instance().aiApiKey();
}

QString endpointFor(const AiRequest& request)
{
    if (!request.endpoint.isEmpty())
        return request.endpoint;
    return ConfigManager::instance().aiEndpointEffective();
}

QUrl attemptUrl(const IAiProvider& provider, const QString& endpoint)
{
    QString url = provider.normalizeEndpoint(endpoint);
    if (url.isEmpty())
        url = provider.defaultEndpoint();
    return QUrl(url);
}

}  // namespace

struct AiApiService::RequestContext {
    quint64 id = 0;
    QPointer<QNetworkReply> reply;
    SseCutter cutter{kMaxPendingEventBytes};
    QByteArray rawCapture;
    ChunkCallback onChunk;
    ErrorCallback onError;
    AiRequest request;
    int retryAttempt = 0;
    bool gotData = false;
    int textChunkCount = 0;
    bool finishedEmitted = false;
    std::unique_ptr<IAiProvider> provider;
    AiSseParseContext parseContext;

    QUrl url;                   // this attempt's URL
    QTimer* stallTimer = nullptr;
    QTimer* deadlineTimer = nullptr;
    int stallTimeoutMs = kDefaultStallTimeoutMs;
    int replyDeadlineMs = kDefaultReplyDeadlineMs;
    bool stalled = false;       // the stall timer aborted this attempt
    bool pastDeadline = false;  // the deadline timer aborted this attempt
    qsizetype keptChars = 0;    // text and tool arguments of this answer
    bool overCap = false;       // the answer passed kMaxReplyChars
    bool undecodable = false;   // an event was not UTF-8
    QString eventDetail;        // the event that failed the request, as received
    qint64 retryWaitedMs = 0;   // waits for retries so far
    bool ended = false;         // the outcome has been delivered
    bool sawDataEvent = false;  // an event with data was handed to the adapter
    bool eventGaveSomething = false;
    QByteArray unusedData;      // data of events that gave nothing, for the empty-stream text
};

AiApiService::AiApiService()
    : m_network(this, [this] {
          // The requests end with the program, without a callback.
          const QList<ContextPtr> running = m_contexts;
          for (const ContextPtr& ctx : running)
              finishContext(ctx);
      })
{
}

AiApiService::~AiApiService()
{
    for (const ContextPtr& ctx : m_contexts) {
        ctx->ended = true;
        if (ctx->reply)
            ctx->reply->disconnect(this);
    }
}

void AiApiService::setStallTimeoutMsForTesting(int ms)
{
    m_stallTimeoutMs = ms > 0 ? ms : kDefaultStallTimeoutMs;
}

void AiApiService::setReplyDeadlineMsForTesting(int ms)
{
    m_replyDeadlineMs = ms > 0 ? ms : kDefaultReplyDeadlineMs;
}

std::optional<qint64> AiApiService::retryAfterMs(const QByteArray& value, const QDateTime& now)
{
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool digits = true;
    for (char ch : trimmed)
        digits = digits && ch >= '0' && ch <= '9';
    if (digits) {
        // Nine digits are years already: longer figures read as the same "never".
        const qint64 seconds = trimmed.size() > 9 ? qint64(999999999) : trimmed.toLongLong();
        return seconds * 1000;
    }
    const std::optional<QDateTime> when = httpDate(trimmed);
    if (!when)
        return std::nullopt;
    return std::max<qint64>(0, now.msecsTo(*when));
}

int AiApiService::activeCount() const
{
    return int(m_contexts.size());
}

bool AiApiService::hasApiKey() const
{
    const ConfigManager& config = ConfigManager::instance();
    return !config.aiApiKey().isEmpty() || config.aiKeyOptional();
}

QPointer<QNetworkReply> AiApiService::sendStreaming(const AiRequest& request, ChunkCallback onChunk,
                                                    ErrorCallback onError, quint64* requestId)
{
    if (requestId)
        *requestId = 0;
    const QString key = keyFor(request);
    const bool keyOptional = !request.useRequestKey && ConfigManager::instance().aiKeyOptional();
    if (key.isEmpty() && !request.allowEmptyKey && !keyOptional) {
        if (onError)
            onError(tr("未配置 API Key — 请打开设置 · AI 填入"));
        return nullptr;
    }
    std::unique_ptr<IAiProvider> provider = makeProvider(request.provider);
    QString endpoint = endpointFor(request);
    if (endpoint.isEmpty())
        endpoint = provider->defaultEndpoint();
    if (endpoint.isEmpty()) {
        if (onError)
            onError(tr("未配置 API endpoint"));
        return nullptr;
    }
    const QUrl url = attemptUrl(*provider, endpointFor(request));
    if (!key.isEmpty() && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
        !isLoopbackHost(url.host())) {
        qCWarning(txService).noquote()
            << "AI request refused · key over plain http · endpoint =" << redactedUrl(url);
        if (onError)
            onError(tr("API Key 不会经明文 http 发往 %1 —— 请改用 https").arg(url.host()));
        return nullptr;
    }

    auto ctx = std::make_shared<RequestContext>();
    ctx->onChunk = std::move(onChunk);
    ctx->onError = std::move(onError);
    ctx->request = request;
    ctx->provider = std::move(provider);
    ctx->stallTimeoutMs = m_stallTimeoutMs;
    ctx->replyDeadlineMs = m_replyDeadlineMs;
    ctx->id = ++m_nextRequestId;
    if (requestId)
        *requestId = ctx->id;
    m_contexts.append(ctx);
    doSendInternal(ctx);
    return ctx->reply;
}

void AiApiService::doSendInternal(const ContextPtr& ctx)
{
    const QString key = keyFor(ctx->request);
    ctx->url = attemptUrl(*ctx->provider, endpointFor(ctx->request));
    ctx->cutter.reset();
    ctx->rawCapture.clear();
    ctx->unusedData.clear();
    ctx->gotData = false;
    ctx->stalled = false;
    ctx->pastDeadline = false;
    ctx->sawDataEvent = false;

    // The settings may have changed during a back-off: check the key's way again.
    if (!key.isEmpty() &&
        ctx->url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
        !isLoopbackHost(ctx->url.host())) {
        ctx->ended = true;
        if (ctx->onError)
            ctx->onError(tr("API Key 不会经明文 http 发往 %1 —— 请改用 https").arg(ctx->url.host()));
        finishContext(ctx);
        return;
    }

    QNetworkRequest req(ctx->url);
    // Every request goes through the application proxy; redirects are never
    // followed, so a key is never carried to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Accept", "text/event-stream");
    // Over HTTP/2 the network layer widens the server's window as frames
    // arrive, not as the answer is read, so the read limit below would not
    // hold; every service these requests go to speaks HTTP/1.1.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    ctx->provider->applyAuthHeaders(req, key);
    const QByteArray body = ctx->provider->buildRequestBody(ctx->request);

    qCInfo(txService).noquote() << "AI request · provider =" << int(ctx->request.provider)
                                << "· endpoint =" << redactedUrl(ctx->url)
                                << "· body bytes =" << body.size()
                                << "· retryAttempt =" << ctx->retryAttempt
                                << "· active =" << m_contexts.size();

    QNetworkReply* reply = m_network.get()->post(req, body);
    // The network layer reads ahead only this far: a service that sends
    // faster than the answer is taken in waits on its socket, not in memory.
    // The limit reaches the network thread only once the reply has handed
    // the request over, which happens on this thread's next pass through
    // its queue (Qt 6.4): a limit set now goes nowhere, and one set as the
    // request is sent comes after the answer has begun and is read into
    // memory unbounded while this thread is busy. Queued behind the
    // hand-over, it goes out before the body does, since the body is taken
    // from this thread too: the network thread cannot have read a byte of
    // the answer by then.
    reply->setReadBufferSize(kReadBufferBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
    ctx->reply = reply;
    if (ctx->retryAttempt == 0)
        emit requestStarted();

    QPointer<QNetworkReply> guard(reply);
    connect(reply, &QNetworkReply::readyRead, this, [this, ctx, guard] {
        if (guard && guard == ctx->reply)
            onReadyRead(ctx);
    });
    // Queued, so a caller that aborts from inside a chunk callback never
    // re-enters the event cutting.
    connect(
        reply, &QNetworkReply::finished, this,
        [this, ctx, guard] {
            if (guard && guard == ctx->reply)
                onFinished(ctx);
        },
        Qt::QueuedConnection);

    startWatch(ctx, &ctx->stallTimer, ctx->stallTimeoutMs, &AiApiService::onStalled);
    startWatch(ctx, &ctx->deadlineTimer, ctx->replyDeadlineMs, &AiApiService::onDeadline);
}

void AiApiService::startWatch(const ContextPtr& ctx, QTimer** timer, int ms,
                              void (AiApiService::*onTimeout)(const ContextPtr&))
{
    if (!*timer) {
        *timer = new QTimer(this);
        (*timer)->setSingleShot(true);
        // A limit the user is told about ends when it says, not up to 5 % early.
        (*timer)->setTimerType(Qt::PreciseTimer);
        std::weak_ptr<RequestContext> weak = ctx;
        connect(*timer, &QTimer::timeout, this, [this, weak, onTimeout] {
            if (ContextPtr c = weak.lock())
                (this->*onTimeout)(c);
        });
    }
    (*timer)->start(ms);
}

void AiApiService::onDeadline(const ContextPtr& ctx)
{
    if (ctx->ended || !ctx->reply || !ctx->reply->isRunning())
        return;
    qCWarning(txService).noquote() << "AI request · still answering after" << ctx->replyDeadlineMs
                                   << "ms · endpoint =" << redactedUrl(ctx->url);
    ctx->pastDeadline = true;
    ctx->reply->abort();
}

void AiApiService::onStalled(const ContextPtr& ctx)
{
    if (ctx->ended || !ctx->reply || !ctx->reply->isRunning())
        return;
    qCWarning(txService).noquote() << "AI request · no data for" << ctx->stallTimeoutMs
                                   << "ms · endpoint =" << redactedUrl(ctx->url);
    ctx->stalled = true;
    ctx->reply->abort();
}

bool AiApiService::takeSlice(const ContextPtr& ctx, bool countsAsData)
{
    // An aborted reply is closed and has nothing more to give.
    if (!ctx->reply->isOpen())
        return false;
    const QByteArray bytes = ctx->reply->read(kReadSliceBytes);
    if (bytes.isEmpty())
        return false;
    if (countsAsData) {
        ctx->gotData = true;
        // Progress is a line that ends: a service that drips bytes without
        // ever finishing one stalls as much as one that sends nothing.
        if (ctx->stallTimer && (bytes.contains('\n') || bytes.contains('\r')))
            ctx->stallTimer->start(ctx->stallTimeoutMs);
    }
    if (ctx->rawCapture.size() < kRawCaptureBytes)
        ctx->rawCapture.append(bytes.left(kRawCaptureBytes - ctx->rawCapture.size()));
    drainSseBuffer(ctx, bytes);
    // Should the network layer ever read ahead past the limit regardless (a
    // network library that handles it otherwise), memory still has a bound.
    // (At the end of the reply nothing more comes; what is there is read.)
    if (countsAsData && !ctx->ended && ctx->reply && ctx->reply->bytesAvailable() > kMaxBacklogBytes) {
        qCWarning(txService).noquote() << "AI request ·" << ctx->reply->bytesAvailable()
                                       << "bytes arrived and not yet read · endpoint =" << redactedUrl(ctx->url);
        const int status = ctx->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reportFailure(ctx, status, tr("AI 服务发来数据的速度远超读取的速度,已停止接收;收到的部分保留"),
                      /*withCapture=*/false);
        finishContext(ctx);
    }
    return true;
}

void AiApiService::continueLater(const ContextPtr& ctx, void (AiApiService::*step)(const ContextPtr&))
{
    // The rest on the next pass of the event loop, so a burst that arrived
    // at once is taken in slices with the window's own events between them.
    QPointer<QNetworkReply> guard(ctx->reply);
    QTimer::singleShot(0, this, [this, ctx, guard, step] {
        if (!ctx->ended && guard && guard == ctx->reply)
            (this->*step)(ctx);
    });
}

void AiApiService::onReadyRead(const ContextPtr& ctx)
{
    if (ctx->ended || !ctx->reply)
        return;
    takeSlice(ctx, true);
    if (!ctx->ended && ctx->reply && ctx->reply->bytesAvailable() > 0)
        continueLater(ctx, &AiApiService::onReadyRead);
}

void AiApiService::drainSseBuffer(const ContextPtr& ctx, const QByteArray& bytes)
{
    if (!ctx->provider || ctx->ended)
        return;
    const IAiProvider::ChunkFn chunkRelay = [ctx](const AiChunk& chunk) {
        if (ctx->ended || ctx->finishedEmitted)
            return;
        ctx->eventGaveSomething = true;
        if (!chunk.text.isEmpty())
            ++ctx->textChunkCount;
        ctx->keptChars += chunk.text.size();
        if (ctx->onChunk)
            ctx->onChunk(chunk);
    };
    const IAiProvider::DoneFn doneRelay = [this, ctx] {
        ctx->eventGaveSomething = true;
        emitFinishedChunkOnce(ctx);
    };
    QString cutError;
    const bool ok = ctx->cutter.feed(
        bytes,
        [&](const SseCutter::Event& event) {
            if (ctx->ended || (ctx->reply && ctx->reply->error() ==
                                                 QNetworkReply::OperationCanceledError &&
                               !ctx->stalled)) {
                ctx->cutter.stop();
                return;
            }
            if (event.data.isEmpty())
                return;
            ctx->sawDataEvent = true;
            const int toolsBefore = int(ctx->parseContext.toolUses.size());
            const qsizetype argsBefore = ctx->parseContext.partialJson.size();
            const QString stopBefore = ctx->parseContext.stopReason;
            ctx->eventGaveSomething = false;
            ctx->provider->parseSseFrame(event.data, ctx->parseContext, chunkRelay, doneRelay);
            if (ctx->ended)
                return;
            if (!ctx->parseContext.streamError.isEmpty()) {
                ctx->eventDetail = QString::fromUtf8(event.data.left(kFailureDetailChars));
                ctx->cutter.stop();
                return;
            }
            const bool toolsChanged = toolsBefore != ctx->parseContext.toolUses.size() ||
                                      argsBefore != ctx->parseContext.partialJson.size();
            // Tool calls are counted by the event that carries them: an
            // upper bound of what their names and arguments keep.
            if (toolsChanged)
                ctx->keptChars += event.data.size();
            if (ctx->keptChars > kMaxReplyChars) {
                ctx->overCap = true;
                ctx->cutter.stop();
                return;
            }
            if (!ctx->eventGaveSomething && !toolsChanged &&
                stopBefore == ctx->parseContext.stopReason) {
                // Dropped quietly, a piece of the answer would be missing
                // from a reply that then reads as complete.
                if (!QByteArrayView(event.data).isValidUtf8()) {
                    ctx->undecodable = true;
                    ctx->eventDetail = QString::fromUtf8(event.data.left(kFailureDetailChars));
                    ctx->cutter.stop();
                    return;
                }
                if (ctx->unusedData.size() < kUnusedDataBytes) {
                    ctx->unusedData.append(event.data.left(kUnusedDataBytes));
                    ctx->unusedData.append('\n');
                }
            }
        },
        &cutError);
    if (ctx->ended)
        return;
    if (!ctx->parseContext.streamError.isEmpty()) {
        const int status =
            ctx->reply ? ctx->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        qCWarning(txService).noquote()
            << "AI request · the service reported a failure in the stream:"
            << ctx->parseContext.streamError.left(200);
        reportFailure(ctx, status, ctx->parseContext.streamError, /*withCapture=*/false,
                      ctx->eventDetail);
        finishContext(ctx);
        return;
    }
    if (ctx->overCap || ctx->undecodable) {
        const int status =
            ctx->reply ? ctx->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        const QString why =
            ctx->overCap
                ? tr("AI 的回答超过了 %1 个字符的上限,已停止接收;收到的部分保留")
                      .arg(QLocale::c().toString(kMaxReplyChars))
                : tr("AI 服务发来的一个事件不是有效的 UTF-8 文本,无法解码;回答在这里中断,不完整");
        qCWarning(txService).noquote() << "AI request ·"
                                       << (ctx->overCap ? "the answer passed"
                                                        : "an event is not UTF-8 after")
                                       << ctx->keptChars << "characters";
        reportFailure(ctx, status, why, /*withCapture=*/false, ctx->eventDetail);
        finishContext(ctx);
        return;
    }
    if (!ok) {
        const int status =
            ctx->reply ? ctx->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        qCWarning(txService).noquote() << "AI request ·" << cutError;
        reportFailure(ctx, status, cutError, /*withCapture=*/false);
        finishContext(ctx);
    }
}

void AiApiService::emitFinishedChunkOnce(const ContextPtr& ctx)
{
    if (ctx->finishedEmitted || ctx->ended)
        return;
    ctx->finishedEmitted = true;
    AiChunk chunk;
    chunk.done = true;
    chunk.stopReason = ctx->parseContext.stopReason;
    chunk.toolUses = ctx->parseContext.toolUses;
    if (ctx->onChunk)
        ctx->onChunk(chunk);
}

void AiApiService::onFinished(const ContextPtr& ctx)
{
    if (ctx->ended)
        return;
    if (ctx->stallTimer)
        ctx->stallTimer->stop();
    if (ctx->deadlineTimer)
        ctx->deadlineTimer->stop();
    QNetworkReply* reply = ctx->reply;
    // What is left is cut in slices as well; the end waits for the last one.
    if (takeSlice(ctx, false)) {
        if (ctx->ended)
            return;
        if (reply->bytesAvailable() > 0) {
            continueLater(ctx, &AiApiService::onFinished);
            return;
        }
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    int netError = int(reply->error());
    if (ctx->stalled || ctx->pastDeadline)
        netError = int(QNetworkReply::TimeoutError);
    if (ctx->finishedEmitted && netError != int(QNetworkReply::NoError)) {
        // The answer was whole before the connection went (a caller that
        // drops the reply once it has its answer): nothing failed.
        finishContext(ctx);
        return;
    }

    if (netError == int(QNetworkReply::NoError) && ctx->sawDataEvent &&
        ctx->cutter.pendingBytes() > 0) {
        // The network layer may report a chunked body cut off by the server
        // as complete; an event left without its closing blank line shows it.
        qCWarning(txService).noquote()
            << "AI request · the stream ended inside an event ·" << ctx->cutter.pendingBytes()
            << "bytes unfinished";
        reportFailure(ctx, status, tr("连接在一个事件中途断开,回答不完整"), /*withCapture=*/true);
        finishContext(ctx);
        return;
    }
    if (netError == int(QNetworkReply::NoError)) {
        // Each protocol ends its answer with an event of its own; a stream of
        // the protocol that stops before it (a server or proxy that gave up
        // half-way) is an answer cut off, however cleanly the body ended.
        const bool answerEnded =
            ctx->finishedEmitted || !ctx->parseContext.stopReason.isEmpty();
        if (ctx->parseContext.sawProtocolEvent && !answerEnded) {
            qCWarning(txService).noquote()
                << "AI request · the stream closed before the answer's end event ·"
                << ctx->textChunkCount << "text pieces and" << ctx->parseContext.toolUses.size()
                << "tool calls received · endpoint =" << redactedUrl(ctx->url);
            reportFailure(ctx, status, tr("连接在回答完成前关闭,回答不完整"), /*withCapture=*/false);
        } else if (ctx->textChunkCount > 0 || !ctx->parseContext.toolUses.isEmpty()) {
            emitFinishedChunkOnce(ctx);
        } else {
            reportEmptyStream(ctx, status);
        }
        finishContext(ctx);
        return;
    }

    // The wait the service named, measured on its own clock when it sent one.
    std::optional<qint64> namedWait;
    if ((status == 429 || status == 503) && reply->hasRawHeader("Retry-After")) {
        const std::optional<QDateTime> serverNow = httpDate(reply->rawHeader("Date"));
        namedWait = retryAfterMs(reply->rawHeader("Retry-After"),
                                 serverNow.value_or(QDateTime::currentDateTimeUtc()));
    }
    const bool waitFits =
        !namedWait || ctx->retryWaitedMs + *namedWait <= kRetryWaitBudgetMs;
    if (waitFits && shouldRetry(ctx, status, netError, namedWait.has_value())) {
        const qint64 backOff = qint64(1000) << ctx->retryAttempt;
        const int delay = int(std::max(backOff, namedWait.value_or(0)));
        ++ctx->retryAttempt;
        ctx->retryWaitedMs += delay;
        qCInfo(txService).noquote()
            << "AI request · 可重试错误,指数退避 · attempt =" << ctx->retryAttempt
            << "· delay =" << delay << "ms · httpCode =" << status
            << "· retryAfter =" << (namedWait ? QString::number(*namedWait) + QStringLiteral("ms")
                                              : QStringLiteral("none"))
            << "· netErr =" << redactUrlIn(reply->errorString(), ctx->url);
        if (ctx->request.onRetryWait)
            ctx->request.onRetryWait(delay, status, namedWait.has_value());
        if (ctx->ended)
            return;
        reply->disconnect(this);
        reply->deleteLater();
        ctx->reply = nullptr;
        // Precise: a coarse timer may fire up to 5 % early, and the gaps are a promise.
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, ctx] {
            if (!ctx->ended)
                doSendInternal(ctx);
        });
        return;
    }

    QString errorText;
    if (ctx->pastDeadline)
        errorText = ctx->replyDeadlineMs % 60000 == 0
                        ? tr("AI 的回答过了 %1 分钟还没有结束,已停止接收").arg(ctx->replyDeadlineMs / 60000)
                        : tr("AI 的回答过了 %1 秒还没有结束,已停止接收").arg(ctx->replyDeadlineMs / 1000.0);
    else if (ctx->stalled && ctx->gotData)
        errorText = tr("连接超时:%1 秒没有收到新的内容,回答不完整").arg(ctx->stallTimeoutMs / 1000.0);
    else if (ctx->stalled)
        errorText = tr("连接超时:%1 秒没有收到任何数据").arg(ctx->stallTimeoutMs / 1000.0);
    else
        errorText = redactUrlIn(reply->errorString(), ctx->url);
    if (namedWait)
        errorText += waitFits ? tr(" · 服务要求 %1 秒后再试,已重试 %2 次")
                                    .arg((*namedWait + 999) / 1000)
                                    .arg(ctx->retryAttempt)
                              : tr(" · 服务要求 %1 秒后再试,超过了自动重试最多等待的 %2 秒")
                                    .arg((*namedWait + 999) / 1000)
                                    .arg(kRetryWaitBudgetMs / 1000);
    if (netError == int(QNetworkReply::OperationCanceledError))
        qCInfo(txService).noquote() << "AI request · cancelled by the caller · retryAttempt ="
                                    << ctx->retryAttempt;
    reportFailure(ctx, status, errorText, /*withCapture=*/true);
    finishContext(ctx);
}

bool AiApiService::shouldRetry(const ContextPtr& ctx, int httpStatus, int networkError,
                               bool serverNamedWait) const
{
    if (ctx->request.noRetry || ctx->retryAttempt > 2 || ctx->pastDeadline)
        return false;
    // A busy service that says when to come back is asked again even though
    // its answer had a body: that body is the refusal, not part of an answer.
    if (serverNamedWait && ctx->textChunkCount == 0 && ctx->parseContext.toolUses.isEmpty())
        return true;
    if (ctx->gotData)
        return false;
    if ((httpStatus >= 500 && httpStatus <= 599) || httpStatus == 429)
        return true;
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

void AiApiService::reportFailure(const ContextPtr& ctx, int httpStatus, const QString& errorText,
                                 bool withCapture, const QString& detail)
{
    const QString capture = QString::fromUtf8(ctx->rawCapture);
    const QString excerpt = withCapture ? capture.left(500) : QString();
    QString hint;
    if (httpStatus == 400) {
        const QString lower = aiprofile::detail::asciiLower(excerpt);
        if (lower.contains(QLatin1String("model")) &&
            (lower.contains(QLatin1String("not exist")) ||
             lower.contains(QLatin1String("does not exist")) ||
             lower.contains(QLatin1String("not found")) ||
             lower.contains(QLatin1String("invalid")) ||
             lower.contains(QLatin1String("unavailable")))) {
            hint = tr("\n\n提示:聊天模型可能未设置,或填了该服务商不支持的模型名。请打开「设置 · AI」在「聊天模型」里选一个当前服务商支持的模型。");
        }
    }
    // One pass, so a "%2" inside the service's text stays as it is.
    const QString text = tr("AI 请求失败 · %1 (HTTP %2)%3%4")
                             .arg(errorText, QString::number(httpStatus),
                                  excerpt.isEmpty() ? QString() : QLatin1Char('\n') + excerpt, hint);
    ctx->ended = true;
    if (ctx->request.onContextOverflow && ctx->textChunkCount == 0 && withCapture &&
        aiprofile::isContextOverflow(httpStatus, capture, aiprofile::Spec::instance().rules)) {
        qCInfo(txService).noquote()
            << "AI request · 上下文超长，交给调用方裁历史重试 · httpCode =" << httpStatus;
        ctx->request.onContextOverflow(text);
        return;
    }
    const bool cancelled =
        ctx->reply && ctx->reply->error() == QNetworkReply::OperationCanceledError &&
        !ctx->stalled && !ctx->pastDeadline;
    if (!cancelled)
        qCWarning(txService).noquote() << "AI request failed ·" << redactedUrl(ctx->url)
                                       << "· HTTP" << httpStatus << "·" << errorText.left(200);
    if (ctx->request.onFailure) {
        AiFailure failure;
        failure.text = text;
        failure.headline = tr("AI 请求失败 · %1 (HTTP %2)").arg(errorText, QString::number(httpStatus));
        if (withCapture) {
            failure.message = aiprofile::serviceMessage(ctx->rawCapture).left(500);
            failure.detail = capture.left(kFailureDetailChars);
        } else {
            failure.detail = detail;
        }
        failure.hint = hint.trimmed();
        ctx->request.onFailure(failure);
        return;
    }
    if (ctx->onError)
        ctx->onError(text);
}

void AiApiService::reportEmptyStream(const ContextPtr& ctx, int httpStatus)
{
    QString model = ctx->request.model;
    if (model.isEmpty())
        model = ConfigManager::instance().aiChatModel();
    // What the stream held that no event turned into text: the whole capture
    // when nothing was an event at all (a web page, a plain error body).
    const QByteArray residue = ctx->sawDataEvent
                                   ? ctx->unusedData + ctx->cutter.pendingLine().left(500)
                                   : ctx->rawCapture;
    const QString examined = QString::fromUtf8(residue.left(500)).trimmed();
    const QString lower = aiprofile::detail::asciiLower(examined);
    const QString urlText = redactedUrl(ctx->url);
    QString text;
    if (examined.startsWith(QLatin1Char('<')) || lower.contains(QLatin1String("<!doctype")) ||
        lower.contains(QLatin1String("<html")) || lower.contains(QLatin1String("enable javascript")) ||
        lower.contains(QLatin1String("<title>"))) {
        text = tr("AI endpoint 配错了 — 返回的是网页 HTML 而非 API 响应。"
                  "\n当前 endpoint: %1"
                  "\n请打开「设置 · AI」填入正确的 API endpoint:"
                  "\n• Anthropic Messages: %2"
                  "\n• OpenAI Chat Completions: %3"
                  "\n中转/代理服务须填对路径,通常包含 /v1/messages 或 /v1/chat/completions"
                  "\n(留空则按 Provider 默认值)")
                   .arg(urlText.isEmpty() ? tr("(默认)") : urlText,
                        AnthropicProvider().defaultEndpoint(),
                        OpenAiChatProvider().defaultEndpoint());
    } else if (!ctx->parseContext.sawProtocolEvent) {
        // Nothing of the protocol at all: another protocol's stream, a plain
        // error body, an empty answer. The key and the model are not what
        // went wrong here, the address or the protocol is.
        text = tr("AI 服务的回答不是预期的流式格式 (HTTP %1, endpoint=%2):%3"
                  "\n请检查「设置 · AI」里的地址和服务商是否与该服务匹配(协议不同的服务返回的流也不同)")
                   .arg(QString::number(httpStatus), urlText,
                        examined.isEmpty() ? tr("(空)") : examined.left(300));
    } else {
        text = tr("AI 流没有文本内容 (HTTP %1, model=%2)").arg(QString::number(httpStatus), model);
        if (!residue.isEmpty())
            text += tr(" · 未消化 SSE 残留:%1").arg(examined.left(300));
        text += tr("\n请检查:① 模型是否支持 Vision(claude-sonnet-4 / claude-opus-4 / gpt-4o)"
                   "② API Key 是否有效有余额 ③ 设置 · AI Provider 是否与 endpoint/key 匹配");
    }
    qCWarning(txService).noquote() << "AI · HTTP 200 但 0 delta · sseBuffer remainder ="
                                   << residue.size() << "bytes ·"
                                   << QString::fromUtf8(residue.left(500));
    ctx->ended = true;
    if (ctx->onError)
        ctx->onError(text);
}

bool AiApiService::cancel(quint64 requestId)
{
    if (requestId == 0)
        return false;
    for (const ContextPtr& ctx : m_contexts) {
        if (ctx->id != requestId)
            continue;
        if (ctx->ended)
            return false;
        qCInfo(txService).noquote() << "AI request · cancelled by the caller · retryAttempt ="
                                    << ctx->retryAttempt;
        // Ended first, so neither the abort's finished signal nor a pending
        // retry timer reaches a callback.
        ctx->ended = true;
        const ContextPtr keep = ctx;
        finishContext(keep);
        return true;
    }
    return false;
}

void AiApiService::finishContext(const ContextPtr& ctx)
{
    ctx->ended = true;
    for (QTimer** timer : {&ctx->stallTimer, &ctx->deadlineTimer}) {
        if (!*timer)
            continue;
        (*timer)->stop();
        (*timer)->disconnect(this);
        (*timer)->deleteLater();
        *timer = nullptr;
    }
    if (QNetworkReply* reply = ctx->reply) {
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    ctx->reply = nullptr;
    const bool wasActive = m_contexts.removeOne(ctx);
    if (wasActive)
        emit requestFinished();
}

}  // namespace tessary
