#pragma once

// The account of one assistant turn of the in-app AI chat: how it ended,
// which model answered, what it cost, each round's text and each tool call
// with its redacted arguments, result, state and the gate that refused it.
// Kept in the history database as the JSON text of toJsonString.

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <algorithm>
#include <optional>

namespace tessary {

enum class AiTurnEnd {
    Running = 0,
    Completed = 1,
    Stopped = 2,
    Truncated = 3,
    LoopLimit = 4,
    Stuck = 5,
    Error = 6,
};

struct AiToolStep {
    enum class State { Running = 0, Ok = 1, Error = 2, Denied = 3 };

    QString id;
    QString name;
    QString args;    // redacted, clipped compact JSON
    QString result;
    State state = State::Running;
    qint64 ms = 0;
    QString gate;    // "automation", "recording", "screenshot", "delete" or empty
    QList<qint64> shots;

    // The first line of the result, trimmed.
    QString resultHeadline() const;

    bool operator==(const AiToolStep& o) const
    {
        return id == o.id && name == o.name && args == o.args && result == o.result
               && state == o.state && ms == o.ms && gate == o.gate
               // Qt 6.4's QList == hands two empty lists' null data to memcmp.
               && std::equal(shots.cbegin(), shots.cend(), o.shots.cbegin(), o.shots.cend());
    }
    bool operator!=(const AiToolStep& o) const { return !(*this == o); }
};

struct AiTurnRound {
    QString text;  // what the model wrote
    QList<AiToolStep> steps;
    QString note;  // the program's own notes for the user, shown before the text

    // The note, then the text: what the card shows.
    QString shownText() const { return note + text; }

    bool operator==(const AiTurnRound& o) const
    {
        return note == o.note && text == o.text && steps == o.steps;
    }
    bool operator!=(const AiTurnRound& o) const { return !(*this == o); }
};

struct AiTurnRecord {
    AiTurnEnd end = AiTurnEnd::Running;
    QString error;        // what failed, in the service's words where it gave any
    QString errorDetail;  // the raw answer or event behind the error, for a closer look
    QString model;
    qint64 ms = 0;
    quint32 inputTokens = 0;
    quint32 outputTokens = 0;
    QList<AiTurnRound> rounds;

    // The last round's shown text when that round called no tool, else empty.
    QString answerText() const;
    int toolCount() const;
    int countSteps(AiToolStep::State state) const;
    // Whether the turn card shows its tool calls expanded: anything but a
    // finished answer, or a call still running.
    bool keepsProcessOpen() const;
    // Every round's trimmed, non-empty shown text, separated by a blank line.
    QString fullText() const;
    // The same of what the model wrote, without the program's notes: the
    // answer as it goes back to the model in later requests.
    QString modelText() const;

    QJsonObject toJson() const;
    QString toJsonString() const;
    static std::optional<AiTurnRecord> fromJson(const QJsonObject& object);
    static std::optional<AiTurnRecord> fromJsonString(const QString& text);

    static QString endToString(AiTurnEnd end);
    static AiTurnEnd endFromString(const QString& text);
    static AiTurnEnd endFromStopReason(const QString& stopReason);
    // The safety gate a dispatcher refusal names, empty for other errors.
    static QString deniedGate(const QString& resultText);
    // The arguments as compact JSON with secrets replaced and long texts cut.
    static QString sanitizeArgs(const QJsonObject& args);

    bool operator==(const AiTurnRecord& o) const
    {
        return end == o.end && error == o.error && errorDetail == o.errorDetail
               && model == o.model && ms == o.ms
               && inputTokens == o.inputTokens && outputTokens == o.outputTokens
               && rounds == o.rounds;
    }
    bool operator!=(const AiTurnRecord& o) const { return !(*this == o); }
};

// "…(共 N 字)" after the first `limit` UTF-16 units of a longer text.
QString aiClipText(const QString& text, int limit);

}  // namespace tessary

Q_DECLARE_METATYPE(tessary::AiToolStep)
