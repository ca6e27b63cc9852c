/*
 * Derives what the program uses from a stored AiProfile: protocol, base URL, model and token
 * limits, with the user's own entries first and the preset tables behind them. The functions only
 * read the profile. They draw on two shared things, the tables in Spec::instance() and the preset
 * list that aiPresets() builds from them once; lookup by id and the shown name go through that
 * list. One converter stands apart and turns an old full request URL into a base URL.
 */
#include "ai/aiprofile.h"

#include "ai/endpointrules.h"

namespace tessary {

using aiprofile::LimitSource;
using aiprofile::Protocol;
using aiprofile::Spec;
using aiprofile::TokenLimits;

QStringList aiProviderIds()
{
    return {QStringLiteral("anthropic"), QStringLiteral("openai"), QStringLiteral("custom")};
}

// The protocol is tested before the key, so only an OpenAI-compatible preset can come out as
// "custom" or "openai".
QString aiProviderForPreset(const aiprofile::Preset& preset)
{
    if (preset.protocol == Protocol::Anthropic)
        return QStringLiteral("anthropic");
    if (preset.key == aiprofile::kCustomPresetKey)
        return QStringLiteral("custom");
    return QStringLiteral("openai");
}

// Every provider word other than "anthropic", an empty one included, counts as OpenAI-compatible.
Protocol aiProtocolOf(const AiProfile& profile)
{
    return profile.provider == QLatin1String("anthropic") ? Protocol::Anthropic
                                                          : Protocol::OpenAiCompatible;
}

QString aiLegacyEndpointToBase(const QString& url)
{
    QString s = url.trimmed();
    // Trailing slashes go first, because the endsWith tests below would miss "/v1/responses/".
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    if (s.isEmpty())
        return {};
    static const QString sResponses = QStringLiteral("/responses");
    static const QString sCompletions = QStringLiteral("/completions");
    static const QString sChat = QStringLiteral("/chat/completions");
    // "/responses" counts only at the end, while the other paths count anywhere in the URL. A base
    // that merely has "/responses" in the middle is therefore still treated as a base.
    const bool fullEndpoint = s.contains(QLatin1String("/messages")) || s.contains(sChat)
                              || s.contains(sCompletions) || s.endsWith(sResponses);
    if (!fullEndpoint) {
        // "/v1" goes only where a missing version would be suggested: a base
        // that already names its version ("/api/paas/v4", "/v1beta/openai") or
        // is marked to be used as it is would be broken by another segment.
        if (s.endsWith(QLatin1Char('#')))
            return s;
        return aiprofile::suggestUrl(s).value_or(s);
    }
    // "/v1/responses" and "/v1/completions" both become "/v1" here. "/v1/chat/completions" also
    // ends in "/completions", but cutting that alone would leave "/v1/chat", so it goes to
    // storedBaseUrl whole, as a "/messages" URL does.
    if (s.endsWith(sResponses))
        s.chop(sResponses.size());
    else if (s.endsWith(sCompletions) && !s.endsWith(sChat))
        s.chop(sCompletions.size());
    return aiprofile::storedBaseUrl(s);
}

QString aiEffectiveBaseUrl(const AiProfile& profile)
{
    const QString own = profile.endpoint.trimmed();
    if (!own.isEmpty())
        return own;
    // Stays empty when the preset yields no address; aiPresetLimits passes that on as "no base
    // URL" rather than as an empty one.
    return aiprofile::presetEndpoint(profile.preset, Spec::instance()).value_or(QString());
}

// Tries the typed model, then the preset's default, then the first model it lists. An empty result
// means that nothing was typed and the preset is unknown or names no model.
QString effectiveModelFor(const QString& presetKey, const QString& model)
{
    const QString own = model.trimmed();
    if (!own.isEmpty())
        return own;
    const aiprofile::Preset* p = Spec::instance().presetByKey(presetKey);
    if (!p)
        return {};
    if (!p->model.isEmpty())
        return p->model;
    if (!p->models.isEmpty())
        return p->models.first().value;
    return {};
}

// Looks the limits up by the address and model in effect, not by the preset alone, so editing
// either one can change the result.
std::optional<TokenLimits> aiPresetLimits(const AiProfile& profile)
{
    const QString base = aiEffectiveBaseUrl(profile);
    return aiprofile::modelLimits(aiProtocolOf(profile),
                                  base.isEmpty() ? std::nullopt : std::optional<QString>(base),
                                  effectiveModelFor(profile.preset, profile.model),
                                  Spec::instance());
}

TokenLimits aiEffectiveLimits(const AiProfile& profile)
{
    // Only layers that know something: an empty user layer must not lend its
    // source to the result.
    QList<TokenLimits> layers;
    // Tests whether a value is present, not whether it is above zero: a stored 0 still makes a
    // layer. One of the two figures is enough. The layers are appended in the order user,
    // endpoint, preset, and mergeLimits gets them in that order.
    if (profile.userContextWindow || profile.userMaxOutput)
        layers.append(TokenLimits::make(profile.userContextWindow, profile.userMaxOutput,
                                        LimitSource::User));
    if (profile.endpointContextWindow || profile.endpointMaxOutput)
        layers.append(TokenLimits::make(profile.endpointContextWindow, profile.endpointMaxOutput,
                                        LimitSource::Endpoint));
    if (const auto preset = aiPresetLimits(profile))
        layers.append(*preset);
    return aiprofile::mergeLimits(layers);
}

std::pair<std::optional<LimitSource>, std::optional<LimitSource>>
aiLimitSources(const AiProfile& profile)
{
    const TokenLimits t = aiEffectiveLimits(profile);
    return {t.contextWindowSource, t.maxOutputSource};
}

// Never returns an empty list, which aiPresetById relies on when it falls back to the last entry.
QList<AiPreset> detail::buildPresetList(const Spec& spec)
{
    QList<AiPreset> list;
    for (const aiprofile::Preset* p : spec.presetsOfKind(QStringLiteral("chat"))) {
        AiPreset e;
        e.id = p->key;
        e.label = p->label;
        e.provider = aiProviderForPreset(*p);
        e.endpoint = aiprofile::presetEndpoint(p->key, spec).value_or(QString());
        for (const aiprofile::ModelOption& m : p->models)
            e.models.append({m.label.isEmpty() ? m.value : m.label, m.value});
        e.matchHosts = p->matchHosts;
        list.append(e);
    }
    // Only after a failed load: the interface still needs one entry to offer.
    if (list.isEmpty()) {
        AiPreset e;
        e.id = aiprofile::kCustomPresetKey;
        // Shown through the presets' translations like every preset label.
        e.label = QString::fromUtf8(QT_TRANSLATE_NOOP("tessary::aispec", "OpenAI 兼容（自定义接口地址）"));
        e.provider = QStringLiteral("custom");
        list.append(e);
    }
    return list;
}

const QList<AiPreset>& aiPresets()
{
    // Built on the first call and constant from then on, so pointers from aiPresetById stay valid,
    // and a later change to the tables would not show up here.
    static const QList<AiPreset> sList = detail::buildPresetList(Spec::instance());
    return sList;
}

const AiPreset* aiPresetById(const QString& id)
{
    const QList<AiPreset>& list = aiPresets();
    for (const AiPreset& e : list)
        if (e.id == id)
            return &e;
    for (const AiPreset& e : list)
        if (e.id == aiprofile::kCustomPresetKey)
            return &e;
    return &list.last();
}

QString aiShownName(const AiProfile& profile)
{
    // An unknown preset key yields the fallback entry's label, so an unnamed profile still gets a
    // name to show.
    const QString& label = aiPresetById(profile.preset)->label;
    if (profile.name.isEmpty() || profile.name == label)
        return aiprofile::shownText(label);
    return profile.name;
}

}  // namespace tessary
