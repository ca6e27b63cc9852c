/*
 * Writes one profile as compact JSON and reads single profiles or bundles back. parseProfiles
 * checks the envelope (size, syntax, kind, version), then hands each entry object to readEntry,
 * which collects raw strings under their aliases, and toParsed, which trims them and settles the
 * protocol and model. Failures travel as a ParseError inside ParseResult rather than as
 * exceptions, and a filled `ok` is what marks success. The toJson methods turn results and errors
 * into JSON for a caller.
 */
#include "ai/profiletext.h"

#include "ai/asciicase.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary::aiprofile {

QString textutil::asciiLower(const QString& s)
{
    return detail::asciiLower(s);
}

namespace {

const QString kKindSingle = QStringLiteral("ai.profile");
const QString kKindBundle = QStringLiteral("ai.profile.bundle");

// Strings exactly as read, before trimming. An absent or null member is an empty string here, so
// later steps need not tell the two apart.
struct RawEntry {
    QString name;
    QString provider;
    QString model;
    QString baseUrl;
    QString apiKey;
    QString toolId;
    QString authType;
    QString hintsToolId;
};

// An explicit null counts as absent. It therefore neither fails the type check nor collides with
// another alias of the same field.
bool present(const QJsonObject& o, const QString& key)
{
    return o.contains(key) && !o.value(key).isNull();
}

// Accepts at most one of the aliases. Two present spellings are an error even when their values
// agree, since picking one could silently drop the other: {"apiKey":"a","api_key":"a"} fails with
// "duplicate field `apiKey`". The duplicate message names the first alias, the type message the
// spelling found.
bool readString(const QJsonObject& o, const QStringList& aliases, QString* out, QString* failure)
{
    QString found;
    int count = 0;
    for (const QString& a : aliases) {
        if (present(o, a)) {
            if (count == 0)
                found = a;
            ++count;
        }
    }
    if (count > 1) {
        *failure = QStringLiteral("duplicate field `%1`").arg(aliases.first());
        return false;
    }
    if (count == 0) {
        // Absence is a success with an empty string, so required fields are not enforced here; a
        // missing model, for instance, is filled in by toParsed.
        out->clear();
        return true;
    }
    const QJsonValue v = o.value(found);
    if (!v.isString()) {
        *failure = QStringLiteral("invalid type for `%1`, expected a string").arg(found);
        return false;
    }
    *out = v.toString();
    return true;
}

// Stops at the first failing field, leaving the later ones unread and `failure` describing that
// one. On false the entry may be partly filled and must not be used. Members not listed here are
// ignored.
bool readEntry(const QJsonObject& o, RawEntry* e, QString* failure)
{
    static const QStringList kName{QStringLiteral("name")};
    static const QStringList kProvider{QStringLiteral("provider")};
    static const QStringList kModel{QStringLiteral("model")};
    static const QStringList kBase{QStringLiteral("baseURL"), QStringLiteral("baseUrl"),
                                   QStringLiteral("base_url")};
    static const QStringList kKey{QStringLiteral("apiKey"), QStringLiteral("api_key")};
    static const QStringList kTool{QStringLiteral("toolId"), QStringLiteral("tool_id")};
    static const QStringList kAuth{QStringLiteral("authType"), QStringLiteral("auth_type")};
    if (!readString(o, kName, &e->name, failure) || !readString(o, kProvider, &e->provider, failure)
        || !readString(o, kModel, &e->model, failure) || !readString(o, kBase, &e->baseUrl, failure)
        || !readString(o, kKey, &e->apiKey, failure) || !readString(o, kTool, &e->toolId, failure)
        || !readString(o, kAuth, &e->authType, failure))
        return false;
    const QString hintsKey = QStringLiteral("hints");
    if (present(o, hintsKey)) {
        const QJsonValue hints = o.value(hintsKey);
        if (!hints.isObject()) {
            *failure = QStringLiteral("invalid type for `hints`, expected an object");
            return false;
        }
        // The nested tool id takes the same aliases as the top-level one but is kept apart,
        // because inferProtocol ranks the two.
        if (!readString(hints.toObject(), kTool, &e->hintsToolId, failure))
            return false;
    }
    return true;
}

// Works from the strongest sign to the weakest: exact provider word, provider substring, model
// prefix, tool id. The order decides conflicts: provider "openai" with model "claude-x" stays
// OpenAiCompatible, while provider "custom" with the same model becomes Anthropic. With no sign at
// all the answer is OpenAiCompatible.
Protocol inferProtocol(const RawEntry& e)
{
    // Our own export writes exactly one of these two words; it must read back
    // as written, whatever the model is called.
    const QString provider = e.provider.trimmed();
    if (provider == QLatin1String("anthropic"))
        return Protocol::Anthropic;
    if (provider == QLatin1String("openai"))
        return Protocol::OpenAiCompatible;
    const QString lowerProvider = detail::asciiLower(provider);
    if (lowerProvider.contains(QLatin1String("anthropic"))
        || lowerProvider.contains(QLatin1String("claude")))
        return Protocol::Anthropic;
    if (detail::asciiLower(e.model.trimmed()).startsWith(QLatin1String("claude-")))
        return Protocol::Anthropic;
    // The tool named in the hints outranks the top-level one, which is consulted only when the
    // hint is blank.
    QString tool = e.hintsToolId.trimmed();
    if (tool.isEmpty())
        tool = e.toolId.trimmed();
    tool = detail::asciiLower(tool);
    if (tool.contains(QLatin1String("claude")) || tool.contains(QLatin1String("anthropic")))
        return Protocol::Anthropic;
    return Protocol::OpenAiCompatible;
}

// Expects an entry that readEntry accepted. The protocol is inferred from the entry's own model,
// never from the default, so a fallback model cannot change it.
ParsedProfile toParsed(const RawEntry& e, const QString& defaultModel)
{
    ParsedProfile p;
    p.name = e.name.trimmed();
    p.rawProvider = e.provider.trimmed();
    p.baseUrl = e.baseUrl.trimmed();
    p.apiKey = e.apiKey.trimmed();
    p.protocol = inferProtocol(e);
    p.model = e.model.trimmed();
    if (p.model.isEmpty()) {
        p.model = defaultModel.trimmed();
        // Set whenever the entry's model was blank, even if the default is blank too.
        p.modelFallback = true;
    }
    return p;
}

// Leaves `ok` unset, which is how callers recognise an error. Codes that carry numbers or a kind
// have those fields filled in by the caller afterwards.
ParseResult failed(ParseError::Code code, const QString& detail = {})
{
    ParseResult r;
    r.error.code = code;
    r.error.detail = detail;
    return r;
}

// Misshapen JSON's details reach the import dialog's message.
struct ProfileText {
    // Supplies a static tr() in this translation context, since the parsing functions are free
    // functions and have none of their own.
    Q_DECLARE_TR_FUNCTIONS(tessary::aiprofile)
};

// Well-formed JSON whose values are of the wrong kind for a profile text.
ParseResult misshapen(const QString& detail)
{
    ParseResult r = failed(ParseError::Code::InvalidJson, detail);
    // Syntax errors share the InvalidJson code, so this flag is what separates text that is not
    // JSON from JSON of the wrong shape.
    r.error.wellFormed = true;
    return r;
}

}  // namespace

QJsonObject ParsedProfile::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("protocol"), protocolToString(protocol));
    o.insert(QLatin1String("rawProvider"), rawProvider);
    o.insert(QLatin1String("baseUrl"), baseUrl);
    o.insert(QLatin1String("apiKey"), apiKey);
    o.insert(QLatin1String("model"), model);
    o.insert(QLatin1String("modelFallback"), modelFallback);
    return o;
}

QJsonObject ParsedProfiles::toJson() const
{
    QJsonArray list;
    for (const ParsedProfile& p : profiles)
        list.append(p.toJson());
    QJsonObject o;
    o.insert(QLatin1String("profiles"), list);
    // The cast picks one QJsonValue constructor; a quint32 would be ambiguous between the int,
    // qint64, bool and double ones.
    o.insert(QLatin1String("skipped"), qint64(skipped));
    o.insert(QLatin1String("bundle"), bundle);
    return o;
}

// InvalidJson leaves the switch to reach the final return, which also serves values outside the
// enum.
QString ParseError::codeToString(Code code)
{
    switch (code) {
    case Code::Empty: return QStringLiteral("empty");
    case Code::InvalidJson: break;
    case Code::NotAiProfile: return QStringLiteral("not_ai_profile");
    case Code::UnsupportedVersion: return QStringLiteral("unsupported_version");
    case Code::MissingData: return QStringLiteral("missing_data");
    case Code::EmptyBundle: return QStringLiteral("empty_bundle");
    case Code::TooLarge: return QStringLiteral("too_large");
    case Code::TooManyProfiles: return QStringLiteral("too_many_profiles");
    }
    return QStringLiteral("invalid_json");
}

// Adds only the members that have meaning for the code, so fields left at their defaults do not
// appear as if they were findings. A value outside the enum yields the code alone.
QJsonObject ParseError::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("code"), codeToString(code));
    switch (code) {
    case Code::InvalidJson: o.insert(QLatin1String("detail"), detail); break;
    case Code::NotAiProfile: o.insert(QLatin1String("found"), found); break;
    case Code::UnsupportedVersion:
        o.insert(QLatin1String("found"), foundVersion);
        o.insert(QLatin1String("supported"), kProfileTextVersion);
        break;
    case Code::EmptyBundle: o.insert(QLatin1String("skipped"), qint64(skipped)); break;
    case Code::TooLarge:
    case Code::TooManyProfiles:
        o.insert(QLatin1String("count"), count);
        o.insert(QLatin1String("limit"), limit);
        break;
    case Code::Empty:
    case Code::MissingData: break;
    }
    return o;
}

QString toProfile(const QString& name, Protocol protocol, const QString& baseUrl,
                  const QString& key, const QString& model)
{
    // QJsonObject keeps its members sorted by key, which is the canonical order.
    QJsonObject entry;
    entry.insert(QLatin1String("name"), name);
    // These are the two words inferProtocol tests first, so the protocol survives a round trip
    // whatever the model or tool is called.
    entry.insert(QLatin1String("provider"), protocol == Protocol::Anthropic
                                                ? QStringLiteral("anthropic")
                                                : QStringLiteral("openai"));
    entry.insert(QLatin1String("baseURL"), baseUrl);
    entry.insert(QLatin1String("apiKey"), key);
    entry.insert(QLatin1String("model"), model);
    QJsonObject root;
    root.insert(QLatin1String("kind"), kKindSingle);
    root.insert(QLatin1String("v"), kProfileTextVersion);
    root.insert(QLatin1String("data"), entry);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// The checks run in a fixed order that decides which error is reported. The version is judged
// before the kind, so a text with "v":2 and an unfamiliar kind reports an unsupported version
// rather than a foreign text.
ParseResult parseProfiles(const QString& text, const QString& defaultModel)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return failed(ParseError::Code::Empty);
    // Counted in UTF-16 units after trimming, so surrounding blanks do not use up the limit. A
    // text of exactly the limit still passes.
    if (trimmed.size() > kMaxProfileTextChars) {
        ParseResult r = failed(ParseError::Code::TooLarge);
        r.error.count = trimmed.size();
        r.error.limit = kMaxProfileTextChars;
        return r;
    }

    QJsonParseError jsonError;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &jsonError);
    if (jsonError.error != QJsonParseError::NoError)
        return failed(ParseError::Code::InvalidJson, jsonError.errorString());
    // A top-level array also parses without a syntax error, so the shape needs its own check.
    if (!doc.isObject())
        return misshapen(ProfileText::tr("顶层必须是 JSON 对象"));
    const QJsonObject root = doc.object();

    QString kind;
    const QJsonValue kindValue = root.value(QLatin1String("kind"));
    // A missing or null kind is no type error; it stays empty and ends below as NotAiProfile with
    // an empty `found`.
    if (!kindValue.isUndefined() && !kindValue.isNull()) {
        if (!kindValue.isString())
            return misshapen(ProfileText::tr("`kind` 必须是字符串"));
        kind = kindValue.toString();
    }

    const QJsonValue v = root.value(QLatin1String("v"));
    if (!v.isUndefined() && !v.isNull()) {
        // Only whole numbers from 0 up pass: 1.5 fails the floor comparison and "1" in quotes is
        // not a number. A missing or null version is accepted as it is.
        const double d = v.isDouble() ? v.toDouble() : -1.0;
        if (!v.isDouble() || !std::isfinite(d) || d < 0 || std::floor(d) != d)
            return misshapen(ProfileText::tr("`v` 必须是非负整数"));
        // Version 2 is refused here and reported as found. The cap comes first because converting
        // a double beyond the qint64 range is undefined; toInteger then keeps large integers exact
        // where a double would round them.
        if (d > double(kProfileTextVersion)) {
            ParseResult r = failed(ParseError::Code::UnsupportedVersion);
            // Versions beyond what 64 bits hold are carried as the largest one.
            r.error.foundVersion = d >= 9223372036854775807.0
                                       ? std::numeric_limits<qint64>::max()
                                       : v.toInteger(qint64(d));
            return r;
        }
    }

    const bool single = kind == kKindSingle;
    if (!single && kind != kKindBundle) {
        ParseResult r = failed(ParseError::Code::NotAiProfile);
        r.error.found = kind;
        return r;
    }

    const QJsonValue data = root.value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return failed(ParseError::Code::MissingData);

    QString failure;
    if (single) {
        // For a single profile, data of another type counts as missing; a bundle reports the same
        // case as misshapen.
        if (!data.isObject())
            return failed(ParseError::Code::MissingData);
        RawEntry entry;
        if (!readEntry(data.toObject(), &entry, &failure))
            return misshapen(failure);
        ParseResult r;
        r.ok = ParsedProfiles{};
        r.ok->profiles.append(toParsed(entry, defaultModel));
        return r;
    }

    if (!data.isObject())
        return misshapen(ProfileText::tr("打包的 `data` 必须是对象"));
    const QJsonObject bundle = data.toObject();
    const QString kProfiles = QStringLiteral("profiles");
    const QString kApiProfiles = QStringLiteral("api_profiles");
    // Both names stand for the same list, so having both is a duplicate, by the rule readString
    // applies to aliases. A null one does not count.
    const bool hasProfiles = present(bundle, kProfiles);
    const bool hasApiProfiles = present(bundle, kApiProfiles);
    if (hasProfiles && hasApiProfiles)
        return misshapen(QStringLiteral("duplicate field `profiles`"));
    // Stays empty when neither name is present, and that bundle ends as EmptyBundle.
    QJsonArray list;
    if (hasProfiles || hasApiProfiles) {
        const QJsonValue listValue = bundle.value(hasProfiles ? kProfiles : kApiProfiles);
        if (!listValue.isArray())
            return misshapen(ProfileText::tr("`profiles` 必须是数组"));
        list = listValue.toArray();
    }

    // Counts objects alone, because other elements are passed over in the loop below. OAuth
    // entries do count: 200 objects pass and 201 are refused, however many would be skipped.
    const qint64 entries =
        std::count_if(list.begin(), list.end(), [](const QJsonValue& e) { return e.isObject(); });
    if (entries > kMaxBundleProfiles) {
        ParseResult r = failed(ParseError::Code::TooManyProfiles);
        r.error.count = entries;
        r.error.limit = kMaxBundleProfiles;
        return r;
    }

    ParsedProfiles out;
    out.bundle = true;
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            continue;
        RawEntry entry;
        // One malformed entry rejects the whole bundle, and `out` is discarded with the profiles
        // already gathered. The types are checked before the OAuth test, so a malformed OAuth
        // entry is an error and not a skip.
        if (!readEntry(element.toObject(), &entry, &failure))
            return misshapen(failure);
        if (detail::asciiLower(entry.authType.trimmed()) == QLatin1String("oauth")) {
            ++out.skipped;
            continue;
        }
        out.profiles.append(toParsed(entry, defaultModel));
    }
    // Reached by an empty list, a list without objects or one with OAuth entries alone. The
    // skipped count tells the last case from the others.
    if (out.profiles.isEmpty()) {
        ParseResult r = failed(ParseError::Code::EmptyBundle);
        r.error.skipped = out.skipped;
        return r;
    }
    ParseResult r;
    r.ok = out;
    return r;
}

}  // namespace tessary::aiprofile
