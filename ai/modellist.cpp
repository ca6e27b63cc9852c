/*
 * Reads model listings and error answers from services that differ in form. Both listing parsers
 * get their entries from modelArray, so a body that is not valid JSON gives an empty result, not
 * an error. Which fields, prefixes, markers and phrases count comes from the Rules passed in, and
 * nothing is kept between calls.
 */
#include "ai/modellist.h"

#include "ai/asciicase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace tessary::aiprofile {

using detail::asciiLower;

namespace {

// Services answer either with a bare array or with {"data": [...]}.
QJsonArray modelArray(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object().value(QLatin1String("data")).toArray();
    return {};
}

// Accepts 1 to 4294967295, as a number or as decimal text. 8192.7 becomes 8192 and " 8192 " is
// read, while 0.5 and "8k" give nothing.
std::optional<quint32> reportedLimit(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < 0)
            return std::nullopt;
        const double whole = std::floor(d);
        // The range test must come before the cast, because converting a double that does not fit
        // is undefined in C++.
        if (whole < 1 || whole > 4294967295.0)
            return std::nullopt;
        return quint32(whole);
    }
    if (v.isString()) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok, 10);
        if (!ok || n < 1 || n > 4294967295LL)
            return std::nullopt;
        return quint32(n);
    }
    return std::nullopt;
}

std::optional<quint32> pickLimit(const QJsonObject& entry, const QStringList& fields,
                                 const QString& nestedFirst)
{
    // All fields are tried in the nested object before any at the top level. The order of fields
    // is their priority, and an unusable value passes the turn to the next one. A missing nested
    // object reads as empty and falls through.
    if (!nestedFirst.isEmpty()) {
        const QJsonObject nested = entry.value(nestedFirst).toObject();
        for (const QString& f : fields)
            if (const auto v = reportedLimit(nested.value(f)))
                return v;
    }
    for (const QString& f : fields)
        if (const auto v = reportedLimit(entry.value(f)))
            return v;
    return std::nullopt;
}

}  // namespace

QStringList parseModelIds(const QByteArray& body)
{
    QStringList ids;
    for (const QJsonValue& e : modelArray(body)) {
        if (e.isString()) {
            ids.append(e.toString());
        } else if (e.isObject()) {
            const QJsonValue id = e.toObject().value(QLatin1String("id"));
            if (id.isString())
                ids.append(id.toString());
        }
    }
    return ids;
}

QList<QPair<QString, TokenLimits>> parseModelLimits(const QByteArray& body, const Rules& rules)
{
    QList<QPair<QString, TokenLimits>> out;
    for (const QJsonValue& e : modelArray(body)) {
        if (!e.isObject())
            continue;
        const QJsonObject entry = e.toObject();
        const QJsonValue id = entry.value(QLatin1String("id"));
        if (!id.isString())
            continue;
        const auto maxOutput = pickLimit(entry, rules.maxOutputFields, rules.nestedFirst);
        const auto context = pickLimit(entry, rules.contextWindowFields, rules.nestedFirst);
        // One known limit is enough to list a model; the other is then passed on empty.
        if (!maxOutput && !context)
            continue;
        out.append({id.toString(), TokenLimits::make(context, maxOutput, LimitSource::Endpoint)});
    }
    return out;
}

bool isChatModelId(const QString& id, const Rules& rules)
{
    // Only the id is lowered here, so prefixes and markers match only if the rules hold them in
    // lower case.
    const QString s = asciiLower(id.trimmed());
    if (s.isEmpty())
        return false;
    for (const QString& prefix : rules.nonChatPrefixes)
        if (s.startsWith(prefix))
            return false;
    for (const QString& marker : rules.nonChatMarkers)
        if (s.contains(marker))
            return false;
    return true;
}

CleanedModels cleanFetchedModels(const QStringList& ids, const Rules& rules)
{
    QStringList taken;
    QSet<QString> seen;
    for (const QString& raw : ids) {
        // Trimming comes before the duplicate test, so "m1" and " m1 " count once. The set answers
        // the lookup, while the list keeps the order.
        const QString id = raw.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        taken.append(id);
    }
    CleanedModels r;
    for (const QString& id : taken)
        (isChatModelId(id, rules) ? r.models : r.droppedModels).append(id);
    r.dropped = int(r.droppedModels.size());
    // A service that offers only non-chat models still gets its full list.
    if (r.models.isEmpty()) {
        r.models = taken;
        r.dropped = 0;
        r.droppedModels.clear();
    }
    return r;
}

bool isContextOverflow(int status, const QString& body, const Rules& rules)
{
    // 413 means the request was too large, so the body is not consulted.
    if (status == 413)
        return true;
    if (status != 400 && status != 422)
        return false;
    // "max_tokens is too large" ends in false below, but "max_tokens and prompt exceed the limit"
    // goes on to the patterns, which must be lower case to match.
    const QString b = asciiLower(body);
    // An output limit set too high: cutting the history would not help.
    if ((b.contains(QLatin1String("max_tokens")) || b.contains(QLatin1String("max_completion_tokens")))
        && !b.contains(QLatin1String("context")) && !b.contains(QLatin1String("prompt"))
        && !b.contains(QLatin1String("input")))
        return false;
    for (const QString& p : rules.patterns)
        if (b.contains(p))
            return true;
    return false;
}

}  // namespace tessary::aiprofile
