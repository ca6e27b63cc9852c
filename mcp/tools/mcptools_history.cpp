// The history tools: list, fetch, search, delete, count, OCR text, pin and
// copy shots of the local capture history.
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "mcp/mcpcall.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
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

// Pulls a request into 1 to maximum: with a default of 10 and a maximum of 100, a count of 0 or -5
// becomes 1 and 500 becomes 100. maximum must be at least 1, since std::clamp is undefined for
// crossed bounds.
int clampedLimit(const QJsonObject& arguments, const QString& key, int defaultValue, int maximum)
{
    return std::clamp(jsonInt(arguments, key, defaultValue), 1, maximum);
}

QString isoTime(const ShotRecord& record)
{
    return record.createdAt.toString(Qt::ISODate);
}

// The store lives on the GUI thread; a tool that runs on a thread of its own
// asks it there.
QList<ShotRecord> newestShots(const QString& text, int limit)
{
    HistoryFilter filter;
    filter.scope = HistoryFilter::All;
    filter.sort = 0;
    filter.type = 0;
    filter.text = text;
    filter.limit = limit;
    // The lambda's result comes back as the return value, so it has run by then and may capture
    // filter by reference.
    return onGuiThread([&] { return StorageService::instance().listShots(filter); });
}

// On true, record and image are filled. On false, error holds a finished reply that the handlers
// return as it is, and record and image must not be used.
bool loadShot(qint64 id, ShotRecord* record, QImage* image, QJsonObject* error)
{
    QString why;
    if (loadHistoryShot(id, record, image, &why))
        return true;
    *error = mcpError(why);
    return false;
}

// How a shot's line in a list starts: "  id=7 · 2026-05-01T10:00:00 · 800×600 · ".
QString shotLineStart(const ShotRecord& r)
{
    // Each arg() fills the lowest-numbered marker left in the text so far. That works since
    // numbers and ISO times hold no percent sign; a file name may, so the callers append it with +
    // instead.
    return QStringLiteral("  id=%1 \u00b7 %2 \u00b7 %3\u00d7%4 \u00b7 ").arg(r.id).arg(isoTime(r)).arg(r.width).arg(r.height);
}

// An empty history is not an error: the reply is the heading with 0 and no lines. The heading
// counts the rows returned, so it can be lower than the count asked for.
QJsonObject toolListRecentShots(const QJsonObject& arguments)
{
    const int count = clampedLimit(arguments, QStringLiteral("count"), 10, 100);
    const QList<ShotRecord> rows = newestShots(QString(), count);
    QString text = QStringLiteral("%1 recent shots:\n").arg(rows.size());
    for (const ShotRecord& r : rows)
        text += shotLineStart(r) + QStringLiteral("%1 bytes \u00b7 ").arg(r.sizeBytes) + r.filename + QLatin1Char('\n');
    return mcpOkText(text);
}

// On a thread of its own: the file may be large, or not a file at all.
QJsonObject toolGetShot(const QJsonObject& arguments)
{
    ShotRecord record;
    QImage image;
    QJsonObject error;
    if (!loadShot(argId(arguments), &record, &image, &error))
        return error;
    return mcpOkImage(image);
}

QJsonObject toolSearchShots(const QJsonObject& arguments)
{
    const QString keyword = jsonString(arguments, QStringLiteral("keyword"));
    // Only the check trims; the keyword goes to the store and into the heading with its spaces as
    // typed.
    if (keyword.trimmed().isEmpty())
        return mcpError(QStringLiteral("\"keyword\" is empty: give the words to look for in file names and OCR "
                                       "text (list_recent_shots lists shots without a search)."));
    const int limit = clampedLimit(arguments, QStringLiteral("limit"), 20, 200);
    const QList<ShotRecord> rows = newestShots(keyword, limit);
    // Built piecewise: a keyword holding "%1" must stay as typed.
    QString text = QString::number(rows.size()) + QStringLiteral(" hits for \"") + keyword
                   + QStringLiteral("\":\n");
    for (const ShotRecord& r : rows) {
        text += shotLineStart(r) + r.filename + QLatin1Char('\n');
        if (!r.ocrText.isEmpty()) {
            // A text of 200 characters gives its first 80 and an ellipsis; one of exactly 80 gets
            // none. Line breaks become spaces one for one, so the excerpt stays on a single line
            // of the reply.
            QString excerpt = r.ocrText.left(80);
            excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text += QStringLiteral("    ocr: ") + excerpt
                    + (r.ocrText.size() > 80 ? QStringLiteral("\u2026") : QString())
                    + QLatin1Char('\n');
        }
    }
    return mcpOkText(text);
}

// Calls the store directly, as toolCountShots does, without onGuiThread. Neither tool is
// registered with waits; setting it for one of them means its store call has to go through
// onGuiThread first.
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

// The stored text, else the text the OCR engine reads now (kept with the
// shot for the next time), else why there is none. On a thread of its own:
// recognising takes a while.
QJsonObject toolGetShotOcrText(const QJsonObject& arguments)
{
    const qint64 id = argId(arguments);
    // The row is looked up before anything else so that an unknown id is reported as such, and
    // stored text is returned without needing the hook or the image file.
    const ShotRecord stored = onGuiThread([id] { return StorageService::instance().findShot(id); });
    if (stored.id <= 0)
        return mcpError(kNotFound + QString::number(id));
    if (!stored.ocrText.isEmpty())
        return mcpOkText(stored.ocrText);
    const McpToolDispatcher::OcrHook& hook = ocrHook();
    if (!hook)
        return mcpError(QStringLiteral("No OCR text is stored for shot id=%1, and text cannot be recognised here: "
                                       "OCR runs in the Tessary tray program, which this server is not. Start "
                                       "Tessary and call again.")
                            .arg(id));
    // The lookup above gave only the row; the picture is loaded here. This can still fail for a
    // known id, for instance when the shot was deleted in between.
    ShotRecord record;
    QImage image;
    QJsonObject error;
    if (!loadShot(id, &record, &image, &error))
        return error;
    QList<McpToolDispatcher::OcrTextBox> boxes;
    QString why;
    const QPixmap picture = QPixmap::fromImage(image);
    // The lambda has finished when its result is tested, so it may fill boxes and why by
    // reference. The two-argument arg() replaces both markers in one pass, so a percent sign in
    // the engine's reason stays as written.
    if (!onGuiThread([&] { return hook(picture, &boxes, &why, desktop::kOcrLimitMs); }))
        return mcpError(QStringLiteral("No OCR text is stored for shot id=%1, and recognising it failed: %2")
                            .arg(QString::number(id), why.isEmpty() ? QStringLiteral("no reason given") : why));
    QStringList lines;
    for (const McpToolDispatcher::OcrTextBox& box : boxes) {
        if (!box.text.trimmed().isEmpty())
            lines << box.text;
    }
    // Reading a picture without text is a success, not an error. Nothing is stored, so the empty
    // ocrText sends a later call through the engine again.
    if (lines.isEmpty())
        return mcpOkText(QStringLiteral("(no text found in shot id=%1: the OCR engine read the picture and found "
                                        "no text in it)")
                             .arg(id));
    const QString text = lines.join(QLatin1Char('\n'));
    onGuiThread([&] { StorageService::instance().setOcrText(id, text); });
    return mcpOkText(text);
}

QJsonObject toolPinShot(const QJsonObject& arguments)
{
    McpToolDispatcher& dispatcher = McpToolDispatcher::instance();
    // Asked before the file is loaded, and needed: a Qt signal without a receiver does nothing and
    // reports nothing, so without this check the reply would claim a pin that was never made.
    if (!onGuiThread([&] { return dispatcher.pinShotConnected(); })) {
        return mcpError(QStringLiteral(
            "pin_shot requires the Tessary GUI to be running (this MCP server runs headless and "
            "cannot create desktop pins by itself)."));
    }
    const qint64 id = argId(arguments);
    ShotRecord record;
    QImage image;
    QJsonObject error;
    if (!loadShot(id, &record, &image, &error))
        return error;
    // The pixmap is made inside the lambda because Qt ties QPixmap to the GUI thread; the QImage
    // loaded on this thread is what crosses over.
    onGuiThread([&] { Q_EMIT dispatcher.pinShotRequested(id, QPixmap::fromImage(image)); });
    return mcpOkText(QStringLiteral("Pinned shot id=%1 (%2x%3) to desktop")
                         .arg(id)
                         .arg(image.width())
                         .arg(image.height()));
}

QJsonObject toolCopyShotToClipboard(const QJsonObject& arguments)
{
    const qint64 id = argId(arguments);
    ShotRecord record;
    QImage image;
    QJsonObject error;
    if (!loadShot(id, &record, &image, &error))
        return error;
    // Conversion and clipboard access both happen in the lambda, since Qt wants QPixmap and the
    // clipboard used from the GUI thread. The size in the reply is that of the loaded image, not
    // of the stored record.
    onGuiThread([&] { ClipboardService::instance().setImage(QPixmap::fromImage(image)); });
    return mcpOkText(QStringLiteral("Copied shot id=%1 (%2x%3) to clipboard")
                         .arg(id)
                         .arg(image.width())
                         .arg(image.height()));
}

// Shared by the five tools that take nothing but a shot id.
QJsonObject idSchema()
{
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("required"), QJsonArray{QStringLiteral("id")}},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("id"), objType({{"type", QStringLiteral("integer")}})}}}};
}

}  // namespace

// waits is set on the four tools that load a picture through loadShot; their handlers reach the
// clipboard, the pin signal and the OCR hook through onGuiThread. A new tool that reads the image
// file belongs with them.
void registerHistoryTools(McpToolDispatcher& dispatcher)
{
    const QJsonObject ids = idSchema();
    // The default and bounds repeat the numbers toolListRecentShots gives clampedLimit, which
    // enforces them for a caller that ignores the schema; change both together.
    const QJsonObject listSchema{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("count"),
                      objType({{"type", QStringLiteral("integer")},
                               {"default", 10},
                               {"minimum", 1},
                               {"maximum", 100}})}}}};
    // The required entry only asks for the keyword to be present; toolSearchShots itself refuses a
    // blank one. The 20, 1 and 200 mirror its clampedLimit call.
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

    Family d(dispatcher);
    d.add(toolSpec("list_recent_shots", ToolTier::ReadOnly,
                   QStringLiteral("List recent screenshots from local history (filename + meta only)."), listSchema,
                   toolListRecentShots));
    // add() returns a reference to the spec, and the flags are set through it before the next add,
    // so nothing depends on it staying valid longer.
    ToolSpec& get = d.add(toolSpec(
        "get_shot", ToolTier::ReadOnly,
        QStringLiteral("Get a previously captured shot by history id (returns image content)."), ids, toolGetShot));
    get.producesImages = false;
    get.waits = true;
    d.add(toolSpec("search_shots", ToolTier::ReadOnly,
                   QStringLiteral("Search local screenshot history by keyword (matches filename / OCR text)."),
                   searchSchema, toolSearchShots));
    d.add(toolSpec(
             "delete_shot", ToolTier::ChangesData,
             QStringLiteral(
                 "Remove a screenshot from Tessary's history by id. This also deletes Tessary's own "
                 "full-resolution internal copy of the image, so it frees roughly that much disk "
                 "space. It does not touch the user's own file in the save folder: that file stays. "
                 "If you took the shot yourself, the earlier result already gave you that file's full "
                 "path, so you can tell the user exactly which file is left behind; for older history "
                 "entries MCP exposes only the file name, not the path."),
             ids, toolDeleteShot))
        .deletes = true;
    d.add(toolSpec("count_shots", ToolTier::ReadOnly,
                   QStringLiteral("Return total number of screenshots in local history."), schemaNoProps(),
                   toolCountShots));
    d.add(toolSpec(
             "get_shot_ocr_text", ToolTier::ReadOnly,
             QStringLiteral("Get the OCR text of a history shot: the text stored with it, or, when none is "
                            "stored yet, the text the program's local OCR engine reads from it now (which is then "
                            "stored with the shot). Says why when there is no text."),
             ids, toolGetShotOcrText))
        .waits = true;
    d.add(toolSpec(
             "pin_shot", ToolTier::ChangesData,
             QStringLiteral("Pin a history shot to the desktop as a floating window (Tessary signature "
                            "feature). Requires the Tessary GUI to be running. The pin can be moved, "
                            "resized, and dismissed by the user."),
             ids, toolPinShot))
        .waits = true;
    d.add(toolSpec(
             "copy_shot_to_clipboard", ToolTier::ChangesData,
             QStringLiteral("Copy a history shot image to the system clipboard, so the user can paste "
                            "it elsewhere."),
             ids, toolCopyShotToClipboard))
        .waits = true;
}

}  // namespace tessary::mcptools
