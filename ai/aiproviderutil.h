#pragma once

// Helpers shared by the three wire adapters.

#include "ai/airequest.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <optional>

namespace tessary::aiwire {

// Steps 2 and 3 of aiRequestMaxTokens: the profile's known maximum output
// when it is at most 2047, else 2048.
int effectiveMaxTokens();
// The request's model, else the active profile's effective one; `fallback`
// when that is blank. Sent untrimmed.
QString chooseModel(const AiRequest& request, const QString& fallback);
// One event's data as a JSON object; logs at debug level and gives nothing otherwise.
std::optional<QJsonObject> parseEvent(const QByteArray& data);
// Reads an event that a service writes in its own compact form, member by
// member in a fixed order, without building a JSON document. Each step
// answers false as soon as the bytes are not exactly that form (other
// members or order, spaces, escapes, control characters, bad UTF-8); the
// caller then hands the event to parseEvent, so the outcome is the same
// either way.
class CompactEvent {
public:
    explicit CompactEvent(const QByteArray& data)
        : m_p(data.constData()), m_end(data.constData() + data.size()) {}
    // The bytes of `literal` next.
    bool literal(const char* literal);
    // A non-negative integer without leading zeros next.
    bool integer();
    // A string's text next, up to its closing quote (consumed): no escapes,
    // no control characters, valid UTF-8.
    bool text(QString* out);
    // As text, for a string that must be plain ASCII and is not kept.
    bool plainAscii();
    bool atEnd() const { return m_p == m_end; }

private:
    // Past a string's closing quote, when nothing before it is an escape, a
    // control character or (asciiOnly) a byte outside printable ASCII.
    bool skipString(bool asciiOnly);

    const char* m_p;
    const char* m_end;
};
// A text delta read by CompactEvent handed on as a chunk, as the full parse
// of it would; false, and nothing done, when there is none.
bool handOnText(std::optional<QString> text, AiSseParseContext& context,
                const std::function<void(const AiChunk&)>& onChunk);
// Collected tool arguments as an object; logs `warning` otherwise.
std::optional<QJsonObject> parseArguments(const QString& text, const char* warning);
// A token figure of the service, clamped to 0 .. 4294967295.
quint32 tokenCount(const QJsonValue& value);
// "Authorization: Bearer <key>" when the key is not empty.
void setBearer(QNetworkRequest& request, const QString& key);
// "user" for User, "assistant" for every other role.
QString roleName(AiMessage::Role role);
// The JSON objects of rawHistory, in order; other values are skipped.
void appendRawHistory(QJsonArray& out, const QJsonArray& rawHistory);

}  // namespace tessary::aiwire
