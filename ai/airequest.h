#pragma once

// The protocol-neutral records of one AI request and its streamed answer.
// Callers build an AiRequest, the transport (AiApiService) picks the wire
// adapter from `provider` and hands the answer back as AiChunk records.
// Plain value types, copied freely, GUI thread only.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

namespace tessary {

struct AiMessage {
    enum Role : qint32 { User = 0, Assistant = 1 };

    Role role = User;
    QString text;   // sent even when empty
    QPixmap image;  // null: none; only User messages send their picture
};

// A failed request in the parts a window shows apart.
struct AiFailure {
    QString text;      // the whole text the error callback would get
    QString headline;  // its first line: what failed, with the HTTP status
    QString message;   // the service's own words, when it gave any; else empty
    QString hint;      // advice of the program (the model hint); else empty
    QString detail;    // the raw answer or event as received, for a closer look
};

struct AiRequest {
    enum Provider : qint32 { Anthropic = 0, OpenAI = 1, Custom = 2 };

    QList<AiMessage> messages;  // oldest first
    QString model;              // empty: the active profile's effective model
    Provider provider = Anthropic;
    QString endpoint;           // base URL override; empty: the active profile's
    QString apiKey;             // key override
    int maxTokens = 0;          // <= 0: aiRequestMaxTokens decides
    bool noRetry = false;       // never repeat a failed attempt
    bool useRequestKey = false; // use apiKey as given, even when empty
    bool allowEmptyKey = false; // send even when no key is found
    QJsonArray tools;           // in the chosen protocol's shape (Anthropic, Responses)
    QJsonArray rawHistory;      // protocol-native items of earlier tool rounds
    QString system;             // empty: none
    // When set, a final HTTP failure recognised as a context-window overflow
    // (before any text arrived) goes here instead of the error callback.
    std::function<void(const QString&)> onContextOverflow;
    // When set, told before each wait for a retry: the wait in milliseconds,
    // the HTTP status of the failed attempt (0 without one) and whether the
    // service named the wait itself (Retry-After).
    std::function<void(int waitMs, int httpStatus, bool serverAsked)> onRetryWait;
    // When set, a final failure comes here in its parts instead of as one
    // text to the error callback (the context-overflow rule above still holds).
    std::function<void(const AiFailure&)> onFailure;

    // "anthropic" -> Anthropic, "openai" -> OpenAI, "custom" -> Custom;
    // anything else -> Anthropic.
    static Provider providerFromId(const QString& providerId);
};

struct AiToolUse {
    QString id;         // the service's call id
    QString name;       // tool name
    QJsonObject input;  // arguments; empty until complete and valid
};

struct AiChunk {
    QString text;             // delta to append; empty in usage and final chunks
    bool done = false;        // only on the single final chunk
    quint32 inputTokens = 0;  // reported in this chunk, else 0
    quint32 outputTokens = 0;
    QString stopReason;       // final chunk: "end_turn", "tool_use", "max_tokens", ...
    QList<AiToolUse> toolUses;  // final chunk: every tool call, in opening order
};

// What an adapter keeps between the events of one request.
struct AiSseParseContext {
    QList<AiToolUse> toolUses;
    int currentIndex = -1;  // tool call whose arguments are arriving; -1: none
    QString partialJson;
    QString stopReason;
    // Set by an adapter when the service reports a failure inside the stream
    // (the event's own message); the transport then fails the request
    // without a final chunk.
    QString streamError;
    // Anthropic: the opening message event reported input tokens, so the
    // closing delta's figure is not counted again.
    bool inputTokensSeen = false;
    // An event of the adapter's own protocol arrived: a stream without one
    // is not the answer the request asked for.
    bool sawProtocolEvent = false;
};

// The output-token limit the request asks for: maxTokens when above 0, else
// the active profile's known maximum output when it is at most 2047, else 2048.
int aiRequestMaxTokens(const AiRequest& request);

}  // namespace tessary
