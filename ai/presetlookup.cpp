/*
 * Resolves addresses, preset keys and model limits by scanning the preset table of the Spec passed
 * in. modelLimits first asks inferPresetKey which preset an address belongs to, then searches that
 * preset's models. Hosts are compared as ASCII-lowercased substrings, and blank host entries are
 * skipped because every string contains the empty one.
 */
#include "ai/presetlookup.h"

#include "ai/asciicase.h"

namespace tessary::aiprofile {

using detail::asciiLower;

std::optional<QString> presetEndpoint(const QString& key, const Spec& spec)
{
    const Preset* p = spec.presetByKey(key);
    if (!p)
        return std::nullopt;
    if (p->baseUrl)
        return p->baseUrl;
    // A preset without its own address may still be the protocol's official
    // service (anthropic_official): its host appears in the default base URL.
    const QString& def = spec.rules.protocolDefaultBaseUrls[size_t(p->protocol)];
    const QString lower = asciiLower(def);
    for (const QString& host : p->matchHosts) {
        if (host.isEmpty())
            continue;
        // Lowercasing serves the comparison alone; the default address is returned with its own
        // spelling.
        if (lower.contains(asciiLower(host)))
            return def;
    }
    return std::nullopt;
}

QString inferPresetKey(Protocol protocol, const std::optional<QString>& baseUrl, const Spec& spec)
{
    const QString url = asciiLower(baseUrl.value_or(QString()).trimmed());
    if (protocol == Protocol::Anthropic) {
        static const QString sOfficial = QStringLiteral("anthropic_official");
        if (url.isEmpty())
            return sOfficial;
        if (const Preset* p = spec.presetByKey(sOfficial)) {
            // Requiring "://" right before the host keeps a relay whose path or subdomain merely
            // mentions it from passing as official.
            for (const QString& host : p->matchHosts)
                if (!host.isEmpty() && url.contains(QStringLiteral("://") + asciiLower(host)))
                    return sOfficial;
        }
        return QStringLiteral("claude_code");
    }
    if (url.isEmpty())
        return kCustomPresetKey;
    for (const Preset* p : spec.presetsOfKind(QStringLiteral("chat"))) {
        // Such presets belong to the branch above. Among the rest, the first match in the order of
        // presetsOfKind wins.
        if (p->protocol == Protocol::Anthropic)
            continue;
        for (const QString& host : p->matchHosts)
            if (!host.isEmpty() && url.contains(asciiLower(host)))
                return p->key;
    }
    return kCustomPresetKey;
}

std::optional<TokenLimits> modelLimits(Protocol protocol, const std::optional<QString>& baseUrl,
                                       const QString& model, const Spec& spec)
{
    const Preset* p = spec.presetByKey(inferPresetKey(protocol, baseUrl, spec));
    if (!p)
        return std::nullopt;
    const QString id = model.trimmed();
    for (const ModelOption& m : p->models) {
        if (m.value != id)
            continue;
        // An entry listing neither count gives no limits, the same answer as an unlisted model.
        if (!m.contextWindow && !m.maxOutput)
            return std::nullopt;
        return TokenLimits::make(m.contextWindow, m.maxOutput, LimitSource::Preset);
    }
    return std::nullopt;
}

}  // namespace tessary::aiprofile
