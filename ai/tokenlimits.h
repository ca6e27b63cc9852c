#pragma once

// A model's two token limits, each tagged with the layer it came from (what
// the user typed, what the service's model list reported, what our preset
// table lists), and the merge of those layers into one effective answer.

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tessary::aiprofile {

// Ranked user over endpoint over preset.
enum class LimitSource { User = 0, Endpoint = 1, Preset = 2 };

QString limitSourceToString(LimitSource source);

// A token count as JSON holds it: a whole number from 0 to 2^32-1; none for
// anything else.
std::optional<quint32> tokenCountFromJson(const QJsonValue& value);
std::optional<LimitSource> limitSourceFromString(const QString& text);

struct TokenLimits {
    std::optional<quint32> contextWindow;
    std::optional<quint32> maxOutput;
    LimitSource source = LimitSource::Preset;
    std::optional<LimitSource> contextWindowSource;
    std::optional<LimitSource> maxOutputSource;

    // Each present value gets `source` as its own source.
    static TokenLimits make(std::optional<quint32> contextWindow, std::optional<quint32> maxOutput,
                            LimitSource source);

    QJsonValue toJson() const;
    static std::optional<TokenLimits> fromJson(const QJsonValue& value);

    bool operator==(const TokenLimits& o) const
    {
        return contextWindow == o.contextWindow && maxOutput == o.maxOutput && source == o.source
               && contextWindowSource == o.contextWindowSource
               && maxOutputSource == o.maxOutputSource;
    }
    bool operator!=(const TokenLimits& o) const { return !(*this == o); }
};

// Higher layer first, lower layer second.
TokenLimits mergeLimits(const TokenLimits& higher, const TokenLimits& lower);
// Layers ordered from the highest priority to the lowest.
TokenLimits mergeLimits(const QList<TokenLimits>& layers);

}  // namespace tessary::aiprofile
