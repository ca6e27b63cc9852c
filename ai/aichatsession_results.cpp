// The tool results of a chat turn in the shapes the model and the turn record
// need, and the thinning of old screenshots in the raw tool history.
#include "ai/aichatsession.h"

#include <QJsonValue>

namespace tessary {

namespace {

constexpr int kResultTextLimit = 4000;
constexpr int kSummaryPartLimit = 120;
constexpr int kSummaryLimit = 200;

// A value that is no object, or one without a type, gives an empty string, so malformed entries
// match none of the known types and are passed over.
QString typeOf(const QJsonValue& v)
{
    return v.toObject().value(QLatin1String("type")).toString();
}

// Two spellings count because the raw history can hold either protocol's form: "image" from
// buildToolResultContentFromDispatch, "input_image" from buildResponsesToolOutputFromDispatch.
bool isImageItem(const QJsonValue& v)
{
    const QString t = typeOf(v);
    return t == QLatin1String("image") || t == QLatin1String("input_image");
}

// A missing or non-array content gives an empty array. Each builder below then falls back to its
// own filler, "(empty)" for the model and "ok" for the text and the summary.
QJsonArray contentOf(const QJsonObject& result)
{
    return result.value(QLatin1String("content")).toArray();
}

}  // namespace

QString AiChatSession::oldScreenshotPlaceholder()
{
    return QStringLiteral("[旧截图已省略以节省上下文;需要重新查看请再截一次图]");
}

// Text items pass through whole, with whatever other keys they carry. Images are rewrapped from
// the flat mimeType and data pair into a nested base64 source. Items of other types are dropped.
QJsonArray AiChatSession::buildToolResultContentFromDispatch(const QJsonObject& result) const
{
    QJsonArray out;
    for (const QJsonValue& v : contentOf(result)) {
        const QJsonObject item = v.toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        if (type == QLatin1String("text")) {
            out.append(item);
        } else if (type == QLatin1String("image")) {
            out.append(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("image")},
                {QStringLiteral("source"),
                 QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                             {QStringLiteral("media_type"), item.value(QLatin1String("mimeType")).toString()},
                             {QStringLiteral("data"), item.value(QLatin1String("data")).toString()}}}});
        }
    }
    // Also reached when the result held only items of other types, so the tool answer never has an
    // empty content list. An item with empty text still counts as an item and is not replaced.
    if (out.isEmpty())
        out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"), QStringLiteral("(empty)")}});
    return out;
}

// Unlike the form above, text items are rebuilt from their text alone, and an image becomes one
// data URL string instead of a nested source.
QJsonArray AiChatSession::buildResponsesToolOutputFromDispatch(const QJsonObject& result) const
{
    QJsonArray out;
    for (const QJsonValue& v : contentOf(result)) {
        const QJsonObject item = v.toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        if (type == QLatin1String("text")) {
            out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("input_text")},
                                   {QStringLiteral("text"), item.value(QLatin1String("text")).toString()}});
        } else if (type == QLatin1String("image")) {
            QString mime = item.value(QLatin1String("mimeType")).toString();
            // A data URL without a media type means plain text by its standard, so a missing type
            // becomes PNG: data "AAAA" then gives "data:image/png;base64,AAAA".
            if (mime.isEmpty())
                mime = QStringLiteral("image/png");
            // Built piecewise: Base64 holds no "%", but a media type might.
            const QString url = QStringLiteral("data:") + mime + QStringLiteral(";base64,")
                                + item.value(QLatin1String("data")).toString();
            out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("input_image")},
                                   {QStringLiteral("image_url"), url}});
        }
    }
    if (out.isEmpty())
        out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("input_text")},
                               {QStringLiteral("text"), QStringLiteral("(empty)")}});
    return out;
}

// Images leave only their media type in brackets, which keeps Base64 out of the text: "saved"
// followed by a PNG gives "saved", a line break and "[image/png]".
QString AiChatSession::resultTextFromDispatch(const QJsonObject& result) const
{
    QStringList lines;
    for (const QJsonValue& v : contentOf(result)) {
        const QJsonObject item = v.toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        if (type == QLatin1String("text"))
            lines << item.value(QLatin1String("text")).toString();
        else if (type == QLatin1String("image"))
            lines << QLatin1Char('[') + item.value(QLatin1String("mimeType")).toString() + QLatin1Char(']');
    }
    // Trimming comes before the empty test, so a result of blanks alone reads "ok", and before the
    // clipping, so outer blanks use up none of the limit.
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    if (text.isEmpty())
        return QStringLiteral("ok");
    return aiClipText(text, kResultTextLimit);
}

// Makes a one-line digest. Each text is cut first and its line breaks then become spaces one for
// one, so a part stays within its limit. An image adds just its media type.
QString AiChatSession::summarizeDispatchResult(const QJsonObject& result) const
{
    QStringList parts;
    for (const QJsonValue& v : contentOf(result)) {
        const QJsonObject item = v.toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        if (type == QLatin1String("text"))
            parts << item.value(QLatin1String("text")).toString().left(kSummaryPartLimit).replace(
                QLatin1Char('\n'), QLatin1Char(' '));
        else if (type == QLatin1String("image"))
            parts << item.value(QLatin1String("mimeType")).toString();
    }
    if (parts.isEmpty())
        return QStringLiteral("ok");
    const QString joined = parts.join(QStringLiteral(" · "));
    // The list can hold a part and still join to nothing, as with a single empty text.
    if (joined.isEmpty())
        return QStringLiteral("ok");
    // Two full parts and the separator make 120 + 3 + 120 = 243 characters, which are cut to 200
    // plus the ellipsis, 201 in all.
    return joined.size() > kSummaryLimit ? joined.left(kSummaryLimit) + QChar(0x2026) : joined;
}

// Works in two passes: count the tool-result images, then replace from the front, where the oldest
// entries are. Both passes must look in the same places, or the wrong number of images would
// survive. With 3 images and keep 1, toReplace is 2 and only the last image stays.
QJsonArray AiChatSession::slimOldScreenshots(const QJsonArray& history, int keep) const
{
    int count = 0;
    for (const QJsonValue& ev : history) {
        const QJsonObject element = ev.toObject();
        for (const QJsonValue& block : element.value(QLatin1String("content")).toArray()) {
            // Images that stand directly in a message, outside a tool_result block, are neither
            // counted here nor replaced below.
            if (typeOf(block) != QLatin1String("tool_result"))
                continue;
            for (const QJsonValue& item : block.toObject().value(QLatin1String("content")).toArray())
                count += isImageItem(item) ? 1 : 0;
        }
        // Responses entries carry their images in "output". Where that is a plain string,
        // toArray() is empty and adds nothing.
        for (const QJsonValue& item : element.value(QLatin1String("output")).toArray())
            count += isImageItem(item) ? 1 : 0;
    }
    // A negative keep counts as 0. With nothing to thin out, the history goes back unchanged.
    if (count <= qMax(0, keep))
        return history;

    int toReplace = count - qMax(0, keep);
    const QString placeholder = oldScreenshotPlaceholder();
    QJsonArray out;
    for (const QJsonValue& ev : history) {
        // Once enough images are replaced, the remaining entries are copied as they are, which is
        // what keeps the newest ones.
        if (toReplace <= 0 || !ev.isObject()) {
            out.append(ev);
            continue;
        }
        QJsonObject element = ev.toObject();
        if (element.value(QLatin1String("content")).isArray()) {
            QJsonArray blocks = element.value(QLatin1String("content")).toArray();
            bool changed = false;
            for (int b = 0; b < blocks.size() && toReplace > 0; ++b) {
                if (typeOf(blocks.at(b)) != QLatin1String("tool_result"))
                    continue;
                QJsonObject block = blocks.at(b).toObject();
                QJsonArray items = block.value(QLatin1String("content")).toArray();
                bool blockChanged = false;
                for (int i = 0; i < items.size() && toReplace > 0; ++i) {
                    if (!isImageItem(items.at(i)))
                        continue;
                    // The item is swapped in place, not removed: the block keeps its other keys,
                    // so the result still belongs to its call, and its content cannot become
                    // empty.
                    items[i] = QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                           {QStringLiteral("text"), placeholder}};
                    --toReplace;
                    blockChanged = true;
                }
                if (blockChanged) {
                    // Qt's JSON containers are values, so the edited copy must be written back at
                    // each level: items into block, block into blocks, blocks into element.
                    // Leaving out one step would lose the replacement.
                    block.insert(QStringLiteral("content"), items);
                    blocks[b] = block;
                    changed = true;
                }
            }
            if (changed)
                element.insert(QStringLiteral("content"), blocks);
        }
        if (toReplace > 0 && element.value(QLatin1String("output")).isArray()) {
            QJsonArray items = element.value(QLatin1String("output")).toArray();
            bool changed = false;
            for (int i = 0; i < items.size() && toReplace > 0; ++i) {
                if (!isImageItem(items.at(i)))
                    continue;
                // An "output" list takes "input_text" where a tool_result block takes "text",
                // matching what the two builders above produce.
                items[i] = QJsonObject{{QStringLiteral("type"), QStringLiteral("input_text")},
                                       {QStringLiteral("text"), placeholder}};
                --toReplace;
                changed = true;
            }
            if (changed)
                element.insert(QStringLiteral("output"), items);
        }
        out.append(element);
    }
    return out;
}

}  // namespace tessary
