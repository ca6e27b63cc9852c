#pragma once

// How a typed or pasted service address becomes request URLs. Plain string
// rules, no URL parsing. A base ending in "#" is used without additions.

#include <QString>

#include <optional>

namespace tessary::aiprofile {

bool endsWithVersionSegment(const QString& base);
QString storedBaseUrl(const QString& url);
QString anthropicBaseUrl(const QString& base);
// path without a leading slash: "models", "responses", ...
QString joinApiPath(const QString& base, const QString& path);
// path "chat/completions" or "messages"
QString joinChatEndpoint(const QString& base, const QString& path);
std::optional<QString> suggestUrl(const QString& baseUrl);

}  // namespace tessary::aiprofile
