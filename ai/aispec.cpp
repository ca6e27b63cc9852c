/*
 * Turns a folder of JSON tables into a Spec of provider presets and rule lists, and answers
 * lookups on it. loadFrom reads presets.json and then four rule files under conformance, each
 * through the same parse and version check, and hands the preset entries to parsePreset. An
 * unreadable file, bad JSON or a wrong version stops the load, while odd values inside an entry
 * fall back to empty or default ones. instance() keeps one such load in a static, so its callers
 * share the same records, and the lookups return pointers into them. A Spec comes back either way,
 * so a failed load shows only in its error field.
 */
#include "ai/aispec.h"

#include "ai/tokenlimits.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>


namespace tessary::aiprofile {

const QString kCustomPresetKey = QStringLiteral("openai_compatible_custom");

// These texts double as JSON keys: loadFrom looks up protocolDefaultBaseUrls with them, so they
// must agree with the rule file and with protocolFromString.
QString protocolToString(Protocol protocol)
{
    return protocol == Protocol::Anthropic ? QStringLiteral("anthropic")
                                           : QStringLiteral("openai_compatible");
}

// The match is exact and case-sensitive. An unknown text gives nullopt, which leaves the fallback
// to the caller.
std::optional<Protocol> protocolFromString(const QString& text)
{
    if (text == QLatin1String("anthropic"))
        return Protocol::Anthropic;
    if (text == QLatin1String("openai_compatible"))
        return Protocol::OpenAiCompatible;
    return std::nullopt;
}

// The table's own text is the lookup key, so a text without a translation comes back unchanged.
QString shownText(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QCoreApplication::translate("tessary::aispec", text.toUtf8().constData());
}

namespace {

constexpr int kSpecVersion = 1;

// Returns the root object, or an empty one with *error set. Success leaves *error alone, so a
// caller can pass one string through several reads and test it between them.
QJsonObject readSpecFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("tessary::aispec", "打不开规范文件 %1").arg(path);
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QCoreApplication::translate("tessary::aispec", "规范文件不是合法 JSON：%1（%2）").arg(path, pe.errorString());
        return {};
    }
    const QJsonObject o = doc.object();
    const QJsonValue v = o.value(QLatin1String("specVersion"));
    // A missing version, the text "1" and the fraction 1.5 all end up as -1, which the test below
    // refuses and the message reports.
    const int version = v.isDouble() ? v.toInt(-1) : -1;
    if (version != kSpecVersion) {
        *error = QCoreApplication::translate("tessary::aispec", "规范文件 %1 的 specVersion=%2，本实现只认 %3")
                     .arg(path)
                     .arg(version)
                     .arg(kSpecVersion);
        return {};
    }
    return o;
}

QStringList toStringList(const QJsonValue& v)
{
    QStringList out;
    // A non-string element keeps its place as an empty text.
    for (const QJsonValue& e : v.toArray())
        out.append(e.toString());
    return out;
}

// Keeps "not given" apart from "given as empty": a missing key, null or a number yields nullopt,
// while "" yields an empty string.
std::optional<QString> optionalText(const QJsonValue& v)
{
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Only a JSON true counts; 1 or "true" reads as false.
bool isTrue(const QJsonValue& v) { return v.isBool() && v.toBool(); }

// Has no way to report an error: a missing or mistyped text becomes empty, and a list that is not
// an array becomes an empty list.
Preset parsePreset(const QJsonObject& o)
{
    auto text = [&o](const char* name) { return o.value(QLatin1String(name)).toString(); };
    Preset p;
    p.key = text("key");
    p.vendorId = text("vendorId");
    p.kind = text("kind");
    p.groupKey = text("groupKey");
    p.groupLabel = text("groupLabel");
    p.labelKey = text("labelKey");
    p.label = text("label");
    p.hintKey = text("hintKey");
    p.hint = text("hint");
    p.baseUrl = optionalText(o.value(QLatin1String("baseUrl")));
    p.model = text("model");
    // An unknown or missing protocol is taken as OpenAI-compatible and does not reject the preset.
    p.protocol = protocolFromString(text("protocol")).value_or(Protocol::OpenAiCompatible);
    p.matchHosts = toStringList(o.value(QLatin1String("matchHosts")));
    p.defaultExtra = o.value(QLatin1String("defaultExtra")).toArray();
    p.applyUrl = optionalText(o.value(QLatin1String("applyUrl")));
    p.isLocal = isTrue(o.value(QLatin1String("isLocal")));
    p.verifiedAt = optionalText(o.value(QLatin1String("verifiedAt")));
    // An element that is not an object still adds an option, with empty value and label, because
    // toObject gives an empty object for it.
    for (const QJsonValue& mv : o.value(QLatin1String("models")).toArray()) {
        const QJsonObject m = mv.toObject();
        ModelOption opt;
        opt.value = m.value(QLatin1String("value")).toString();
        opt.label = m.value(QLatin1String("label")).toString();
        opt.contextWindow = tokenCountFromJson(m.value(QLatin1String("contextWindow")));
        opt.maxOutput = tokenCountFromJson(m.value(QLatin1String("maxOutput")));
        p.models.append(opt);
    }
    for (const QJsonValue& fv : o.value(QLatin1String("extraFields")).toArray()) {
        const QJsonObject f = fv.toObject();
        ExtraField field;
        field.key = f.value(QLatin1String("key")).toString();
        field.label = f.value(QLatin1String("label")).toString();
        field.labelKey = f.value(QLatin1String("labelKey")).toString();
        field.placeholder = f.value(QLatin1String("placeholder")).toString();
        field.required = isTrue(f.value(QLatin1String("required")));
        p.extraFields.append(field);
    }
    return p;
}

QJsonObject rulesOf(const QJsonObject& file) { return file.value(QLatin1String("rules")).toObject(); }

}  // namespace

Spec Spec::loadFrom(const QString& dir)
{
    Spec spec;
    QString error;
    const QJsonObject presets = readSpecFile(dir + QStringLiteral("/presets.json"), &error);
    // The rule files, in reading order; the first error ends the sequence.
    static const char* const sRuleFiles[] = {"model_filter", "models_response", "history",
                                             "preset_lookup"};
    // Filled in the order of sRuleFiles, and read below by the same positions: 0 model filter, 1
    // models response, 2 history, 3 preset lookup. Reordering the names means changing those
    // indexes too.
    QJsonObject rules[4];
    for (int i = 0; i < 4 && error.isEmpty(); ++i)
        rules[i] = readSpecFile(
            dir + QStringLiteral("/conformance/%1.json").arg(QLatin1String(sRuleFiles[i])), &error);
    // No table has been copied yet, so after a read error the Spec holds the error and nothing
    // else.
    if (!error.isEmpty()) {
        spec.error = error;
        return spec;
    }

    spec.crateVersion = presets.value(QLatin1String("crateVersion")).toString();
    for (const QJsonValue& v : presets.value(QLatin1String("presets")).toArray())
        spec.presets.append(parsePreset(v.toObject()));

    const QJsonObject filter = rulesOf(rules[0]);
    spec.rules.nonChatMarkers = toStringList(filter.value(QLatin1String("nonChatMarkers")));
    spec.rules.nonChatPrefixes = toStringList(filter.value(QLatin1String("nonChatPrefixes")));
    const QJsonObject response = rulesOf(rules[1]);
    spec.rules.contextWindowFields =
        toStringList(response.value(QLatin1String("contextWindowFields")));
    spec.rules.maxOutputFields = toStringList(response.value(QLatin1String("maxOutputFields")));
    spec.rules.nestedFirst = response.value(QLatin1String("nestedFirst")).toString();
    spec.rules.patterns = toStringList(rulesOf(rules[2]).value(QLatin1String("patterns")));
    const QJsonObject defaults =
        rulesOf(rules[3]).value(QLatin1String("protocolDefaultBaseUrls")).toObject();
    // The enum value is the array index and protocolToString gives the JSON key. A further
    // Protocol value needs a larger array, an entry here and a text of its own.
    for (Protocol p : {Protocol::OpenAiCompatible, Protocol::Anthropic})
        spec.rules.protocolDefaultBaseUrls[size_t(p)] =
            defaults.value(protocolToString(p)).toString();

    // Files that parse well can still lack a table, which shows up here as an empty list or
    // address. nonChatPrefixes, nestedFirst and crateVersion may be empty without an error. Tables
    // already read stay in the Spec beside the error.
    const Rules& r = spec.rules;
    if (spec.presets.isEmpty() || r.nonChatMarkers.isEmpty() || r.contextWindowFields.isEmpty()
        || r.maxOutputFields.isEmpty() || r.patterns.isEmpty()
        || r.protocolDefaultBaseUrls[0].isEmpty() || r.protocolDefaultBaseUrls[1].isEmpty())
        spec.error = QCoreApplication::translate("tessary::aispec", "规范文件缺少 presets 或 rules 数据表（目录 %1）").arg(dir);
    return spec;
}

Spec detail::loadLogged(const QString& dir)
{
    Spec spec = Spec::loadFrom(dir);
    if (spec.error.isEmpty())
        qCInfo(txConfig).noquote() << QStringLiteral("ai-profile 规范已加载 · crate \"%1\" · %2 条预置")
                                          .arg(spec.crateVersion)
                                          .arg(spec.presets.size());
    else
        qCWarning(txConfig).noquote()
            << QStringLiteral("ai-profile 规范加载失败: \"%1\"").arg(spec.error);
    return spec;
}

const Spec& Spec::instance()
{
    // C++ initializes a local static once, even when several threads arrive together. A failed
    // load is kept just the same, so its error stays for the life of the process.
    static const Spec sSpec = detail::loadLogged(QStringLiteral(":/aispec"));
    return sSpec;
}

// The pointer leads into this Spec's own list, so it holds only while the Spec lives and presets
// is unchanged. With duplicate keys the first in file order wins.
const Preset* Spec::presetByKey(const QString& key) const
{
    // parsePreset gives an entry without a key an empty one; without this test an empty search
    // would find it.
    if (key.isEmpty())
        return nullptr;
    for (const Preset& p : presets)
        if (p.key == key)
            return &p;
    return nullptr;
}

// The pointers have the same lifetime as those of presetByKey. An unknown kind gives an empty
// list.
QList<const Preset*> Spec::presetsOfKind(const QString& kind) const
{
    QList<const Preset*> out;
    for (const Preset& p : presets)
        if (p.kind == kind)
            out.append(&p);
    return out;
}

}  // namespace tessary::aiprofile
