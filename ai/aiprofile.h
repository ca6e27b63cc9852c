#pragma once

// One AI service profile as the user keeps it, and the values the program
// actually uses, derived from it over the preset tables.

#include "ai/aispec.h"
#include "ai/presetlookup.h"
#include "ai/tokenlimits.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tessary {

struct AiProfile {
    QString id;
    QString name;
    QString preset;    // preset key
    QString provider;  // "anthropic", "openai" or "custom"
    QString endpoint;  // base URL as entered; empty means the preset's
    QString model;     // as entered; empty means the preset's default
    std::optional<quint32> userContextWindow;
    std::optional<quint32> userMaxOutput;
    std::optional<quint32> endpointContextWindow;
    std::optional<quint32> endpointMaxOutput;

    bool operator==(const AiProfile& o) const
    {
        return id == o.id && name == o.name && preset == o.preset && provider == o.provider
               && endpoint == o.endpoint && model == o.model
               && userContextWindow == o.userContextWindow && userMaxOutput == o.userMaxOutput
               && endpointContextWindow == o.endpointContextWindow
               && endpointMaxOutput == o.endpointMaxOutput;
    }
    bool operator!=(const AiProfile& o) const { return !(*this == o); }
};

// One entry of the chat-preset list offered to the interface.
struct AiPreset {
    QString id;
    QString label;
    QString provider;
    QString endpoint;  // empty when the preset implies none
    QList<QPair<QString, QString>> models;  // (display text, model id)
    QStringList matchHosts;
};

QStringList aiProviderIds();
QString aiProviderForPreset(const aiprofile::Preset& preset);
aiprofile::Protocol aiProtocolOf(const AiProfile& profile);
// Old settings held a full request URL; this is the base URL to keep instead.
QString aiLegacyEndpointToBase(const QString& url);
QString aiEffectiveBaseUrl(const AiProfile& profile);
QString effectiveModelFor(const QString& presetKey, const QString& model);
std::optional<aiprofile::TokenLimits> aiPresetLimits(const AiProfile& profile);
aiprofile::TokenLimits aiEffectiveLimits(const AiProfile& profile);
std::pair<std::optional<aiprofile::LimitSource>, std::optional<aiprofile::LimitSource>>
aiLimitSources(const AiProfile& profile);

const QList<AiPreset>& aiPresets();
// Never null: the entry with that id, else the custom entry, else the last one.
const AiPreset* aiPresetById(const QString& id);
// The profile's name as the user sees it: a name left at its preset's label
// (or none) shows that label in the interface language, while the stored
// name stays the table's text.
QString aiShownName(const AiProfile& profile);

namespace detail {
// The chat-preset list as aiPresets() builds it from the given tables.
QList<AiPreset> buildPresetList(const aiprofile::Spec& spec);
}  // namespace detail

}  // namespace tessary
