#pragma once

// Helpers shared by the three wire adapters.

#include "ai/airequest.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QString>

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
