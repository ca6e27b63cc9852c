#pragma once

// Connects a preset key and a base URL through the preset table: the address
// a preset implies, the preset behind an address, and the token limits the
// table lists for a model there. Pure functions over a Spec.

#include "ai/aispec.h"
#include "ai/tokenlimits.h"

#include <optional>

namespace tessary::aiprofile {

std::optional<QString> presetEndpoint(const QString& key, const Spec& spec);
QString inferPresetKey(Protocol protocol, const std::optional<QString>& baseUrl, const Spec& spec);
std::optional<TokenLimits> modelLimits(Protocol protocol, const std::optional<QString>& baseUrl,
                                       const QString& model, const Spec& spec);

}  // namespace tessary::aiprofile
