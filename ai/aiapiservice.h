#pragma once

// Sends every AI request of the program and streams the answer back: fills in
// key, endpoint and model from the active profile, picks the wire adapter from
// the request's provider, cuts the server-sent events as bytes arrive, retries
// transient failures (1 s, 2 s, 4 s) and turns every failure into one text.
//
// Per request the caller gets text and usage chunks in stream order, at most
// one chunk with `done` set, and at most one error text (or, for a recognised
// context overflow, one onContextOverflow call instead); nothing after
// requestFinished(). Refusals (no key, no endpoint, a key over plain http to a
// host that is not loopback) call onError before sendStreaming returns.
//
// To cancel, call cancel() with the id sendStreaming handed out: it ends the
// request wherever it is (an attempt in flight, or the wait before a retry)
// and reports nothing. Aborting the returned reply still works for the first
// attempt, but then ends with a failure text; once a retry has been scheduled
// the returned pointer is null.
//
// A misbehaving service is bounded: the reply is read through a small buffer
// (the network layer stops reading the socket while it is full), an answer
// keeps at most kMaxReplyChars characters, an attempt that brings no new line
// for the stall time or runs past the reply deadline fails, and an event that
// is not UTF-8 fails the request with a text that says so. A 429 or 503 that
// names its wait (Retry-After, seconds or an HTTP date) is retried after that
// wait when it fits the retry budget.

#include "ai/airequest.h"
#include "core/quitnetwork.h"
#include "core/singleton.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDateTime;

class QNetworkReply;
class QTimer;

namespace tessary {

class AiApiService : public QObject, public Singleton<AiApiService> {
    Q_OBJECT
public:
    using ChunkCallback = std::function<void(const AiChunk&)>;
    using ErrorCallback = std::function<void(const QString&)>;

    AiApiService();
    ~AiApiService() override;

    // Either callback may be empty. Returns the first attempt's reply, null
    // when the request was refused before anything was sent.
    // `requestId`, when given, receives an id for cancel() (0 when refused).
    QPointer<QNetworkReply> sendStreaming(const AiRequest& request, ChunkCallback onChunk,
                                          ErrorCallback onError, quint64* requestId = nullptr);
    // Ends the request with that id at once, through its retries, without
    // calling either callback. False when it already ended or is unknown.
    bool cancel(quint64 requestId);

    // The active profile has a key, or its preset is a local service that needs none.
    bool hasApiKey() const;

    // Requests accepted and not yet finished.
    int activeCount() const;

    // An attempt that brings no new line for this long fails as timed out (120 s).
    static constexpr int kDefaultStallTimeoutMs = 120000;
    // An attempt still answering after this long fails, however it trickles (10 min).
    static constexpr int kDefaultReplyDeadlineMs = 10 * 60 * 1000;
    // Largest unfinished event kept while waiting for its end (32 MiB).
    static constexpr qsizetype kMaxPendingEventBytes = qsizetype(32) * 1024 * 1024;
    // Most characters of text and tool arguments one answer may bring.
    static constexpr qsizetype kMaxReplyChars = qsizetype(4) * 1024 * 1024;
    // Bytes of a reply buffered ahead of the reading (the socket waits beyond).
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    // Most bytes cut into events in one go; the rest waits for the next pass
    // of the event loop.
    static constexpr qint64 kReadSliceBytes = 64 * 1024;
    // Most bytes left waiting to be read before the request fails (64 MiB).
    static constexpr qint64 kMaxBacklogBytes = qint64(64) * 1024 * 1024;
    // The longest a request waits in all for its retries when the service
    // names the wait; a longer wait fails at once and says so.
    static constexpr int kRetryWaitBudgetMs = 60000;
    // Tests only: shorter limits for the requests sent afterwards (0: the default).
    void setStallTimeoutMsForTesting(int ms);
    void setReplyDeadlineMsForTesting(int ms);

    // A Retry-After value as a wait from `now`: whole seconds, or an HTTP
    // date (IMF-fixdate, RFC 850 or asctime); nothing when it is neither.
    // A date in the past is a wait of 0.
    static std::optional<qint64> retryAfterMs(const QByteArray& value, const QDateTime& now);

signals:
    void requestStarted();
    void requestFinished();

private:
    struct RequestContext;
    using ContextPtr = std::shared_ptr<RequestContext>;

    void doSendInternal(const ContextPtr& ctx);
    void onReadyRead(const ContextPtr& ctx);
    bool takeSlice(const ContextPtr& ctx, bool countsAsData);
    void continueLater(const ContextPtr& ctx, void (AiApiService::*step)(const ContextPtr&));
    void onFinished(const ContextPtr& ctx);
    void onStalled(const ContextPtr& ctx);
    void onDeadline(const ContextPtr& ctx);
    // Starts (creating it the first time) the attempt's timer that ends it
    // after `ms` without what it watches for.
    void startWatch(const ContextPtr& ctx, QTimer** timer, int ms,
                    void (AiApiService::*onTimeout)(const ContextPtr&));
    void drainSseBuffer(const ContextPtr& ctx, const QByteArray& bytes);
    void emitFinishedChunkOnce(const ContextPtr& ctx);
    bool shouldRetry(const ContextPtr& ctx, int httpStatus, int networkError,
                     bool serverNamedWait) const;
    void reportFailure(const ContextPtr& ctx, int httpStatus, const QString& errorText,
                       bool withCapture, const QString& detail = QString());
    void reportEmptyStream(const ContextPtr& ctx, int httpStatus);
    void finishContext(const ContextPtr& ctx);

    QList<ContextPtr> m_contexts;
    QuitReleasedNetwork m_network;
    int m_stallTimeoutMs = kDefaultStallTimeoutMs;
    int m_replyDeadlineMs = kDefaultReplyDeadlineMs;
    quint64 m_nextRequestId = 0;
};

}  // namespace tessary
