/*
 * Drives one chat turn as a loop: send the conversation, stream the answer, run the tools it asks
 * for, add calls and results to the raw history, and send again. The turn ends on an answer that
 * asks for no tools, on a failure, at the round or repeat limit, or on abort(). Work that comes
 * back later, from the service or a zero timer, first checks that the session still exists, that
 * the turn is unfinished and that the turn serial is unchanged. finishRecord() closes the turn's
 * record before done or error is emitted, so listeners find it complete.
 */
#include "ai/aichatsession.h"

#include "ai/aiapiservice.h"
#include "ai/historytrim.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "mcp/aishot.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/tools/mcptools_jsonargs.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>

#include <limits>

namespace tessary {

namespace {

// QJsonObject keeps its keys sorted, so equal arguments give equal text. The repeat check in
// onFinishedChunk() relies on that.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The signal carries int; a sum past its range reports the largest int
// rather than a negative count.
int asSignalCount(quint32 n)
{
    return n > quint32(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(n);
}

}  // namespace

AiChatSession::AiChatSession(QObject* parent)
    : QObject(parent)
{
    // Needed for the type to travel by value through queued signal connections.
    qRegisterMetaType<AiToolStep>("tessary::AiToolStep");
}

AiChatSession::~AiChatSession()
{
    abort();
}

QString AiChatSession::chatCompletionsNote()
{
    return tr("> 说明:当前是 OpenAI 模型(Chat Completions 路径),不会调用 Tessary 的截图/历史/标注工具。"
              "如需工具能力,可:① 切到 Anthropic Claude 模型;② 或在「设置 · AI」开启「OpenAI 走 Responses API」开关。\n\n");
}

bool AiChatSession::isResponsesApiActive() const
{
    return m_request.provider == AiRequest::OpenAI && ConfigManager::instance().aiUseResponsesApi();
}

// Anything that is not Responses counts as Messages, Chat Completions included; that path is sent
// without tools, so it normally adds no raw history.
aihistory::RawFormat AiChatSession::rawFormat() const
{
    return isResponsesApiActive() ? aihistory::RawFormat::Responses : aihistory::RawFormat::Messages;
}

// Aborts a running turn before touching any field, because abort() still writes the end of the old
// turn into m_record and cancels by the old request id.
void AiChatSession::start(const AiRequest& request)
{
    if (isRunning())
        abort();
    m_request = request;
    // The raw history of this turn is built in m_rawHistory and put into each request by
    // roundRequest(), so whatever the caller passed here is dropped.
    m_request.rawHistory = QJsonArray();
    m_overflowRetries = 0;
    m_trimNoticeShown = false;
    m_trimmedPending = 0;
    m_retrying = false;
    m_rawHistory = QJsonArray();
    m_roundText.clear();
    m_fullText.clear();
    m_inputTokens = 0;
    m_outputTokens = 0;
    m_round = 0;
    m_lastSignature.clear();
    m_repeatCount = 0;
    m_finished = false;
    m_started = true;
    // m_finished is false again by now, so only the new serial tells callbacks and timers left
    // over from the previous turn that they are stale.
    ++m_turnSerial;
    m_reply = nullptr;
    m_record = AiTurnRecord();
    m_record.model = request.model.isEmpty() ? ConfigManager::instance().aiChatModelEffective()
                                             : request.model;
    m_timer.start();
    // Runs directly, not through the event loop: roundStarted, and error if the service refuses
    // the request, can be emitted before start() returns.
    sendCurrent();
}

AiRequest AiChatSession::roundRequest() const
{
    AiRequest r = m_request;
    r.rawHistory = m_rawHistory;
    return r;
}

// Sends from the event loop once the current callback has unwound. A stop or a new start() in
// between makes the timer do nothing.
void AiChatSession::scheduleSend()
{
    QPointer<AiChatSession> self(this);
    const quint64 serial = m_turnSerial;
    QTimer::singleShot(0, this, [self, serial] {
        if (self && !self->m_finished && self->m_turnSerial == serial)
            self->sendCurrent();
    });
}

// Model text goes to three places: m_roundText, which the next request repeats to the model,
// m_fullText, which done reports, and the record's current round. Notes skip m_roundText and land
// in the round's note.
void AiChatSession::appendText(const QString& text, bool forModel)
{
    if (forModel)
        m_roundText += text;
    m_fullText += text;
    // The program's notes are kept apart, so the answer that later requests
    // carry back to the model is only what the model wrote.
    if (!m_record.rounds.isEmpty())
        (forModel ? m_record.rounds.last().text : m_record.rounds.last().note) += text;
    emit textDelta(text);
}

// Sends either a new round or, after a context overflow, the same round again. The retry flag is
// read and cleared at once so that it covers this one send.
void AiChatSession::sendCurrent()
{
    // The slimmed history is stored back, so later rounds start from it.
    m_rawHistory = slimOldScreenshots(m_rawHistory, kKeptToolImages);
    AiRequest request = roundRequest();

    const bool retry = m_retrying;
    m_retrying = false;
    if (!retry) {
        // The round must exist before any appendText() call, which writes into the last round of
        // the record. A retry reuses the round already there, so a resend is not counted as
        // another round.
        m_record.rounds.append(AiTurnRound());
        emit roundStarted(int(m_record.rounds.size()));
    }

    const bool ownerTools = !m_request.tools.isEmpty();
    if (m_request.provider == AiRequest::Anthropic) {
        // The owner's list is already in this protocol's shape.
    } else if (isResponsesApiActive()) {
        // The owner's list only decides whether tools are offered; the definitions sent are the
        // dispatcher's, in the OpenAI shape.
        if (ownerTools)
            request.tools = McpToolDispatcher::instance().toolsListForOpenAi();
    } else {
        // Chat Completions goes out without tools. The round and retry conditions keep the
        // explanation to one per turn, and it appears only when the owner had asked for tools.
        request.tools = QJsonArray();
        if (ownerTools && m_round == 0 && !retry)
            appendText(chatCompletionsNote(), false);
    }
    m_roundText.clear();

    // Comes after the tools are settled, so the budget is worked out from the request with the
    // tools it will really carry.
    applyHistoryBudget(request);

    QPointer<AiChatSession> self(this);
    const quint64 serial = m_turnSerial;
    auto live = [self, serial] {
        return self && !self->m_finished && self->m_turnSerial == serial;
    };
    request.onContextOverflow = [self, live](const QString& message) {
        if (live())
            self->retryAfterOverflow(message);
    };
    request.onRetryWait = [self, live](int waitMs, int httpStatus, bool serverAsked) {
        if (live())
            emit self->retryWaiting(waitMs, httpStatus, serverAsked);
    };
    // Joins headline, message and hint by line breaks, leaving out a message the headline already
    // contains: headline "A: x" with message "x" and hint "y" shows "A: x" and "y".
    request.onFailure = [self, live](const AiFailure& failure) {
        if (!live())
            return;
        // The card shows what failed and the service's words; the raw
        // answer stays behind its detail toggle.
        QStringList shown{failure.headline};
        if (!failure.message.isEmpty() && !failure.headline.contains(failure.message))
            shown << failure.message;
        if (!failure.hint.isEmpty())
            shown << failure.hint;
        const QString message = shown.join(QLatin1Char('\n'));
        self->finishRecord(AiTurnEnd::Error, message);
        // Must follow finishRecord(), which clears errorDetail. From that call on live() is false,
        // so a second report of the same request would be ignored.
        self->m_record.errorDetail = failure.detail;
        emit self->error(message);
    };
    // A refusal runs the error callback inside this call and returns null with id 0, which leaves
    // abort() nothing to cancel.
    m_reply = AiApiService::instance().sendStreaming(
        request,
        [self, live](const AiChunk& chunk) {
            if (live())
                self->onChunk(chunk);
        },
        // Refusals before anything was sent come here as one text.
        [self, live](const QString& message) {
            if (!live())
                return;
            self->finishRecord(AiTurnEnd::Error, message);
            emit self->error(message);
        },
        &m_requestId);
}

// Trims before sending. What was cut is written back to the session, so the next round starts from
// the shorter history and does not drop and count the same messages again.
void AiChatSession::applyHistoryBudget(AiRequest& request)
{
    const int dropped = aihistory::trim(request, rawFormat(), aihistory::proactiveBudget(request));
    if (dropped <= 0)
        return;
    m_request.messages = request.messages;
    m_rawHistory = request.rawHistory;
    qCInfo(txService).noquote() << "AiChatSession: 历史超出上下文窗口预算，发送前裁掉" << dropped << "条";
    noteHistoryTrimmed(dropped);
}

void AiChatSession::noteHistoryTrimmed(int count)
{
    m_trimmedPending += count;
}

// Waits for the first text or final chunk, so several trims before an answer become one notice: 4
// messages dropped before sending and 6 more after an overflow are reported as 10. It is shown at
// most once per turn.
void AiChatSession::flushTrimNotice()
{
    if (m_trimmedPending <= 0 || m_trimNoticeShown)
        return;
    m_trimNoticeShown = true;
    const QString notice =
        tr("> 说明：对话已经很长，这次省略了较早的 %n 条消息，模型看不到它们了。要引用前面的内容，请把关键信息重新说一遍。\n\n",
           nullptr, m_trimmedPending);
    m_trimmedPending = 0;
    appendText(notice, false);
}

// Usage adds up over all rounds of the turn. Chunks with usage alone stop after the counting and
// do not bring out the trim notice.
void AiChatSession::onChunk(const AiChunk& chunk)
{
    m_inputTokens = aiprofile::saturatingAdd(m_inputTokens, chunk.inputTokens);
    m_outputTokens = aiprofile::saturatingAdd(m_outputTokens, chunk.outputTokens);
    if (chunk.text.isEmpty() && !chunk.done)
        return;
    flushTrimNotice();
    if (!chunk.text.isEmpty())
        appendText(chunk.text, true);
    if (!chunk.done)
        return;

    // Both conditions are needed: calls that arrive with another stop reason are not run, and the
    // turn ends with that reason instead.
    if (!chunk.toolUses.isEmpty() && chunk.stopReason == QLatin1String("tool_use")) {
        // Tools run after the transport's callback has returned: some wait
        // in a local event loop, and an abort before then runs none of them.
        QPointer<AiChatSession> self(this);
        const quint64 serial = m_turnSerial;
        QTimer::singleShot(0, this, [self, serial, chunk] {
            if (self && !self->m_finished && self->m_turnSerial == serial)
                self->onFinishedChunk(chunk);
        });
        return;
    }
    finishRecord(AiTurnRecord::endFromStopReason(chunk.stopReason), QString());
    emitDone();
}

// The text holds all rounds of the turn, the program's own notes included.
void AiChatSession::emitDone()
{
    emit done(m_fullText, asSignalCount(m_inputTokens), asSignalCount(m_outputTokens));
}

// Handles an answer that asks for tools: records the calls, runs them in order, records the
// results and schedules the next round.
void AiChatSession::onFinishedChunk(const AiChunk& chunk)
{
    m_round += 1;
    // m_round counts answers that asked for tools, and the one that reaches kMaxLoopCount is not
    // run. With a limit of 3, the first two run their tools and the third ends the turn.
    if (m_round > kMaxLoopCount - 1) {
        qCWarning(txService).noquote() << "AiChatSession: hit kMaxLoopCount" << kMaxLoopCount
                                       << "— finishing gracefully with partial result";
        finishRecord(AiTurnEnd::LoopLimit, QString());
        emitDone();
        return;
    }

    const bool responses = rawFormat() == aihistory::RawFormat::Responses;
    if (responses) {
        // In this format each call is an item of its own, matched to its output by call_id. The
        // calls are added before any tool runs, so they precede the outputs runToolCall() appends.
        for (const AiToolUse& call : chunk.toolUses) {
            m_rawHistory.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function_call")},
                                            {QStringLiteral("call_id"), call.id},
                                            {QStringLiteral("name"), call.name},
                                            {QStringLiteral("arguments"), compact(call.input)}});
        }
    } else {
        QJsonArray content;
        // The Messages API rejects empty text blocks, so a round that brought only tool calls gets
        // none.
        if (!m_roundText.isEmpty())
            content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                       {QStringLiteral("text"), m_roundText}});
        for (const AiToolUse& call : chunk.toolUses) {
            content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_use")},
                                       {QStringLiteral("id"), call.id},
                                       {QStringLiteral("name"), call.name},
                                       {QStringLiteral("input"), call.input}});
        }
        m_rawHistory.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                        {QStringLiteral("content"), content}});
    }

    QPointer<AiChatSession> self(this);
    const quint64 serial = m_turnSerial;
    QJsonArray results;
    QString signature;
    for (const AiToolUse& call : chunk.toolUses) {
        runToolCall(call, &results, &signature);
        // A tool that waited in a local event loop may have seen the user
        // stop the turn, or the session go away.
        if (!self || m_finished || m_turnSerial != serial)
            return;
    }
    // The Messages API expects the results of all calls of one assistant message together in the
    // user message right after it; hence they are collected first and appended once.
    if (!responses)
        m_rawHistory.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                        {QStringLiteral("content"), results}});

    // The first round with a signature sets the count to 0 and each identical one after it adds 1.
    // Were kMaxRepeats 2, the fourth identical round in a row would end the turn; any different
    // round starts over.
    if (!signature.isEmpty() && signature == m_lastSignature) {
        m_repeatCount += 1;
        if (m_repeatCount > kMaxRepeats) {
            qCWarning(txService).noquote()
                << "AiChatSession: stuck loop detected (same action+result x" << m_repeatCount
                << ") — finishing gracefully";
            finishRecord(AiTurnEnd::Stuck, QString());
            emitDone();
            return;
        }
    } else {
        m_repeatCount = 0;
        m_lastSignature = signature;
    }

    qCInfo(txService).noquote() << "AiChatSession: loop round" << m_round << "after"
                                << chunk.toolUses.size() << "tool_use call(s)";
    scheduleSend();
}

// Runs one call to its end, reports and records it, then stores its result in the shape the
// current format needs. It also adds the call to the round's signature.
void AiChatSession::runToolCall(const AiToolUse& call, QJsonArray* messagesResults,
                                QString* signature)
{
    AiToolStep step;
    step.id = call.id;
    step.name = call.name;
    // The step shown and recorded carries the sanitized arguments, while the dispatcher and the
    // signature below use the input as the model gave it.
    step.args = AiTurnRecord::sanitizeArgs(call.input);
    step.state = AiToolStep::State::Running;
    emit toolStarted(step);

    QPointer<AiChatSession> self(this);
    QElapsedTimer watch;
    watch.start();
    const QJsonObject result =
        McpToolDispatcher::instance().dispatch(QStringLiteral("ai_chat"), call.name, call.input);
    step.ms = watch.elapsed();
    // The tool may have run an event loop in which the session was deleted; no member may be
    // touched before this check.
    if (!self)
        return;

    const bool isError = result.value(QLatin1String("isError")).toBool();
    // The summary is part of the signature, so rounds match only if name, arguments, error flag
    // and summary all agree. One call adds, for example, name:{"id":7}=>:summary;
    const QString summary = summarizeDispatchResult(result);
    step.result = resultTextFromDispatch(result);
    if (isError) {
        // An error whose text yields a gate is recorded as Denied, any other error as Error.
        step.gate = AiTurnRecord::deniedGate(step.result);
        step.state = step.gate.isEmpty() ? AiToolStep::State::Error : AiToolStep::State::Denied;
    } else {
        step.state = AiToolStep::State::Ok;
    }
    *signature += call.name + QLatin1Char(':') + compact(call.input)
                  + (isError ? QStringLiteral("=>E:") : QStringLiteral("=>:")) + summary
                  + QLatin1Char(';');

    // Pictures of tools that make new ones become files and history shots;
    // a shot that was only looked at is reported as the shot it already is,
    // so reading the history never adds rows that push real captures out.
    QList<aishot::Persisted> saved;
    if (aishot::producesNewImage(call.name)) {
        saved = aishot::persistResultImages(result);
    } else if (!isError) {
        // A missing id reads as 0, which skips the lookup and leaves the list empty.
        const qint64 id = mcptools::jsonInt64(call.input, QStringLiteral("id"), 0);
        const ShotRecord shot = id > 0 ? StorageService::instance().findShot(id) : ShotRecord();
        if (shot.id > 0) {
            aishot::Persisted existing;
            existing.shotId = shot.id;
            existing.path = shot.path;
            // Adds one entry per picture in the result, all naming the same shot. Two pictures of
            // shot 7 put 7 into step.shots once but emit toolImageReturned twice.
            for (const QJsonValue& v : result.value(QLatin1String("content")).toArray()) {
                if (v.toObject().value(QLatin1String("type")).toString() == QLatin1String("image"))
                    saved.append(existing);
            }
        }
    }
    for (const aishot::Persisted& p : saved) {
        if (p.shotId > 0 && !step.shots.contains(p.shotId))
            step.shots.append(p.shotId);
    }

    if (!m_record.rounds.isEmpty())
        m_record.rounds.last().steps.append(step);
    emit toolFinished(step);
    for (const aishot::Persisted& p : saved) {
        // A slot of the previous signal may have deleted the session, so it is checked before each
        // further emit.
        if (!self)
            return;
        emit toolImageReturned(call.name, p.shotId, p.path);
    }
    if (!self)
        return;

    // Responses outputs go straight into the raw history; Messages blocks go to the caller, which
    // wraps them in one user message.
    if (rawFormat() == aihistory::RawFormat::Responses) {
        m_rawHistory.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function_call_output")},
                                        {QStringLiteral("call_id"), call.id},
                                        {QStringLiteral("output"), buildResponsesToolOutputFromDispatch(result)}});
    } else {
        QJsonObject block{{QStringLiteral("type"), QStringLiteral("tool_result")},
                          {QStringLiteral("tool_use_id"), call.id},
                          {QStringLiteral("content"), buildToolResultContentFromDispatch(result)}};
        if (isError)
            block.insert(QStringLiteral("is_error"), true);
        messagesResults->append(block);
    }
}

// Resends only if a retry is left and the trim really dropped something, since the same request
// would overflow again. Otherwise the service's message ends the turn as an error.
void AiChatSession::retryAfterOverflow(const QString& message)
{
    m_reply = nullptr;
    AiRequest request = roundRequest();
    if (m_overflowRetries < kMaxOverflowRetries) {
        const int dropped =
            aihistory::trim(request, rawFormat(), aihistory::retryBudget(request, rawFormat()));
        if (dropped > 0) {
            m_overflowRetries += 1;
            m_request.messages = request.messages;
            m_rawHistory = request.rawHistory;
            qCInfo(txService).noquote() << "AiChatSession: 服务端报上下文超长，裁掉" << dropped
                                        << "条后重试 · 第" << m_overflowRetries << "次";
            noteHistoryTrimmed(dropped);
            m_retrying = true;
            scheduleSend();
            return;
        }
    }
    finishRecord(AiTurnEnd::Error, message);
    emit error(message);
}

// Sets m_finished, which turns off the callbacks and timers of this turn. It emits nothing;
// callers signal afterwards. The duration is 0 if no turn ever started the timer.
void AiChatSession::finishRecord(AiTurnEnd end, const QString& error)
{
    m_record.end = end;
    m_record.error = error;
    m_record.errorDetail.clear();
    m_finished = true;
    m_record.ms = m_timer.isValid() ? m_timer.elapsed() : 0;
    m_record.inputTokens = m_inputTokens;
    m_record.outputTokens = m_outputTokens;
}

// Emits neither done nor error itself. With no turn running it merely forgets the reply pointer.
void AiChatSession::abort()
{
    const bool wasRunning = m_started && !m_finished;
    const quint64 requestId = m_requestId;
    m_requestId = 0;
    // Comes before the cancelling below, so callbacks set off by ending the request already find
    // the turn finished and stay silent.
    if (wasRunning)
        finishRecord(AiTurnEnd::Stopped, QString());
    // Follows the request through its retries: a back-off wait is ended too,
    // so nothing is sent after a stop.
    if (wasRunning && requestId != 0)
        AiApiService::instance().cancel(requestId);
    // After its end the turn's last reply is left to finish by itself; an
    // abort then would only be reported as a failure of a request that did not fail.
    if (!wasRunning) {
        m_reply = nullptr;
        return;
    }
    if (m_reply) {
        // Covers a reply still running after the cancel. The member is cleared first because
        // QNetworkReply::abort() can run finished handlers before it returns.
        QPointer<QNetworkReply> reply = m_reply;
        m_reply = nullptr;
        if (reply && reply->isRunning())
            reply->abort();
    }
}

}  // namespace tessary
