#pragma once

// The history budget of one chat request: its message list and its raw
// tool-round history cut into trimming units (a message, or a run of raw
// items that must stay together), estimated, held against the active
// profile's context window, and trimmed in place.

#include "ai/airequest.h"

#include <optional>

namespace tessary::aihistory {

// The shape of a request's raw tool-round history.
enum class RawFormat { Messages = 0, Responses = 1 };

// Tokens an image costs in the estimate, whatever its size.
constexpr quint32 kImageTokens = 1600;

quint32 estimate(const AiRequest& request, RawFormat format);
// Nothing when no context window is known for the active profile and the
// request's model.
std::optional<quint32> proactiveBudget(const AiRequest& request);
quint32 retryBudget(const AiRequest& request, RawFormat format);
// Drops units until the request fits; returns how many were dropped.
int trim(AiRequest& request, RawFormat format, std::optional<quint32> budget);

}  // namespace tessary::aihistory
