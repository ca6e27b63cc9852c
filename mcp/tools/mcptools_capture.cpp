// The capture tools: the screen under the cursor, a region of the virtual
// desktop, one UI element, the screen layout, and the before/after
// comparison of two stored shots. annotate_image joins them last.
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "core/filetypes.h"
#include "mcp/mcpcall.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_annotate.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "platform/automationservice.h"
#include "platform/screencaptureservice.h"
#include "platform/uia.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessary::mcptools {

namespace {

// The capture tools run on a thread of their own: only the grab is the GUI
// thread's, the encoding and everything after it are not.
QJsonObject toolScreenshotFullscreen(const QJsonObject&)
{
    // toImage() runs inside the lambda as well: a QPixmap belongs to the GUI thread, while the
    // QImage that comes back can be checked and encoded on this one.
    const QImage image = onGuiThread([] { return ScreenCaptureService::instance().captureFullScreen().toImage(); });
    if (image.isNull())
        return mcpError(QStringLiteral("Capture failed"));
    return mcpOkImage(image);
}

// Cuts the wanted rectangle down to the bounding rectangle of all screens and has cropScreens
// paint what is left. On a single 1920x1080 screen at 0,0, a request for x=1800, w=300 gives right
// = min(2100, 1920) = 1920, so the picture is 120 wide.
QJsonObject toolScreenshotRegion(const QJsonObject& arguments)
{
    const qint64 x = jsonInt(arguments, QStringLiteral("x"), 0);
    const qint64 y = jsonInt(arguments, QStringLiteral("y"), 0);
    const qint64 w = jsonInt(arguments, QStringLiteral("w"), 0);
    const qint64 h = jsonInt(arguments, QStringLiteral("h"), 0);
    if (w < 1 || h < 1)
        return mcpError(QStringLiteral("Invalid region size"));
    // The same grab serves the bounds and the pixels, so both describe one screen layout.
    const QList<desktop::ScreenImage> screens = desktop::grabScreenImages();
    if (screens.isEmpty())
        return mcpError(QStringLiteral("No screens available"));
    // With screens of unequal size this rectangle also covers places that no screen shows. They
    // pass the checks below and stay black in the result.
    const QRect bounds = desktop::screensBounds(screens);
    // In 64 bits: x + w may pass the 32-bit range.
    const qint64 left = std::max<qint64>(x, bounds.left());
    const qint64 top = std::max<qint64>(y, bounds.top());
    // right and bottom are exclusive edges, hence left plus width; QRect::right() would be one
    // less and lose the last column.
    const qint64 right = std::min<qint64>(x + w, qint64(bounds.left()) + bounds.width());
    const qint64 bottom = std::min<qint64>(y + h, qint64(bounds.top()) + bounds.height());
    // A region wholly beside the screens gives an empty or negative span here. Past this check all
    // four edges lie within bounds, so the casts to int lose nothing.
    if (right <= left || bottom <= top)
        return mcpError(QStringLiteral("Region out of bounds"));
    return mcpOkImage(desktop::cropScreens(screens, QRect(int(left), int(top), int(right - left), int(bottom - top))));
}

// Resolves the id to a window and a rectangle inside that window's picture, captures the window
// and cuts the rectangle out. It handles pixmaps directly, without onGuiThread, and is registered
// without waits; setting that flag would mean moving the grab to the GUI thread.
QJsonObject toolScreenshotElement(const QJsonObject& arguments)
{
    const QString id = jsonString(arguments, QStringLiteral("id")).trimmed();
    if (id.isEmpty())
        return mcpError(QStringLiteral("Missing 'id' (from list_ui_elements / element_from_point)"));
    quint64 hwnd = 0;
    QRect rect;
    QString error;
    if (!uia::elementCaptureInfoById(id, &hwnd, &rect, &error))
        return mcpError(error);
    const QPixmap window = ScreenCaptureService::instance().captureWindow(hwnd, nullptr);
    if (window.isNull())
        return mcpError(QStringLiteral("captureWindow failed for the element's window"));
    // Both rectangles count the pixmap's own pixels from its top-left corner. An element that
    // sticks out is trimmed: x=780, width 100 in an 800 pixel wide window leaves 20 columns.
    const QRect inside = rect.intersected(QRect(QPoint(0, 0), window.size()));
    if (inside.isEmpty())
        return mcpError(QStringLiteral("Element rect out of window bounds (element off-screen?)"));
    QPixmap crop = window.copy(inside);
    const qreal ratio = window.devicePixelRatio();
    crop.setDevicePixelRatio(ratio);
    // crop.width() counts device pixels, so the size told to the caller is divided by the ratio:
    // 300 pixels at ratio 1.5 are reported as 200. At a ratio of 1 or less the pixel count is used
    // as it is.
    const int logicalW = ratio > 1.0 ? int(std::lround(crop.width() / ratio)) : crop.width();
    const int logicalH = ratio > 1.0 ? int(std::lround(crop.height() / ratio)) : crop.height();
    return {{QStringLiteral("content"),
             QJsonArray{pixmapToImageContent(crop),
                        textContent(QStringLiteral("Cropped element '%1' (%2x%3 logical px) from its "
                                                   "window (hwnd=%4).")
                                        .arg(id)
                                        .arg(logicalW)
                                        .arg(logicalH)
                                        .arg(hwnd))}}};
}

// Reads the layout straight from Qt, without onGuiThread; like screenshot_element it is registered
// without waits. Without any screen the list is empty and screenCount is 0, which is still a
// normal answer.
QJsonObject toolGetScreenInfo(const QJsonObject&)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    QJsonArray list;
    for (const QScreen* screen : screens) {
        const QRect g = screen->geometry();
        list.append(QJsonObject{{QStringLiteral("name"), screen->name()},
                                {QStringLiteral("x"), g.x()},
                                {QStringLiteral("y"), g.y()},
                                {QStringLiteral("w"), g.width()},
                                {QStringLiteral("h"), g.height()},
                                {QStringLiteral("dpr"), screen->devicePixelRatio()},
                                {QStringLiteral("isPrimary"), screen == primary}});
    }
    const QPoint cursor = automation::cursorPos();
    const QJsonObject info{{QStringLiteral("screens"), list},
                           {QStringLiteral("cursorX"), cursor.x()},
                           {QStringLiteral("cursorY"), cursor.y()},
                           {QStringLiteral("screenCount"), int(screens.size())}};
    // The summary line and the JSON share one text block, so a reader that parses it has to start
    // after the "JSON:" line.
    return mcpOkText(QStringLiteral("%1 screen(s). Cursor at (%2,%3). JSON:\n")
                         .arg(screens.size())
                         .arg(cursor.x())
                         .arg(cursor.y())
                     + QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Indented)));
}

// Loads both shots, brings them to one size and pixel format, then counts the pixels that differ
// by more than a tolerance and tracks the box around them. Every failure before the pixel loop
// ends in an error, never in a verdict.
QJsonObject toolCompareScreenshots(const QJsonObject& arguments)
{
    const qint64 beforeId = jsonInt64(arguments, QStringLiteral("before_id"), 0);
    const qint64 afterId = jsonInt64(arguments, QStringLiteral("after_id"), 0);
    // Each lookup makes its own trip to the GUI thread; the slower reading and comparing of the
    // files stays on this one. A record with an id below 1 means that nothing was found.
    const auto find = [](qint64 id) { return onGuiThread([id] { return StorageService::instance().findShot(id); }); };
    const ShotRecord before = find(beforeId);
    if (before.id < 1)
        return mcpError(QStringLiteral("before_id not found: %1").arg(beforeId));
    const ShotRecord after = find(afterId);
    if (after.id < 1)
        return mcpError(QStringLiteral("after_id not found: %1").arg(afterId));
    // Regular files only, within the editor's size bound; the format comes
    // from the bytes, whatever the name says.
    QString why;
    QImage a = readRegularImage(before.path, &why);
    // The second file is not opened when the first one failed, so why still holds the reason of
    // the first failure.
    QImage b = a.isNull() ? QImage() : readRegularImage(after.path, &why);
    if (a.isNull() || b.isNull())
        return mcpError(QStringLiteral("Cannot read shot file(s)") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    // The loop below reads scan lines as QRgb, which needs 32 bits per pixel with plain, not
    // premultiplied, colours. Any other format would be misread by the cast.
    a = a.convertToFormat(QImage::Format_ARGB32);
    // The after shot is stretched to the size of the before shot, even if that distorts it, so the
    // reported coordinates are those of the before image. The format conversion has to follow,
    // because smooth scaling may return a different format.
    if (b.size() != a.size())
        b = b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    b = b.convertToFormat(QImage::Format_ARGB32);

    const int width = a.width();
    const int height = a.height();
    qint64 changed = 0;
    // Starts as an inside-out box, so the first changed pixel sets all four edges. It is read only
    // when changed is above 0.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int row = 0; row < height; ++row) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(row));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(row));
        for (int col = 0; col < width; ++col) {
            const QRgb p = pa[col];
            const QRgb q = pb[col];
            // One colour channel more than 24 apart is enough; alpha is not compared. Red 100
            // against 124 counts as equal, 100 against 125 as changed, and a difference of 24 in
            // all three channels at once is still equal.
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24
                || std::abs(qBlue(p) - qBlue(q)) > 24) {
                ++changed;
                minX = std::min(minX, col);
                maxX = std::max(maxX, col);
                minY = std::min(minY, row);
                maxY = std::max(maxY, row);
            }
        }
    }
    // Multiplied in 64 bits, as width times height may pass the int range.
    const qint64 pixels = qint64(width) * height;
    const double share = pixels > 0 ? double(changed) / double(pixels) * 100.0 : 0.0;
    QString verdict;
    // The count decides, not the rounded share: one changed pixel in a 1920x1080 shot reads
    // "CHANGED: 0.00%". The box edges are inclusive, hence the + 1: columns 10 to 14 are 5 wide.
    if (changed > 0) {
        verdict = QStringLiteral("CHANGED: %1% of pixels differ. Changed region (x=%2,y=%3 %4x%5) "
                                 "within the %6x%7 image (image pixel coords).")
                      .arg(QString::number(share, 'f', 2))
                      .arg(minX)
                      .arg(minY)
                      .arg(maxX - minX + 1)
                      .arg(maxY - minY + 1)
                      .arg(width)
                      .arg(height);
    } else {
        // Identical within the tolerance, not byte for byte: differences of up to 24 per channel
        // end here too.
        verdict = QStringLiteral("IDENTICAL \u2014 no visible change between the two shots.");
    }
    return mcpOkText(QStringLiteral("Compared shot #%1 (before) vs #%2 (after): ")
                         .arg(beforeId)
                         .arg(afterId)
                     + verdict);
}

QJsonObject props(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    return objType(pairs);
}

}  // namespace

// Builds the argument schemas and adds the tools in turn. add returns a reference, which is how
// waits is set on a tool after it has been added. The tools that set it in this function run away
// from the GUI thread, so their handlers have to fetch what belongs there through onGuiThread.
void registerCaptureTools(McpToolDispatcher& dispatcher)
{
    const QJsonObject integer = objType({{"type", QStringLiteral("integer")}});
    // The handler does not lean on "required": it reads each number with 0 as the fallback, and a
    // w or h of 0 ends in its size error.
    const QJsonObject regionSchema{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("required"),
         QJsonArray{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("w"), QStringLiteral("h")}},
        {QStringLiteral("properties"),
         props({{"x", integer}, {"y", integer}, {"w", integer}, {"h", integer}})}};
    const QJsonObject elementSchema{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("id")}},
        {QStringLiteral("properties"),
         props({{"id", objType({{"type", QStringLiteral("string")},
                                {"description",
                                 QStringLiteral("Element id from list_ui_elements / element_from_point")}})}})}};
    const QJsonObject compareSchema{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("before_id"), QStringLiteral("after_id")}},
        {QStringLiteral("properties"),
         props({{"before_id", objType({{"type", QStringLiteral("integer")},
                                       {"description", QStringLiteral("History id of the BEFORE shot")}})},
                {"after_id", objType({{"type", QStringLiteral("integer")},
                                      {"description", QStringLiteral("History id of the AFTER shot")}})}})}};

    Family d(dispatcher);
    d.add(toolSpec("screenshot_fullscreen", ToolTier::ReadOnly,
                   QStringLiteral("Capture the whole screen the mouse cursor is on (the primary one when the cursor "
                                  "is on none). Takes no arguments. Returns PNG image content."),
                   schemaNoProps(), toolScreenshotFullscreen, true))
        .waits = true;
    d.add(toolSpec("screenshot_region", ToolTier::ReadOnly,
                   QStringLiteral("Capture a screen region by virtual-desktop logical coordinates: x, y of its "
                                  "top-left and its w, h, all required. What lies outside every screen is cut "
                                  "off. Returns PNG image content."),
                   regionSchema, toolScreenshotRegion, true))
        .waits = true;
    // Tied to the Elements capability because the handler can do nothing without an element id,
    // and ids come from the element tools.
    needs(d.add(toolSpec(
        "screenshot_element", ToolTier::ReadOnly,
        QStringLiteral(
            "Capture just ONE UI element's region (not the whole window) \u2014 cheaper on tokens and "
            "better for precise before/after diff of a table cell, editor, or sub-panel. Pass an "
            "element 'id' taken from list_ui_elements or element_from_point; the element's own "
            "window is captured, even when other windows cover it, and cropped to the element. "
            "Returns a PNG."),
        elementSchema, toolScreenshotElement, true)), desktop::Capability::Elements);
    d.add(toolSpec(
        "get_screen_info", ToolTier::ReadOnly,
        QStringLiteral("Get screen topology (count, geometry, DPR per screen) and current cursor position."),
        schemaNoProps(), toolGetScreenInfo));
    d.add(toolSpec(
        "compare_screenshots", ToolTier::ReadOnly,
        QStringLiteral(
            "Compare two screenshots from history (before vs after an action) and report whether "
            "anything changed, how much (percent of pixels), and WHERE (changed bounding box) "
            "\u2014 cheaper and more reliable than eyeballing two images. Typical flow: take a "
            "screenshot and note its id, perform the action, take a screenshot again, then call "
            "compare_screenshots with before_id and after_id (both ids from list_recent_shots). "
            "Returns a text verdict."),
        compareSchema, toolCompareScreenshots, true))
        .waits = true;
    d.add(annotateImageToolSpec()).waits = true;
}

}  // namespace tessary::mcptools
