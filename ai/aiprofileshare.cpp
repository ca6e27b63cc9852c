/*
 * Turns a profile into shareable text and pasted text into new profile records, keeping no state
 * between calls. On import the text is parsed as a whole first: a failure returns just its
 * ParseError, which describeParseError words for the user. Otherwise each parsed entry becomes one
 * item, whose preset is inferred from protocol and address before provider, name and model are
 * filled in from it.
 */
#include "ai/aiprofileshare.h"

#include "ai/asciicase.h"

#include <QObject>
#include <QUuid>

namespace tessary {

using aiprofile::ParseError;
using aiprofile::Protocol;
using aiprofile::Spec;

// Id, preset key, provider word and token limits are not handed over; an import has to infer the
// preset again from protocol and address.
QString AiProfileShare::exportToText(const AiProfile& profile, const QString& key)
{
    return aiprofile::toProfile(profile.name, aiProtocolOf(profile), aiEffectiveBaseUrl(profile),
                                key, effectiveModelFor(profile.preset, profile.model));
}

AiProfileShare::ImportResult AiProfileShare::parseFromText(const QString& text)
{
    ImportResult result;
    const aiprofile::ParseResult parsed = aiprofile::parseProfiles(text, QString());
    if (!parsed.ok) {
        result.error = parsed.error;
        return result;
    }
    result.ok = true;
    result.skipped = parsed.ok->skipped;
    result.bundle = parsed.ok->bundle;
    const Spec& spec = Spec::instance();
    for (const aiprofile::ParsedProfile& p : parsed.ok->profiles) {
        ImportItem item;
        AiProfile& profile = item.profile;
        // A new id for each entry keeps a second import of the same text from clashing with the
        // records of the first.
        profile.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        profile.preset = aiprofile::inferPresetKey(
            p.protocol, p.baseUrl.isEmpty() ? std::nullopt : std::optional<QString>(p.baseUrl),
            spec);
        const aiprofile::Preset* preset = spec.presetByKey(profile.preset);
        // aiProtocolOf recognises Anthropic by this word alone, so the protocol decides before the
        // text's provider word or the preset is looked at.
        if (p.protocol == Protocol::Anthropic)
            profile.provider = QStringLiteral("anthropic");
        else if (aiprofile::detail::asciiLower(p.rawProvider) == QLatin1String("openai"))
            // The text says OpenAI, whatever address it names (a proxy, a
            // local server): the profile keeps that protocol and its tools.
            profile.provider = QStringLiteral("openai");
        else if (preset)
            profile.provider = aiProviderForPreset(*preset);
        else
            profile.provider = QStringLiteral("custom");
        // May be empty; aiEffectiveBaseUrl then takes the address of the inferred preset.
        profile.endpoint = p.baseUrl;
        profile.name = p.name;
        // The catch-all preset names no service, so its label would say less
        // than the provider word of the text.
        const bool matched = preset && preset->key != aiprofile::kCustomPresetKey;
        // The text's own name wins. Without one, a specific preset gives its label; the catch-all
        // preset gives its label only when the text has no provider word, and otherwise that word,
        // say "foo", becomes the name. With no preset found the word is used even if empty. The
        // label is read only where preset is not null.
        if (profile.name.isEmpty())
            profile.name = matched || (preset && p.rawProvider.isEmpty()) ? aiprofile::shownText(preset->label)
                                                                          : p.rawProvider;
        // On a fallback the preset's model is written into the record as if typed, so a later
        // change of the preset's default does not reach this profile. The flag below lets the
        // caller tell the two cases apart.
        profile.model = p.modelFallback ? effectiveModelFor(profile.preset, QString()) : p.model;
        item.apiKey = p.apiKey;
        item.modelFallback = p.modelFallback;
        item.rawProvider = p.rawProvider;
        result.items.append(item);
    }
    return result;
}

QString AiProfileShare::describeParseError(const ParseError& error)
{
    // Has no default label, so a compiler that checks enum switches can point out a code added
    // later; the return after the switch covers a value that matches no case.
    switch (error.code) {
    case ParseError::Code::Empty:
        return QObject::tr("内容是空的 —— 先复制一段 ai.profile 配置再来。");
    case ParseError::Code::InvalidJson:
        // JSON of the wrong shape is JSON: said as what is wrong with it.
        if (error.wellFormed)
            return QObject::tr("这段 JSON 的内容不是 ai.profile 配置的格式（%1），没法当作配置读取。").arg(error.detail);
        return QObject::tr("这段内容不是合法的 JSON，没法当作配置读取。");
    case ParseError::Code::NotAiProfile:
        if (!error.found.isEmpty())
            return QObject::tr("这段内容不是 ai.profile 配置 —— 读到的类型是「%1」。")
                .arg(error.found);
        return QObject::tr("这段 JSON 不是 ai.profile 配置（没有 kind 字段）。");
    case ParseError::Code::UnsupportedVersion:
        return QObject::tr("这份配置的协议版本是 v%1，本应用只认到 v%2 —— 请升级 Tessary。")
            .arg(error.foundVersion)
            .arg(aiprofile::kProfileTextVersion);
    case ParseError::Code::MissingData:
        return QObject::tr("配置缺少 data 部分，没有可导入的内容。");
    case ParseError::Code::EmptyBundle:
        // The count goes in as tr's number argument, which fills %n and lets a translation pick
        // its plural form.
        if (error.skipped > 0)
            return QObject::tr("打包里没有可导入的配置：%n 条 OAuth 档案已跳过"
                               "（凭据与签发它的设备绑定，换一台机器用不了）。",
                               nullptr, int(error.skipped));
        return QObject::tr("打包里没有可导入的配置。");
    case ParseError::Code::TooLarge:
        return QObject::tr("这段内容有 %1 个字符，超过了 %2 个字符的上限，不像是 ai.profile 配置 —— 请只复制配置那一段。")
            .arg(error.count)
            .arg(error.limit);
    case ParseError::Code::TooManyProfiles:
        return QObject::tr("打包里有 %1 条配置，一次最多导入 %2 条 —— 请分几次导入。")
            .arg(error.count)
            .arg(error.limit);
    }
    return QObject::tr("无法识别这段配置。");
}

}  // namespace tessary
