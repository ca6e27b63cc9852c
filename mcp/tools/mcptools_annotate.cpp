// annotate_image: marks drawn with the editor's own annotation tools on a
// copy of a stored shot; history and the shot's file stay as they are.
#include "mcp/tools/mcptools_annotate.h"

#include "annotate/highlightertool.h"
#include "annotate/shapetools.h"
#include "annotate/texttool.h"
#include "core/logging.h"
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_toolspec.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tessary::mcptools {

namespace {

// Bounds that keep every derived number (the highlighter's 4 × width, the
// arrow head, end points, font metrics) far inside int and the painter fast;
// no real mark comes near them.
constexpr int kMaxThickness = 200;
constexpr int kMaxFontPx = 1000;
// Held as 64 bits so that coord can compare sums wider than int before narrowing them.
constexpr qint64 kCoordLimit = 1 << 20;

// Used when a mark names no colour or one that can't be parsed; the schema's description of
// "color" quotes the same value.
const QColor kDefaultColor(0xFF, 0x3B, 0x30);

// Clamps first and narrows afterwards, so the cast can't lose bits: 3000000 becomes 1048576, and
// -3000000 becomes -1048576.
int coord(qint64 value)
{
    return int(std::clamp(value, -kCoordLimit, kCoordLimit));
}

QColor itemColor(const QJsonObject& item)
{
    if (!item.contains(QStringLiteral("color")))
        return kDefaultColor;
    // A value that is not a string turns into an empty one, which is no valid colour, so a bad
    // colour changes how a mark looks but never causes it to be skipped.
    const QColor parsed = QColor::fromString(item.value(QStringLiteral("color")).toString());
    return parsed.isValid() ? parsed : kDefaultColor;
}

// Marks applied, by kind. The sum decides between a picture and an error, and the single numbers
// go into the log and the summary, so a mark that is skipped must not be counted.
struct Counts {
    int rect = 0;
    int ellipse = 0;
    int arrow = 0;
    int line = 0;
    int highlight = 0;
    int text = 0;
};

// One mark onto the painter; false when it was skipped uncounted.
bool drawItem(const QJsonObject& item, QPainter& painter, Counts* counts)
{
    const QString type = item.value(QStringLiteral("type")).toString();
    const QColor color = itemColor(item);
    // A thickness of 0 or less becomes 1, and 500 becomes 200.
    const int thickness =
        std::clamp(jsonInt(item, QStringLiteral("thickness"), 3), 1, kMaxThickness);
    // Widened to 64 bits because x + w can exceed int: 2000000000 + 2000000000 is 4000000000,
    // which coord then brings down to 1048576.
    const qint64 x = jsonInt(item, QStringLiteral("x"), 0);
    const qint64 y = jsonInt(item, QStringLiteral("y"), 0);
    const qint64 w = jsonInt(item, QStringLiteral("w"), 0);
    const qint64 h = jsonInt(item, QStringLiteral("h"), 0);
    const QPoint start(coord(x), coord(y));
    // w and h are offsets from the start and are added before clamping. For an arrow or line they
    // may be negative: x = 100 with w = -40 ends at 60.
    const QPoint end(coord(x + w), coord(y + h));

    // Shared by the four kinds that take both the colour and the thickness as resolved above. The
    // highlighter and text set up their tools themselves, since each keeps some of its own
    // defaults.
    auto prepare = [&](Tool& tool) {
        tool.setColor(color);
        tool.setWidth(thickness);
        tool.drawStart(start, painter);
    };

    if (type == QLatin1String("rect") || type == QLatin1String("ellipse")) {
        // Checked before a tool exists, so a box without a positive size leaves neither paint nor
        // a count.
        if (w <= 0 || h <= 0)
            return false;
        if (type == QLatin1String("rect")) {
            RectTool tool;
            prepare(tool);
            tool.drawEnd(end, painter);
            ++counts->rect;
        } else {
            EllipseTool tool;
            prepare(tool);
            tool.drawEnd(end, painter);
            ++counts->ellipse;
        }
        return true;
    }
    if (type == QLatin1String("arrow")) {
        ArrowTool tool;
        prepare(tool);
        tool.drawEnd(end, painter);
        ++counts->arrow;
        return true;
    }
    if (type == QLatin1String("line")) {
        LineTool tool;
        prepare(tool);
        tool.drawEnd(end, painter);
        ++counts->line;
        return true;
    }
    if (type == QLatin1String("highlight")) {
        // The highlighter keeps its own yellow and width unless told otherwise.
        HighlighterTool tool;
        // The test is for the key, not for a usable value: a colour that is given but can't be
        // parsed paints in the default red instead of the tool's yellow.
        if (item.contains(QStringLiteral("color")))
            tool.setColor(color);
        if (item.contains(QStringLiteral("thickness")))
            tool.setWidth(thickness);
        // The stroke is made by a single drawMove to the end point, where the shapes above finish
        // with drawEnd.
        tool.drawStart(start, painter);
        tool.drawMove(end, painter);
        ++counts->highlight;
        return true;
    }
    if (type == QLatin1String("text")) {
        const QString text = item.value(QStringLiteral("text")).toString();
        // Also catches a missing "text" and one that is not a string, as both read as empty.
        if (text.isEmpty())
            return false;
        const int fontPx = std::clamp(jsonInt(item, QStringLiteral("fontPx"), 18), 1, kMaxFontPx);
        // The width stays the tool's own: text weight does not follow "thickness".
        TextTool tool;
        tool.setColor(color);
        // Text and size reach the tool as properties, which have to be set before drawStart, the
        // only drawing call made for text. The end point is not used, so w and h have no effect.
        tool.setProperty("inlineText", text);
        tool.setProperty("fontPx", fontPx);
        tool.drawStart(start, painter);
        ++counts->text;
        return true;
    }
    // An unknown or missing type skips just this mark; the caller goes on with the next one.
    return false;
}

QJsonObject toolAnnotateImage(const QJsonObject& arguments)
{
    // A missing id becomes 0 and is left to loadHistoryShot, whose reason is returned as the
    // tool's error.
    const qint64 id = jsonInt64(arguments, QStringLiteral("id"), 0);
    ShotRecord record;
    QImage stored;
    QString why;
    if (!loadHistoryShot(id, &record, &stored, &why))
        return mcpError(why);

    // The marks go onto this converted image, in a format that QPainter handles well, whatever
    // format the stored picture has.
    QImage canvas = stored.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Makes one painter unit one pixel. With a ratio of 2 kept from the stored picture, a mark at
    // x = 100 would land on pixel 200.
    canvas.setDevicePixelRatio(1.0);
    Counts counts;
    {
        // The enclosing block ends the painter before canvas is encoded below; a QImage should not
        // be read out while a painter is still active on it.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A missing or non-array value gives an empty list, which ends in the "Nothing was drawn"
        // error. Marks are painted in list order, so later ones cover earlier ones.
        const QJsonArray items = arguments.value(QStringLiteral("annotations")).toArray();
        for (const QJsonValue& value : items) {
            if (value.isObject())
                drawItem(value.toObject(), painter, &counts);
        }
    }

    // A picture with nothing drawn on it would be the stored shot again, saved
    // once more as a new one.
    const int drawn = counts.rect + counts.ellipse + counts.arrow + counts.line + counts.highlight + counts.text;
    // One applied mark is enough to go on: with two of three marks skipped the picture is still
    // returned, and the counts in the summary show what was applied.
    if (drawn == 0)
        return mcpError(QStringLiteral("Nothing was drawn on shot id=%1, so no new picture was made: every mark "
                                       "needs a known type; rect and ellipse a positive w and h, text a non-empty "
                                       "text.")
                            .arg(id));

    qCInfo(txService).noquote() << "MCP annotate_image · id =" << id
                                << "· applied rect/ellipse/arrow/line/highlight/text =" << counts.rect
                                << counts.ellipse << counts.arrow << counts.line << counts.highlight
                                << counts.text;

    // Each arg fills the lowest placeholder left, so the calls must stay in the order of %1 to %7.
    const QString summary =
        QStringLiteral("Annotated shot id=%1 · %2 rect / %3 ellipse / %4 arrow / %5 line / %6 "
                       "highlight / %7 text")
            .arg(id)
            .arg(counts.rect)
            .arg(counts.ellipse)
            .arg(counts.arrow)
            .arg(counts.line)
            .arg(counts.highlight)
            .arg(counts.text);
    return {{QStringLiteral("content"),
             QJsonArray{imageToImageContent(canvas), textContent(summary)}}};
}

// Written by hand next to drawItem: the type names and the defaults 3 and 18 have to match what is
// read there. A new kind of mark needs an entry here, a branch in drawItem, a field in Counts and
// a place in the sum, the log and the summary.
QJsonObject annotateSchema()
{
    const QJsonObject integer = objType({{"type", QStringLiteral("integer")}});
    // w and h are not listed as required because text ignores them; a rect or ellipse without them
    // is skipped by drawItem.
    const QJsonObject item{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("type"), QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("properties"),
         objType({{"type", objType({{"type", QStringLiteral("string")},
                                    {"enum", QJsonArray{QStringLiteral("rect"), QStringLiteral("ellipse"),
                                                        QStringLiteral("arrow"), QStringLiteral("line"),
                                                        QStringLiteral("highlight"),
                                                        QStringLiteral("text")}}})},
                  {"x", integer},
                  {"y", integer},
                  {"w", objType({{"type", QStringLiteral("integer")},
                                 {"description", QStringLiteral("for rect: width; for arrow: end-x "
                                                                "relative; for text: ignored")}})},
                  {"h", objType({{"type", QStringLiteral("integer")},
                                 {"description", QStringLiteral("for rect: height; for arrow: end-y "
                                                                "relative; for text: ignored")}})},
                  {"text", objType({{"type", QStringLiteral("string")},
                                    {"description", QStringLiteral("required when type=text")}})},
                  {"color", objType({{"type", QStringLiteral("string")},
                                     {"description", QStringLiteral("hex like '#FF3B30', default red")}})},
                  {"thickness", objType({{"type", QStringLiteral("integer")}, {"default", 3}})},
                  {"fontPx", objType({{"type", QStringLiteral("integer")}, {"default", 18}})}})}};
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("required"), QJsonArray{QStringLiteral("id"), QStringLiteral("annotations")}},
            {QStringLiteral("properties"),
             objType({{"id", objType({{"type", QStringLiteral("integer")},
                                      {"description", QStringLiteral("History shot id (from "
                                                                     "list_recent_shots / search_shots)")}})},
                      {"annotations", objType({{"type", QStringLiteral("array")}, {"minItems", 1}, {"items", item}})}})}};
}

}  // namespace

ToolSpec annotateImageToolSpec()
{
    // Ties the tool's name to its schema and handler. The handler applies its own defaults and
    // limits to the arguments, so it copes with input that does not follow the schema.
    return toolSpec(
        "annotate_image", ToolTier::ChangesData,
        QStringLiteral("Overlay annotations (rectangles, arrows, text) on a history shot. Returns "
                       "the annotated PNG image content. Use this to 'draw on the screen' for the "
                       "user."),
        annotateSchema(), toolAnnotateImage);
}

}  // namespace tessary::mcptools
