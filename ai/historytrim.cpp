/*
 * Estimates what a conversation costs in tokens and picks the indexes of the messages that fit a
 * budget. trimHistory takes the longest run of newest items, sets the first plain user message
 * beside it when that one is cheap enough, then shifts both ends of the run so that no tool call
 * or result is cut from its partner there. When nothing usable remains, fallback picks a single
 * item instead.
 */
#include "ai/historytrim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace tessary::aiprofile {

namespace {

constexpr quint32 kMax = std::numeric_limits<quint32>::max();

bool hasBlock(const HistoryItem& item, QLatin1String type)
{
    if (!item.content.isArray())
        return false;
    for (const QJsonValue& block : item.content.toArray()) {
        if (block.toObject().value(QLatin1String("type")).toString() == type)
            return true;
    }
    return false;
}

bool isToolCall(const HistoryItem& item)
{
    return hasBlock(item, QLatin1String("tool_use"));
}

bool isToolResult(const HistoryItem& item)
{
    return hasBlock(item, QLatin1String("tool_result"));
}

bool isPlainUser(const HistoryItem& item)
{
    return item.role == QLatin1String("user") && !isToolResult(item);
}

TrimResult keepAll(int n)
{
    TrimResult r;
    for (int i = 0; i < n; ++i)
        r.keep.append(i);
    return r;
}

// Keeps the newest item without tool blocks, whatever it costs. If every item has such blocks,
// keep stays empty and dropped equals n.
TrimResult fallback(const QList<HistoryItem>& items)
{
    const int n = int(items.size());
    TrimResult r;
    for (int i = n - 1; i >= 0; --i) {
        if (!isToolCall(items.at(i)) && !isToolResult(items.at(i))) {
            r.keep.append(i);
            break;
        }
    }
    r.dropped = n - int(r.keep.size());
    return r;
}

}  // namespace

quint32 saturatingAdd(quint32 a, quint32 b)
{
    // Compares by subtraction, since a + b would already have wrapped before a test could see it.
    return a > kMax - b ? kMax : a + b;
}

quint32 messageTokens(const HistoryItem& item)
{
    // The array is there because a JSON document needs an array or object on top; its two brackets
    // are taken off again. Content "hello" from "user" gives 7 + 4 = 11 bytes, so 11 / 2 + 8 = 13
    // tokens.
    const QByteArray json = QJsonDocument(QJsonArray{item.content}).toJson(QJsonDocument::Compact);
    const quint64 bytes = quint64(qMax<qsizetype>(0, json.size() - 2)) + quint64(item.role.toUtf8().size());
    const quint64 tokens = bytes / 2 + 8;
    const quint32 base = tokens > kMax ? kMax : quint32(tokens);
    return saturatingAdd(base, item.extraTokens);
}

quint32 estimateTokens(const QList<HistoryItem>& items)
{
    quint32 sum = 0;
    for (const HistoryItem& item : items)
        sum = saturatingAdd(sum, messageTokens(item));
    return sum;
}

std::optional<quint32> historyBudget(const TokenLimits* limits, quint32 reserve)
{
    if (!limits || !limits->contextWindow)
        return std::nullopt;
    const quint32 window = *limits->contextWindow;
    // Zero is not the same as no value: trimHistory cuts as far as it can on 0 but keeps
    // everything on nullopt.
    if (window <= reserve)
        return 0u;
    const quint32 left = window - reserve;
    return left > kHistoryMargin ? left - kHistoryMargin : 0u;
}

quint32 retryBudget(const QList<HistoryItem>& items)
{
    return estimateTokens(items) / 2;
}

TrimResult trimHistory(const QList<HistoryItem>& items, std::optional<quint32> budget)
{
    const int n = int(items.size());
    if (n == 0)
        return {};
    if (!budget || estimateTokens(items) <= *budget)
        return keepAll(n);

    quint32 remaining = *budget;
    int pinned = -1;
    for (int i = 0; i < n; ++i) {
        if (!isPlainUser(items.at(i)))
            continue;
        const quint32 cost = messageTokens(items.at(i));
        // Taking at most half also keeps the subtraction from wrapping. With a budget of 1000, a
        // first message of 400 is pinned and leaves 600; one of 501 is not, and no later message
        // is tried.
        if (cost <= *budget / 2) {
            pinned = i;
            remaining -= cost;
        }
        break;
    }

    int k = n;
    quint32 sum = 0;
    for (int i = n - 1; i >= 0; --i) {
        const quint32 next = saturatingAdd(sum, messageTokens(items.at(i)));
        if (next > remaining)
            break;
        sum = next;
        k = i;
    }
    if (k == n)
        return fallback(items);
    // A result at the front of the run has lost its call to the cut, so the front moves past it.
    while (k < n && isToolResult(items.at(k)))
        ++k;
    if (k == n)
        return fallback(items);
    int end = n - 1;
    // A call at the very end has no result after it and is left out; if the run holds nothing
    // else, fallback decides.
    if (isToolCall(items.at(n - 1))) {
        if (k >= n - 1)
            return fallback(items);
        end = n - 2;
    }

    TrimResult r;
    // When the run already reaches the pinned message, adding it here would list its index twice.
    if (pinned >= 0 && pinned < k)
        r.keep.append(pinned);
    for (int i = k; i <= end; ++i)
        r.keep.append(i);
    r.dropped = n - int(r.keep.size());
    return r;
}

}  // namespace tessary::aiprofile
