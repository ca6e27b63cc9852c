/*
 * Measures the history of an outgoing request in tokens and drops parts of it to fit a budget.
 * Messages and raw tool entries are first turned into one list of units, messages in front, each
 * unit noting the index range it came from. The aiprofile functions estimate and choose on that
 * list, and trim then copies the chosen ranges from the request's own lists. The format passed in
 * must match the form of the raw history, since it decides how entries are grouped.
 */
#include "ai/aihistory.h"

#include "ai/aiprofile.h"
#include "ai/historytrim.h"
#include "core/configmanager.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace tessary::aihistory {

namespace {

using aiprofile::HistoryItem;

// The smallest piece that is kept or dropped as a whole. The item serves only for measuring and
// choosing; first and last, both inclusive, index request.messages if fromMessage is set,
// otherwise request.rawHistory.
struct Unit {
    HistoryItem item;
    bool fromMessage = false;
    int first = 0;
    int last = 0;
};

// Images become bare {"type"} markers: the estimate counts them at a fixed
// cost instead of by the size of their Base64 text.
QJsonValue stripImages(const QJsonValue& value, int& imageCount)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray())
            out.append(stripImages(v, imageCount));
        return out;
    }
    if (!value.isObject())
        return value;
    const QJsonObject object = value.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    // The whole object is swapped for the marker, so its data is never walked. An "image" without
    // a source is not counted and goes through the ordinary copy below.
    if ((type == QLatin1String("image") && object.contains(QLatin1String("source")))
        || type == QLatin1String("input_image")) {
        ++imageCount;
        return QJsonObject{{QStringLiteral("type"), type}};
    }
    QJsonObject out;
    // Recursing through every key finds images at any depth, such as those inside a tool_result
    // block.
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), stripImages(it.value(), imageCount));
    return out;
}

bool hasResultBlock(const HistoryItem& item)
{
    if (!item.content.isArray())
        return false;
    for (const QJsonValue& b : item.content.toArray()) {
        if (b.toObject().value(QLatin1String("type")).toString() == QLatin1String("tool_result"))
            return true;
    }
    return false;
}

// Tool results also travel under the user role, so the role alone does not tell a typed message
// from a tool's answer.
bool isPlainUser(const HistoryItem& item)
{
    return item.role == QLatin1String("user") && !hasResultBlock(item);
}

// Messages come first and give one unit each, so a message's index is also its unit index; trim
// relies on this.
QList<Unit> buildUnits(const AiRequest& request, RawFormat format)
{
    QList<Unit> units;
    for (int j = 0; j < request.messages.size(); ++j) {
        const AiMessage& m = request.messages.at(j);
        Unit u;
        u.fromMessage = true;
        u.first = u.last = j;
        u.item.role = m.role == AiMessage::Assistant ? QStringLiteral("assistant")
                                                     : QStringLiteral("user");
        if (m.image.isNull()) {
            u.item.content = m.text;
        } else {
            // The marker carries no image data; the picture's cost comes from extraTokens alone.
            u.item.content = QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("image")}},
                                        QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                    {QStringLiteral("text"), m.text}}};
            u.item.extraTokens = kImageTokens;
        }
        units.append(u);
    }
    const QJsonArray& raw = request.rawHistory;
    int i = 0;
    while (i < raw.size()) {
        const QJsonObject item = raw.at(i).toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        Unit u;
        u.first = i;
        int images = 0;
        // Neighbouring entries of one type merge into a single unit, so parallel calls stay or go
        // together, and so do their outputs. Call, call, output, output becomes two units: 0 to 1
        // as assistant, 2 to 3 as user.
        if (format == RawFormat::Responses
            && (type == QLatin1String("function_call") || type == QLatin1String("function_call_output"))) {
            const bool calls = type == QLatin1String("function_call");
            QJsonArray content;
            int j = i;
            while (j < raw.size() && raw.at(j).toObject().value(QLatin1String("type")).toString() == type) {
                QJsonObject stripped = stripImages(raw.at(j).toObject(), images).toObject();
                // Renamed in the measuring copy only, so that hasResultBlock recognises outputs in
                // this format too. The raw history keeps its own type names.
                stripped.insert(QStringLiteral("type"),
                                calls ? QStringLiteral("tool_use") : QStringLiteral("tool_result"));
                content.append(stripped);
                ++j;
            }
            u.item.role = calls ? QStringLiteral("assistant") : QStringLiteral("user");
            u.item.content = content;
            u.last = j - 1;
            i = j;
        } else {
            // An entry without a role counts as the assistant's, and one without a content key is
            // measured as a whole object.
            QString role = item.value(QLatin1String("role")).toString();
            if (role.isEmpty())
                role = QStringLiteral("assistant");
            u.item.role = role;
            u.item.content = stripImages(item.contains(QLatin1String("content"))
                                             ? item.value(QLatin1String("content"))
                                             : QJsonValue(item),
                                         images);
            u.last = i;
            ++i;
        }
        // At most a few thousand images fit a request; the product stays far below 2^32.
        u.item.extraTokens = quint32(qMin<qint64>(qint64(images) * kImageTokens, 0xFFFFFFFFLL));
        units.append(u);
    }
    return units;
}

QList<HistoryItem> itemsOf(const QList<Unit>& units)
{
    QList<HistoryItem> items;
    items.reserve(units.size());
    for (const Unit& u : units)
        items.append(u.item);
    return items;
}

}  // namespace

quint32 estimate(const AiRequest& request, RawFormat format)
{
    return aiprofile::estimateTokens(itemsOf(buildUnits(request, format)));
}

quint32 retryBudget(const AiRequest& request, RawFormat format)
{
    return aiprofile::retryBudget(itemsOf(buildUnits(request, format)));
}

std::optional<quint32> proactiveBudget(const AiRequest& request)
{
    ConfigManager& config = ConfigManager::instance();
    AiProfile profile = config.activeAiProfile();
    QString model = request.model;
    if (model.isEmpty())
        model = config.aiChatModelEffective();
    // What the service's model list reported belongs to the profile's own
    // model; a request for another model must not borrow it.
    if (model != effectiveModelFor(profile.preset, profile.model)) {
        // Only this local copy of the profile loses the values; the reset does not reach the
        // configuration.
        profile.endpointContextWindow.reset();
        profile.endpointMaxOutput.reset();
    }
    profile.model = model;
    const aiprofile::TokenLimits limits = aiEffectiveLimits(profile);
    const int reserve = aiRequestMaxTokens(request);
    // A negative reserve becomes 0, because a plain cast would turn -1 into 4294967295.
    return aiprofile::historyBudget(&limits, reserve < 0 ? 0u : quint32(reserve));
}

// Returns how many units were removed, where a merged run of calls counts as one. Without a
// budget, or when nothing has to go, the request stays untouched.
int trim(AiRequest& request, RawFormat format, std::optional<quint32> budget)
{
    if (!budget)
        return 0;
    const QList<Unit> units = buildUnits(request, format);
    const QList<HistoryItem> items = itemsOf(units);
    const aiprofile::TrimResult decision = aiprofile::trimHistory(items, budget);
    if (decision.dropped == 0)
        return 0;

    // Holds unit indexes in ascending order. Both the search below and the final copying, which
    // keeps the history in sequence, depend on that order.
    QList<int> keep = decision.keep;
    const int messageCount = int(request.messages.size());
    if (messageCount > 0) {
        const int last = messageCount - 1;
        // Puts the newest message back if the user typed it and it costs at most a quarter of the
        // budget: with 10000 tokens, up to 2500.
        if (isPlainUser(items.at(last)) && !keep.contains(last)
            && aiprofile::messageTokens(items.at(last)) <= *budget / 4) {
            auto at = std::lower_bound(keep.begin(), keep.end(), last);
            keep.insert(at, last);
        }
    }
    bool anyPlainUser = false;
    for (int k : keep)
        anyPlainUser = anyPlainUser || isPlainUser(items.at(k));
    // Drops leading units until a typed user message opens the history, so it does not begin with,
    // say, a tool result whose call is gone. Kept units assistant, user, assistant become user,
    // assistant. Without the check, a list holding no such message would be emptied entirely.
    if (anyPlainUser) {
        while (!keep.isEmpty() && !isPlainUser(items.at(keep.first())))
            keep.removeFirst();
    }

    QList<AiMessage> messages;
    QJsonArray raw;
    // Copies from the request rather than from the units, so images return with their full data
    // and a merged run unfolds into its separate entries.
    for (int k : keep) {
        const Unit& u = units.at(k);
        if (u.fromMessage) {
            messages.append(request.messages.at(u.first));
        } else {
            for (int i = u.first; i <= u.last; ++i)
                raw.append(request.rawHistory.at(i));
        }
    }
    request.messages = messages;
    request.rawHistory = raw;
    // Counted from the final list, since the steps above may have added a unit or removed more
    // than trimHistory chose.
    return int(units.size()) - int(keep.size());
}

}  // namespace tessary::aihistory
