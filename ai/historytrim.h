#pragma once

// Token estimates of a conversation without a tokenizer (about two bytes of
// compact JSON a token, plus a fixed cost per message), the budgets a history
// must fit, and the choice of which messages to keep when it does not. Works
// on a neutral list of items; cutting a real request into items is aihistory.
// All counts are unsigned 32-bit and every sum saturates.

#include "ai/tokenlimits.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tessary::aiprofile {

struct HistoryItem {
    QString role;          // "user" or "assistant" in practice
    QJsonValue content;    // a text, or an array of blocks with a "type"
    quint32 extraTokens = 0;  // added on top of the JSON size (images)
};

struct TrimResult {
    QList<int> keep;  // ascending, each index once
    int dropped = 0;
};

// Kept free between the budget and the context window for the framing the
// estimate does not see (system text, tool list, the service's own wrapping).
constexpr quint32 kHistoryMargin = 8192;

quint32 saturatingAdd(quint32 a, quint32 b);

quint32 messageTokens(const HistoryItem& item);
quint32 estimateTokens(const QList<HistoryItem>& items);
// Nothing when no context window is known: the caller does not trim.
std::optional<quint32> historyBudget(const TokenLimits* limits, quint32 reserve);
// After the service itself reported an overflow: half of the estimate.
quint32 retryBudget(const QList<HistoryItem>& items);
TrimResult trimHistory(const QList<HistoryItem>& items, std::optional<quint32> budget);

}  // namespace tessary::aiprofile
