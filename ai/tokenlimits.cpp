/*
 * Builds, converts and merges token limits, keeping for each count the source it came from. make
 * assigns sources to the counts present, toJson and fromJson carry them through JSON, and
 * mergeLimits fills gaps in a stronger layer from a weaker one. An absent count stays an empty
 * optional and is written as null.
 */
#include "ai/tokenlimits.h"

#include <QJsonObject>

#include <cmath>

namespace tessary::aiprofile {

QString limitSourceToString(LimitSource source)
{
    switch (source) {
    case LimitSource::User:
        return QStringLiteral("user");
    case LimitSource::Endpoint:
        return QStringLiteral("endpoint");
    default:
        return QStringLiteral("preset");
    }
}

std::optional<LimitSource> limitSourceFromString(const QString& text)
{
    if (text == QLatin1String("user"))
        return LimitSource::User;
    if (text == QLatin1String("endpoint"))
        return LimitSource::Endpoint;
    if (text == QLatin1String("preset"))
        return LimitSource::Preset;
    return std::nullopt;
}

TokenLimits TokenLimits::make(std::optional<quint32> contextWindow,
                              std::optional<quint32> maxOutput, LimitSource source)
{
    TokenLimits t;
    t.contextWindow = contextWindow;
    t.maxOutput = maxOutput;
    t.source = source;
    if (contextWindow)
        t.contextWindowSource = source;
    if (maxOutput)
        t.maxOutputSource = source;
    return t;
}

namespace {

// Null keeps "unknown" distinct from a count of 0. A double holds any quint32 exactly.
QJsonValue countJson(const std::optional<quint32>& v)
{
    return v ? QJsonValue(double(*v)) : QJsonValue(QJsonValue::Null);
}

QJsonValue sourceJson(const std::optional<LimitSource>& s)
{
    return s ? QJsonValue(limitSourceToString(*s)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

// Accepts whole numbers from 0 to 4294967295; 4294967296, -1 and 1.5 give nothing. The range is
// tested before the cast, which would be undefined outside it.
std::optional<quint32> tokenCountFromJson(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < 0 || d > 4294967295.0 || std::floor(d) != d)
        return std::nullopt;
    return quint32(d);
}

QJsonValue TokenLimits::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("contextWindow"), countJson(contextWindow));
    o.insert(QStringLiteral("contextWindowSource"), sourceJson(contextWindowSource));
    o.insert(QStringLiteral("maxOutput"), countJson(maxOutput));
    o.insert(QStringLiteral("maxOutputSource"), sourceJson(maxOutputSource));
    o.insert(QStringLiteral("source"), limitSourceToString(source));
    return o;
}

// A missing or unknown overall source rejects the object, whereas an unusable count merely becomes
// absent.
std::optional<TokenLimits> TokenLimits::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto source = limitSourceFromString(o.value(QLatin1String("source")).toString());
    if (!source)
        return std::nullopt;
    TokenLimits t = make(tokenCountFromJson(o.value(QLatin1String("contextWindow"))),
                         tokenCountFromJson(o.value(QLatin1String("maxOutput"))), *source);
    // An explicit per-field source overrides what make() derived, even to absent.
    if (o.contains(QLatin1String("contextWindowSource")))
        t.contextWindowSource =
            limitSourceFromString(o.value(QLatin1String("contextWindowSource")).toString());
    if (o.contains(QLatin1String("maxOutputSource")))
        t.maxOutputSource =
            limitSourceFromString(o.value(QLatin1String("maxOutputSource")).toString());
    return t;
}

// Merges count by count. Higher {maxOutput 8000, user} over lower {contextWindow 200000, maxOutput
// 4000, preset} gives 200000 from preset and 8000 from user, and the overall source stays user.
TokenLimits mergeLimits(const TokenLimits& higher, const TokenLimits& lower)
{
    // An empty higher layer must not lend its source to the result.
    if (!higher.contextWindow && !higher.maxOutput)
        return lower;
    TokenLimits r = higher;
    if (!higher.contextWindow) {
        r.contextWindow = lower.contextWindow;
        r.contextWindowSource = lower.contextWindowSource;
    }
    if (!higher.maxOutput) {
        r.maxOutput = lower.maxOutput;
        r.maxOutputSource = lower.maxOutputSource;
    }
    return r;
}

// Layers run from highest to lowest priority. Folding from the front means a later layer can fill
// only what the earlier ones left open.
TokenLimits mergeLimits(const QList<TokenLimits>& layers)
{
    if (layers.isEmpty())
        return TokenLimits{};
    TokenLimits r = layers.first();
    for (qsizetype i = 1; i < layers.size(); ++i)
        r = mergeLimits(r, layers.at(i));
    return r;
}

}  // namespace tessary::aiprofile
