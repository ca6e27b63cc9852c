// The history tools: list, fetch, search, delete, count, OCR text, pin and
// copy shots of the local capture history.
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "platform/clipboardservice.h"

#include <QJsonArray>
#include <QPixmap>

#include <algorithm>

namespace tessary::mcptools {

namespace {

const QString kNotFound = QStringLiteral("Shot not found: id=");

qint64 argId(const QJsonObject& arguments)
{
    return jsonInt64(arguments, QStringLiteral("id"), 0);
}

int clampedLimit(const QJsonObject& arguments, const QString& key, int defaultValue, int maximum)
{
    return std::clamp(jsonInt(arguments, key, defaultValue), 1, maximum);
}

QString isoTime(const ShotRecord& record)
{
    return record.createdAt.toString(Qt::ISODate);
}

QList<ShotRecord> newestShots(const QString& text, int limit)
{
    HistoryFilter filter;
    filter.scope = HistoryFilter::All;
    filter.sort = 0;
    filter.type = 0;
    filter.text = text;
    filter.limit = limit;
    return StorageService::instance().listShots(filter);
}

bool loadShot(qint64 id, ShotRecord* record, QPixmap* image, QJsonObject* error)
{
    QString why;
    if (loadHistoryShot(id, record, image, &why))
        return true;
    *error = mcpError(why);
    return false;
}

QJsonObject toolListRecentShots(const QJsonObject& arguments)
{
    const int count = clampedLimit(arguments, QStringLiteral("count"), 10, 100);
    const QList<ShotRecord> rows = newestShots(QString(), count);
    QString text = QStringLiteral("%1 recent shots:\n").arg(rows.size());
    for (const ShotRecord& r : rows) {
        text += QStringLiteral("  id=%1 \u00b7 %2 \u00b7 %3\u00d7%4 \u00b7 %5 bytes \u00b7 %6\n")
                    .arg(r.id)
                    .arg(isoTime(r))
                    .arg(r.width)
                    .arg(r.height)
                    .arg(r.sizeBytes)
                    .arg(r.filename);
    }
    return mcpOkText(text);
}

QJsonObject toolGetShot(const QJsonObject& arguments)
{
    ShotRecord record;
    QPixmap image;
    QJsonObject error;
    if (!loadShot(argId(arguments), &record, &image, &error))
        return error;
    return mcpOkImage(image);
}

QJsonObject toolSearchShots(const QJsonObject& arguments)
{
    const QString keyword = jsonString(arguments, QStringLiteral("keyword"));
    const int limit = clampedLimit(arguments, QStringLiteral("limit"), 20, 200);
    const QList<ShotRecord> rows = newestShots(keyword, limit);
    // Built piecewise: a keyword holding "%1" must stay as typed.
    QString text = QString::number(rows.size()) + QStringLiteral(" hits for \"") + keyword
                   + QStringLiteral("\":\n");
    for (const ShotRecord& r : rows) {
        text += QStringLiteral("  id=%1 \u00b7 %2 \u00b7 %3\u00d7%4 \u00b7 ")
                    .arg(r.id)
                    .arg(isoTime(r))
                    .arg(r.width)
                    .arg(r.height)
                + r.filename + QLatin1Char('\n');
        if (!r.ocrText.isEmpty()) {
            QString excerpt = r.ocrText.left(80);
            excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text += QStringLiteral("    ocr: ") + excerpt
                    + (r.ocrText.size() > 80 ? QStringLiteral("\u2026") : QString())
                    + QLatin1Char('\n');
        }
    }
    return mcpOkText(text);
}

QJsonObject toolDeleteShot(const QJsonObject& arguments)
{
    const qint64 id = argId(arguments);
    // An id no shot has is a failure too: the caller must not be told a
    // shot went that never existed.
    bool removed = false;
    if (StorageService::instance().deleteShot(id, &removed) && removed)
        return mcpOkText(QStringLiteral("Deleted shot id=%1").arg(id));
    return mcpError(QStringLiteral("Failed to delete shot id=%1 (not found?)").arg(id));
}

QJsonObject toolCountShots(const QJsonObject&)
{
    return mcpOkText(
        QStringLiteral("Total shots in history: %1").arg(StorageService::instance().totalCount()));
}

QJsonObject toolGetShotOcrText(const QJsonObject& arguments)
{
    const qint64 id = argId(arguments);
    const ShotRecord record = StorageService::instance().findShot(id);
    if (record.id <= 0)
        return mcpError(kNotFound + QString::number(id));
    if (!record.ocrText.isEmpty())
        return mcpOkText(record.ocrText);
    return mcpOkText(
        QStringLiteral("(no OCR text stored for shot id=%1; run OCR from Tessary UI first)").arg(id));
}

QJsonObject toolPinShot(const QJsonObject& arguments)
{
    McpToolDispatcher& dispatcher = McpToolDispatcher::instance();
    if (!dispatcher.pinShotConnected()) {
        return mcpError(QStringLiteral(
            "pin_shot requires the Tessary GUI to be running (this MCP server runs headless and "
            "cannot create desktop pins by itself)."));
    }
    const qint64 id = argId(arguments);
    ShotRecord record;
    QPixmap image;
    QJsonObject error;
    if (!loadShot(id, &record, &image, &error))
        return error;
    Q_EMIT dispatcher.pinShotRequested(id, image);
    return mcpOkText(QStringLiteral("Pinned shot id=%1 (%2x%3) to desktop")
                         .arg(id)
                         .arg(image.width())
                         .arg(image.height()));
}

QJsonObject toolCopyShotToClipboard(const QJsonObject& arguments)
{
    const qint64 id = argId(arguments);
    ShotRecord record;
    QPixmap image;
    QJsonObject error;
    if (!loadShot(id, &record, &image, &error))
        return error;
    ClipboardService::instance().setImage(image);
    return mcpOkText(QStringLiteral("Copied shot id=%1 (%2x%3) to clipboard")
                         .arg(id)
                         .arg(image.width())
                         .arg(image.height()));
}

QJsonObject idSchema()
{
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("required"), QJsonArray{QStringLiteral("id")}},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("id"), objType({{"type", QStringLiteral("integer")}})}}}};
}

}  // namespace

void registerHistoryTools(McpToolDispatcher& dispatcher)
{
    const QJsonObject ids = idSchema();
    const QJsonObject listSchema{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("count"),
                      objType({{"type", QStringLiteral("integer")},
                               {"default", 10},
                               {"minimum", 1},
                               {"maximum", 100}})}}}};
    const QJsonObject searchSchema{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("keyword")}},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("keyword"), objType({{"type", QStringLiteral("string")}})},
                     {QStringLiteral("limit"),
                      objType({{"type", QStringLiteral("integer")},
                               {"default", 20},
                               {"minimum", 1},
                               {"maximum", 200}})}}}};

    dispatcher.registerTool(toolSpec(
        "list_recent_shots", 0,
        QStringLiteral("List recent screenshots from local history (filename + meta only)."),
        listSchema, toolListRecentShots));
    dispatcher.registerTool(toolSpec(
        "get_shot", 0,
        QStringLiteral("Get a previously captured shot by history id (returns image content)."), ids, toolGetShot));
    dispatcher.registerTool(toolSpec(
        "search_shots", 0,
        QStringLiteral("Search local screenshot history by keyword (matches filename / OCR text)."),
        searchSchema, toolSearchShots));
    dispatcher.registerTool(toolSpec(
        "delete_shot", 1,
        QStringLiteral(
            "Remove a screenshot from Tessary's history by id. This also deletes Tessary's own "
            "full-resolution internal copy of the image, so it frees roughly that much disk "
            "space. It does not touch the user's own file in the save folder: that file stays. "
            "If you took the shot yourself, the earlier result already gave you that file's full "
            "path, so you can tell the user exactly which file is left behind; for older history "
            "entries MCP exposes only the file name, not the path."),
        ids, toolDeleteShot));
    dispatcher.registerTool(toolSpec("count_shots", 0,
                                 QStringLiteral("Return total number of screenshots in local history."),
                                 schemaNoProps(), toolCountShots));
    dispatcher.registerTool(toolSpec(
        "get_shot_ocr_text", 0,
        QStringLiteral("Get the stored OCR text of a history shot (does NOT trigger new OCR). "
                       "Returns empty hint if no OCR text is stored yet."),
        ids, toolGetShotOcrText));
    dispatcher.registerTool(toolSpec(
        "pin_shot", 1,
        QStringLiteral("Pin a history shot to the desktop as a floating window (Tessary signature "
                       "feature). Requires the Tessary GUI to be running. The pin can be moved, "
                       "resized, and dismissed by the user."),
        ids, toolPinShot));
    dispatcher.registerTool(toolSpec(
        "copy_shot_to_clipboard", 1,
        QStringLiteral("Copy a history shot image to the system clipboard, so the user can paste "
                       "it elsewhere."),
        ids, toolCopyShotToClipboard));
}

}  // namespace tessary::mcptools
