#pragma once

// The provider presets and rule tables, shipped as JSON under ":/aispec" and
// loaded once into read-only records. Vendors change faster than code, so
// what we know about them lives in data.

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tessary::aiprofile {

enum class Protocol { OpenAiCompatible = 0, Anthropic = 1 };

QString protocolToString(Protocol protocol);
std::optional<Protocol> protocolFromString(const QString& text);

// A display text of the preset table (label, hint, group, field label or
// placeholder) in the interface language; the table itself stays Chinese.
QString shownText(const QString& text);

// The catch-all preset for any OpenAI-compatible address no other preset claims.
extern const QString kCustomPresetKey;

struct ModelOption {
    QString value;
    QString label;
    std::optional<quint32> contextWindow;
    std::optional<quint32> maxOutput;
};

struct ExtraField {
    QString key;
    QString label;
    QString labelKey;
    QString placeholder;
    bool required = false;
};

struct Preset {
    QString key;
    QString vendorId;
    QString kind;  // "chat", "image", "video" or "tts"
    QString groupKey;
    QString groupLabel;
    QString labelKey;
    QString label;
    QString hintKey;
    QString hint;
    std::optional<QString> baseUrl;
    QString model;
    QList<ModelOption> models;
    Protocol protocol = Protocol::OpenAiCompatible;
    QStringList matchHosts;
    QList<ExtraField> extraFields;
    QJsonArray defaultExtra;
    std::optional<QString> applyUrl;
    bool isLocal = false;
    std::optional<QString> verifiedAt;
};

struct Rules {
    QStringList nonChatMarkers;
    QStringList nonChatPrefixes;
    QStringList contextWindowFields;
    QStringList maxOutputFields;
    QString nestedFirst;
    QStringList patterns;
    // Indexed by Protocol: [OpenAiCompatible], [Anthropic].
    std::array<QString, 2> protocolDefaultBaseUrls;
};

struct Spec {
    QString error;  // empty when everything loaded; else the first error
    QString crateVersion;
    QList<Preset> presets;  // all kinds, in file order
    Rules rules;

    // The process-wide tables from ":/aispec", loaded on first call (one log
    // line on txConfig) and never reloaded.
    static const Spec& instance();
    // Reads the tables from a folder; problems leave `error` set.
    static Spec loadFrom(const QString& dir);

    const Preset* presetByKey(const QString& key) const;
    QList<const Preset*> presetsOfKind(const QString& kind) const;
};

namespace detail {
// What instance() does with ":/aispec": load, then write the one load line.
Spec loadLogged(const QString& dir);
}  // namespace detail

}  // namespace tessary::aiprofile
