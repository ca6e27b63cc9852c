#pragma once

// One chat turn of the in-app AI chat: streams the answer, runs the model's
// tool calls one after another through the program's own MCP registry (source
// "ai_chat"), hands the results back in the protocol's own form and sends the
// next round, until the model answers without tools. Guarded by a round
// limit, a repetition rule, a history budget before every send and trimmed
// retries after a context overflow. Everything it does goes into the turn
// record, which the owner reads after done or error. GUI thread only.

#include "ai/aihistory.h"
#include "ai/airequest.h"
#include "ai/aiturnrecord.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

namespace tessary {

class AiChatSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLoopCount = 80;      // tool rounds stay below this
    static constexpr int kMaxRepeats = 3;         // the 4th repeat of a round ends the turn
    static constexpr int kMaxOverflowRetries = 3;
    static constexpr int kKeptToolImages = 1;     // newest tool-result images sent again

    explicit AiChatSession(QObject* parent = nullptr);
    ~AiChatSession() override;

    // Begins a new turn; a session may be started again after a turn ended.
    void start(const AiRequest& request);
    // Ends a running turn "stopped" without a signal; safe at any time.
    void abort();
    const AiTurnRecord& record() const { return m_record; }
    bool isRunning() const { return m_started && !m_finished; }

    // A dispatcher result in the shapes the model and the record need.
    QJsonArray buildToolResultContentFromDispatch(const QJsonObject& result) const;
    QJsonArray buildResponsesToolOutputFromDispatch(const QJsonObject& result) const;
    QString resultTextFromDispatch(const QJsonObject& result) const;
    QString summarizeDispatchResult(const QJsonObject& result) const;
    // The raw history with all but the newest `keep` tool-result images
    // replaced by a short text.
    QJsonArray slimOldScreenshots(const QJsonArray& history, int keep) const;

    static QString chatCompletionsNote();
    static QString oldScreenshotPlaceholder();

signals:
    void roundStarted(int round);
    void textDelta(const QString& chunk);
    void toolStarted(const tessary::AiToolStep& step);
    void toolFinished(const tessary::AiToolStep& step);
    void toolImageReturned(const QString& toolName, qint64 historyShotId, const QString& thumbPath);
    // The service failed an attempt and the transport waits this long before
    // the next; serverAsked: the service named the wait (Retry-After).
    void retryWaiting(int waitMs, int httpStatus, bool serverAsked);
    void done(const QString& finalText, int totalInputTokens, int totalOutputTokens);
    void error(const QString& message);

private:
    void sendCurrent();
    void onChunk(const AiChunk& chunk);
    void onFinishedChunk(const AiChunk& chunk);
    void runToolCall(const AiToolUse& call, QJsonArray* messagesResults, QString* signature);
    void retryAfterOverflow(const QString& message);
    void finishRecord(AiTurnEnd end, const QString& error);
    void emitDone();
    void noteHistoryTrimmed(int count);
    void flushTrimNotice();
    void applyHistoryBudget(AiRequest& request);
    void appendText(const QString& text, bool forModel);
    bool isResponsesApiActive() const;
    aihistory::RawFormat rawFormat() const;
    AiRequest roundRequest() const;
    void scheduleSend();

    QPointer<QNetworkReply> m_reply;
    quint64 m_requestId = 0;  // AiApiService's id of the request in flight
    AiRequest m_request;
    QJsonArray m_rawHistory;
    QString m_roundText;
    QString m_fullText;
    quint32 m_inputTokens = 0;
    quint32 m_outputTokens = 0;
    int m_round = 0;
    int m_overflowRetries = 0;
    bool m_trimNoticeShown = false;
    int m_trimmedPending = 0;
    bool m_retrying = false;
    QString m_lastSignature;
    int m_repeatCount = 0;
    bool m_finished = false;
    bool m_started = false;
    // Every start bumps it, so a timer or callback of an earlier turn of
    // this session never acts on a later one.
    quint64 m_turnSerial = 0;
    AiTurnRecord m_record;
    QElapsedTimer m_timer;
};

}  // namespace tessary
