#pragma once

// The shareable text of AI service profiles: one canonical JSON form we
// write, and a reader that also takes the field aliases of other programs,
// checks every member's type and leaves out entries that cannot travel
// (OAuth logins are bound to the machine that signed them in).

#include "ai/aispec.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tessary::aiprofile {

namespace textutil {
// Only A to Z become a to z.
QString asciiLower(const QString& s);
}  // namespace textutil

struct ParsedProfile {
    QString name;
    Protocol protocol = Protocol::OpenAiCompatible;
    QString rawProvider;
    QString baseUrl;
    QString apiKey;
    QString model;
    bool modelFallback = false;  // the entry named no model; the default was used

    QJsonObject toJson() const;
};

struct ParsedProfiles {
    QList<ParsedProfile> profiles;
    quint32 skipped = 0;  // OAuth entries left out
    bool bundle = false;

    QJsonObject toJson() const;
};

struct ParseError {
    enum class Code : qint32 {
        Empty = 0,
        InvalidJson = 1,
        NotAiProfile = 2,
        UnsupportedVersion = 3,
        MissingData = 4,
        EmptyBundle = 5,
        TooLarge = 6,         // the text is longer than kMaxProfileTextChars
        TooManyProfiles = 7,  // a bundle of more than kMaxBundleProfiles entries
    };

    Code code = Code::InvalidJson;
    QString detail;          // invalid_json: for diagnosis
    bool wellFormed = false; // invalid_json: the text is JSON, of the wrong shape
    QString found;           // not_ai_profile: the kind read
    qint64 foundVersion = 0; // unsupported_version
    quint32 skipped = 0;     // empty_bundle
    qint64 count = 0;        // too_large: characters; too_many_profiles: entries
    qint64 limit = 0;        // too_large, too_many_profiles: the bound

    // Values above 7 read "invalid_json".
    static QString codeToString(Code code);
    QJsonObject toJson() const;
};

struct ParseResult {
    std::optional<ParsedProfiles> ok;
    ParseError error;  // meaningful only without `ok`
};

constexpr qint64 kProfileTextVersion = 1;
// No real profile text comes near these: a profile is a few hundred
// characters, a bundle a few dozen of them. Past them the text is refused
// before it is parsed, so a pasted file of any size costs no more.
constexpr qint64 kMaxProfileTextChars = 1024 * 1024;
constexpr qint64 kMaxBundleProfiles = 200;

// {"data":{"apiKey","baseURL","model","name","provider"},"kind":"ai.profile","v":1},
// compact, keys sorted, the arguments as passed.
QString toProfile(const QString& name, Protocol protocol, const QString& baseUrl,
                  const QString& key, const QString& model);
// A single profile or a bundle; all profiles or an error, never a part.
ParseResult parseProfiles(const QString& text, const QString& defaultModel);

}  // namespace tessary::aiprofile
