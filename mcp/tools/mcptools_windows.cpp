// The window tools: their declarations, the window list, activation and
// control, and the three window screenshots.
#include "mcp/mcptoolfamilies.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "mcp/tools/mcptools_windowtools.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace tessary::mcptools {

// Declares the window tools to the dispatcher and carries out listing, activation, control and
// screenshots. registerWindowTools binds each tool name to a schema, a tier and a handler. A
// handler that takes a target resolves it first, then acts through the desktop functions, and
// often reads the window again, because its rectangle may have changed meanwhile. Replies are
// text, with JSON or an image where useful. The one state kept between calls here is the slot from
// lastShotSlot, which lets toolScreenshotWindow leave out a repeated image.
QJsonObject schemaOf(const QJsonObject& properties, const QStringList& required)
{
    QJsonObject s{{QStringLiteral("type"), QStringLiteral("object")},
                  {QStringLiteral("properties"), properties}};
    // The key is left out when nothing is required, because older JSON Schema drafts do not accept
    // an empty "required" array.
    if (!required.isEmpty())
        s.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
    return s;
}

namespace wintools {

// Prints the handle in decimal, so the number in a message matches the hwnd in the JSON and can be
// passed back unchanged.
QString handleText(quint64 hwnd)
{
    return QString::number(hwnd);
}

// --- list_visible_windows --------------------------------------------------

QJsonObject toolListVisibleWindows(const QJsonObject&)
{
    // listWindows reports through this flag whether its order is the stacking order. It only
    // selects the header wording; the entries keep the order they arrived in.
    bool stacked = true;
    const QList<winquery::WindowInfo> all = desktop::listWindows(&stacked);
    QJsonArray array;
    QString lines;
    int count = 0;
    for (const winquery::WindowInfo& w : all) {
        // What the description promises: no panels, desktop or taskbar-less windows.
        if (w.shell)
            continue;
        ++count;
        // The unsigned handle and pid are cast to qint64 because QJsonValue has no constructor for
        // an unsigned 64-bit number.
        array.append(objType({{"hwnd", QJsonValue(qint64(w.hwnd))},
                              {"title", w.title},
                              {"className", w.className},
                              {"pid", QJsonValue(qint64(w.pid))},
                              {"process", w.process},
                              {"foreground", w.foreground},
                              {"x", w.rect.left()},
                              {"y", w.rect.top()},
                              {"w", w.rect.width()},
                              {"h", w.rect.height()}}));
        lines += QStringLiteral("  \u00b7 \"%1\"  [%2x%3 @ (%4,%5)]  %6%7  class=%8\n")
                     .arg(w.title)
                     .arg(w.rect.width())
                     .arg(w.rect.height())
                     .arg(w.rect.left())
                     .arg(w.rect.top())
                     .arg(w.process.isEmpty() ? QString() : w.process + QLatin1Char(' '),
                          w.foreground ? QStringLiteral("[fg]") : QString(), w.className);
    }
    const QString header = stacked ? QStringLiteral("%1 visible window(s) (top-to-bottom Z order):\n")
                                   : QStringLiteral("%1 visible window(s) (window manager order):\n");
    // Only the header goes through arg here. The lines and the JSON are appended afterwards, so a
    // percent sign in a title cannot be taken for the count's marker.
    return mcpOkText(header.arg(count) + lines + QStringLiteral("\nJSON: ") + compactJson(array));
}

// --- activate_window -------------------------------------------------------

QJsonObject toolActivateWindow(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString error;
    QString note;
    if (!resolveTargetWindow(args, &w, &error, &note))
        return mcpError(error);
    const bool activated = desktop::control(QStringLiteral("activate"), w.hwnd);
    // Activation may restore or move the window, so the rectangle is read again. If the window can
    // no longer be read or its rectangle is invalid, the one found while resolving the target is
    // reported.
    const winquery::WindowInfo fresh = desktop::windowInfo(w.hwnd);
    const QRect r = (fresh.hwnd != 0 && fresh.rect.isValid()) ? fresh.rect : w.rect;
    const QJsonObject json = objType({{"ok", activated},
                                      {"hwnd", QJsonValue(qint64(w.hwnd))},
                                      {"title", w.title},
                                      {"x", r.left()},
                                      {"y", r.top()},
                                      {"w", r.width()},
                                      {"h", r.height()}});
    QString text;
    if (activated) {
        text = QStringLiteral("Activated \"%1\" (hwnd=%2) — now the foreground window, at logical rect "
                              "(%3,%4 %5x%6). You can now click/type into it.")
                   .arg(w.title, handleText(w.hwnd))
                   .arg(r.left())
                   .arg(r.top())
                   .arg(r.width())
                   .arg(r.height());
    } else {
        // This build has no way to raise or focus another program's window:
        // say so rather than suggest a retry that cannot succeed.
        text = QStringLiteral("Could not activate \"%1\" (hwnd=%2): this platform cannot bring windows "
                              "to the foreground, so the window was NOT raised or focused. Ask the user "
                              "to bring it to the front, then continue.")
                   .arg(w.title, handleText(w.hwnd));
    }
    // "#32770" is the Win32 class of standard dialogs, which message boxes share, so the title has
    // to look like a file dialog as well. The tip is added whether or not the activation worked.
    QString tip;
    if (w.className == QLatin1String("#32770") && looksLikeFileDialogTitle(w.title))
        tip = QStringLiteral("\n\nTIP — this is a native file dialog: handle_file_dialog{path:\"<full "
                             "path>\", action:\"open\"|\"save\"} fills the filename and confirms in ONE "
                             "call, instead of typing and clicking step by step.");
    QJsonObject result = mcpOkText(text + note + tip + QStringLiteral("\nJSON: ") + compactJson(json));
    // A failed activation still returns the full text and JSON with ok set to false. The error
    // flag is added on top, where mcpError would have replaced the whole reply with a bare
    // message.
    if (!activated)
        result.insert(QStringLiteral("isError"), true);
    return result;
}

// --- window_control --------------------------------------------------------

QJsonObject toolWindowControl(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString error;
    if (!desktop::targetOrForeground(args, &w, &error, QStringLiteral("No foreground window")))
        return mcpError(error);
    // Case is ignored, so "Maximize" works. A missing or non-string action becomes an empty
    // string, which the list below does not contain, so it ends in the same error as an unknown
    // word.
    const QJsonValue a = args.value(QStringLiteral("action"));
    const QString action = a.isString() ? a.toString().toLower() : QString();
    // This list decides what reaches desktop::control and must agree with the enum that
    // registerWindowTools publishes for window_control. An action added in only one place is
    // either refused here or not offered to the caller.
    static const QStringList kActions = {
        QStringLiteral("maximize"), QStringLiteral("minimize"), QStringLiteral("restore"),
        QStringLiteral("close"),    QStringLiteral("topmost"),  QStringLiteral("untopmost"),
        QStringLiteral("move_resize")};
    if (!kActions.contains(action))
        return mcpError(QStringLiteral(
            "Invalid action (maximize/minimize/restore/close/topmost/untopmost/move_resize)"));
    // Stays a null rectangle for every action except move_resize, and is passed to
    // desktop::control either way.
    QRect target;
    if (action == QLatin1String("move_resize")) {
        // Presence is checked key by key before reading, because argInt is given 0 as its default:
        // a call without "w" would otherwise ask for a window of zero width.
        for (const char* k : {"x", "y", "w", "h"}) {
            if (!args.contains(QLatin1String(k)))
                return mcpError(QStringLiteral("move_resize needs x,y,w,h (virtual-desktop logical px)"));
        }
        target = QRect(argInt(args, QStringLiteral("x"), 0), argInt(args, QStringLiteral("y"), 0),
                       argInt(args, QStringLiteral("w"), 0), argInt(args, QStringLiteral("h"), 0));
    }
    if (!desktop::control(action, w.hwnd, target))
        return mcpError(
            QStringLiteral("window_control '%1' failed (hwnd invalid / platform unsupported)").arg(action));
    // Closing returns before the window is read again, since it may already be gone or be showing
    // a save prompt. Success means that the request was sent, not that the window has closed.
    if (action == QLatin1String("close"))
        return mcpOkText(QStringLiteral("Sent close (WM_CLOSE) to \"%1\" — it may prompt to save.").arg(w.title));
    const winquery::WindowInfo fresh = desktop::windowInfo(w.hwnd);
    // If the window cannot be read after the action, the reply shows 0,0 0x0 and not the old
    // rectangle, unlike toolActivateWindow. The qMax calls below keep an invalid rectangle from
    // printing a negative size.
    const QRect r = fresh.hwnd ? fresh.rect : QRect(0, 0, 0, 0);
    return mcpOkText(QStringLiteral("window_control '%1' on \"%2\" ok. Now logical rect (%3,%4 %5x%6)%7.")
                         .arg(action, w.title)
                         .arg(r.left())
                         .arg(r.top())
                         .arg(qMax(0, r.width()))
                         .arg(qMax(0, r.height()))
                         .arg(fresh.minimized ? QStringLiteral(" [minimized]") : QString()));
}

// --- screenshots -------------------------------------------------------------

QJsonObject toolScreenshotActiveWindow(const QJsonObject&)
{
    // Takes no target and works from the screens, not from the window's own content, so both the
    // window rectangle and the list of screens must be usable before anything is cropped.
    const winquery::WindowInfo w = desktop::foreground();
    if (w.hwnd == 0)
        return mcpError(QStringLiteral("No foreground window: the window manager names no active window."));
    if (!w.rect.isValid())
        return mcpError(QStringLiteral("Foreground window has empty rect"));
    const QList<desktop::ScreenImage> screens = desktop::grabScreenImages();
    if (screens.isEmpty())
        return mcpError(QStringLiteral("No screens available"));
    // The whole window rectangle: what lies outside every screen stays
    // black, so a pixel of the image is always that window-local point.
    if (!w.rect.intersects(desktop::screensBounds(screens)))
        return mcpError(QStringLiteral("Window rect out of bounds"));
    // For a window at (-100, 50) on a single screen starting at (0, 0), the left 100 columns are
    // black, and image pixel (100, 0) shows desktop point (0, 50).
    const QImage canvas = desktop::cropScreens(screens, w.rect);
    // The markers %2 and %3 occur twice, and each arg call fills both places, so the image size
    // and the window size in the text are the same numbers.
    const QString text =
        QStringLiteral(
            "Captured window \"%1\". This image is %2x%3 pixels and its pixels ARE the window's logical "
            "coordinates (top-left of image = window top-left). To click something you see here, call "
            "click{x,y,origin:\"active_window\"} with the pixel coordinates you read off THIS image — do "
            "NOT do any DPI / scaling math yourself, the tool maps it for you. (Window logical rect: "
            "%2x%3 @ (%4,%5).)")
            .arg(w.title)
            .arg(w.rect.width())
            .arg(w.rect.height())
            .arg(w.rect.left())
            .arg(w.rect.top());
    return QJsonObject{{QStringLiteral("content"), QJsonArray{imageToImageContent(canvas), textContent(text)}}};
}

// Words the failure for both toolScreenshotWindow and toolScreenshotWithMarks. The reason given by
// the capture wins; the guess about a closed window is used only when the capture gave none.
QString captureFailed(const winquery::WindowInfo& w, const desktop::WindowPicture& captured)
{
    return QStringLiteral("Could not capture \"%1\" (hwnd=%2): %3.")
        .arg(w.title, handleText(w.hwnd),
             captured.problem.isEmpty() ? QStringLiteral("the window may have closed") : captured.problem);
}

// Reads the rectangle again after a capture, because the window may have moved since it was
// resolved. It falls back to the earlier rectangle when the window is gone or reports an invalid
// one, so callers do not have to handle a missing answer.
QRect currentRect(const winquery::WindowInfo& w)
{
    const winquery::WindowInfo fresh = desktop::windowInfo(w.hwnd);
    return (fresh.hwnd != 0 && fresh.rect.isValid()) ? fresh.rect : w.rect;
}

// Captures the window, grades the frame, then decides whether the image has to be sent at all.
// Only a frame graded Good can be compared or remembered; a doubtful one is sent with a warning.
QJsonObject toolScreenshotWindow(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString error;
    QString note;
    if (!resolveTargetWindow(args, &w, &error, &note))
        return mcpError(error);
    const desktop::WindowPicture captured = desktop::captureWindow(w.hwnd, FramePolicy::ForDisplay);
    const QPixmap& picture = captured.picture;
    const FrameConfidence confidence = captured.confidence;
    if (picture.isNull())
        return mcpError(captureFailed(w, captured));
    QString warning;
    if (confidence == FrameConfidence::Flat)
        warning = QStringLiteral(
            "\n\n⚠ FRAME WARNING: this capture came back as one flat colour and stayed that way across "
            "retries. For a Chromium / Electron window that almost always means a DROPPED FRAME, not an "
            "empty UI. Do NOT conclude the window is blank or broken from this image — call wait_for_ui_idle "
            "and capture again.");
    else if (confidence == FrameConfidence::Changing)
        warning = QStringLiteral(
            "\n\n⚠ FRAME WARNING: the content was still changing while capturing (animation, video or a "
            "page still loading), so this image is a single instant and may be torn or half-rendered. "
            "Call wait_for_ui_idle first if you need a settled view.");
    const qint64 now = desktop::nowMs();
    LastShot& slot = lastShotSlot();
    // A flat or changing frame clears the slot, so the next good capture is sent in full.
    // Otherwise a later UNCHANGED could point the caller back past the doubtful image to an older
    // one.
    if (confidence != FrameConfidence::Good) {
        slot.valid = false;
    } else {
        const QImage image = picture.toImage();
        // The seed is fixed at 0 so that hashes from different calls can be compared. Only the
        // hash is kept, not the pixels, which is why the picture size is checked separately below.
        const quint64 hash = quint64(qHashBits(image.constBits(), size_t(image.sizeInBytes()), 0));
        const bool force = argBool(args, QStringLiteral("force"), false);
        const qint64 age = now - slot.takenAtMs;
        // The image is left out only if the window, hash and size all match and the earlier shot
        // is at most 15 s old. Taken at 10000, a repeat at 24000 has age 14000 and is omitted; one
        // at 26000 has age 16000 and is sent. The test for a negative age covers a clock that was
        // set back.
        if (!force && slot.valid && slot.hwnd == w.hwnd && slot.imageHash == hash
            && slot.imageSize == picture.size() && age >= 0 && age <= 15000) {
            // The slot is not touched on this path. takenAtMs keeps the time of the image that was
            // really sent, so a series of repeats cannot stretch the 15 s: after that the picture
            // goes out again.
            return mcpOkText(
                QStringLiteral(
                    "UNCHANGED — \"%1\" (hwnd=%2) is pixel-identical to your previous screenshot of it "
                    "%3 s ago, so the image is omitted to save context: that earlier image is still "
                    "exactly what the window shows. If you just performed an action, it changed nothing "
                    "visible. If you can no longer see that earlier image, call again with force:true.%4")
                    .arg(w.title, handleText(w.hwnd))
                    .arg(double(age) / 1000.0, 0, 'f', 1)
                    .arg(note));
        }
        // The slot holds one window, so a shot of window B replaces that of window A, and the next
        // shot of A is sent in full. A forced shot is stored as well and becomes the new
        // reference.
        slot.hwnd = w.hwnd;
        slot.imageHash = hash;
        slot.imageSize = picture.size();
        slot.takenAtMs = now;
        slot.valid = true;
    }
    const QRect r = currentRect(w);
    // fromScreen changes the meaning of the picture: a crop of the screen includes whatever covers
    // the window, while a direct capture does not. The wording here and the click advice below
    // must follow the same flag.
    const QString how =
        captured.fromScreen
            ? QStringLiteral("— cropped from the screen, so anything covering the window shows in it too")
            : QStringLiteral("— its OWN content, even if occluded on screen");
    // This text has its own %1 and %2, filled with the window's top-left before it is inserted
    // into the larger message. For a window at (200, 100), pixel (30, 40) of the image becomes a
    // desktop click at (230, 140).
    const QString clickAdvice =
        captured.fromScreen
            ? QStringLiteral("click{x:%1+localX, y:%2+localY, origin:\"desktop\"} — add the window's top-left to the "
                             "pixel you read off THIS image; the click lands on whatever is on top at that point")
            : QStringLiteral("first bring the window to front (an occluded window is NOT clickable in place), then "
                             "click{x:%1+localX, y:%2+localY, origin:\"desktop\"} — add the window's top-left to "
                             "the pixel you read off THIS image");
    const QString text =
        QStringLiteral(
            "Captured window \"%1\" (hwnd=%2) %3. This image is %4x%5 px = the window's local logical "
            "coordinates (0,0 = window top-left). The window's rect in virtual-desktop logical coords is "
            "(%6,%7 %4x%5). To CLICK something you see here: %8; do NOT do any DPI/scaling math, the tool maps "
            "it for you.%9")
            .arg(w.title, handleText(w.hwnd), how)
            .arg(r.width())
            .arg(r.height())
            .arg(r.left())
            .arg(r.top())
            .arg(clickAdvice.arg(r.left()).arg(r.top()), warning + note);
    return QJsonObject{
        {QStringLiteral("content"), QJsonArray{pixmapToImageContent(picture), textContent(text)}}};
}

// Skips the first three characters of the id and reads the rest as a decimal number, so an id
// ending in 12 after its prefix gives 12. A short id or a non-numeric rest gives 0. drawMarks
// prints the same remainder, which keeps the JSON index and the drawn number in step.
int markIndex(const QString& id)
{
    bool ok = false;
    const int n = id.mid(3).toInt(&ok, 10);
    return ok ? n : 0;
}

// Draws straight into the given pixmap, one box and one number tab for each element with a valid
// rectangle. The pixmap must not be null, and windowRect must be the logical rectangle of the
// window shown in it, because the boxes are placed relative to its top-left.
void drawMarks(QPixmap* picture, const QList<uia::UiElement>& elements, const QRect& windowRect)
{
    // With the ratio at 1.0 the painter's units are the pixmap's real pixels, matching the
    // physical origin computed below. The old ratio is put back at the end, so the caller gets a
    // pixmap of unchanged logical size.
    const qreal ratio = picture->devicePixelRatio();
    picture->setDevicePixelRatio(1.0);
    const QPoint o = desktop::toPhysical(windowRect.topLeft());
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // device pixel ratio is changed back.
        QPainter p(picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        QFont f = p.font();
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        for (const uia::UiElement& e : elements) {
            // Element rectangles are measured from the desktop origin and are shifted to start at
            // the window's corner. With the origin at (200, 100), an element at (250, 160) gets
            // its box at (50, 60).
            const QRect box = e.rect.translated(-o);
            // An element without a valid rectangle gets no box, but the caller still lists it in
            // the marks JSON, so the list can be longer than the number of boxes in the picture.
            if (!box.isValid())
                continue;
            const QColor colour = e.enabled ? QColor(255, 59, 48) : QColor(153, 153, 153);
            // The pen has to be set again for each element, because drawing the previous label
            // left it white. Red marks an enabled element and grey a disabled one.
            p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            const QString label = e.id.mid(3);
            // The tab is 17 px high, sits directly above the box and grows with the label: two
            // digits give 9 * 2 + 14 = 32 px. A box whose top is 60 has its tab at 43; one at 5
            // has it at 0, overlapping the box but staying inside the picture.
            const QRect lr(box.left(), qMax(0, box.top() - 17), 9 * int(label.size()) + 14, 17);
            p.fillRect(lr, colour);
            p.setPen(Qt::white);
            p.drawText(lr, Qt::AlignCenter, label);
        }
    }
    picture->setDevicePixelRatio(ratio);
}

// Captures first, then reads the rectangle and the elements, and finally draws. Without hwnd and
// title it takes the foreground window. The same element list feeds both the drawing and the JSON,
// so the numbers agree.
QJsonObject toolScreenshotWithMarks(const QJsonObject& args)
{
    winquery::WindowInfo w;
    const quint64 hwnd = argHandle(args.value(QStringLiteral("hwnd")));
    const QString title = args.value(QStringLiteral("title_contains")).toString().trimmed();
    if (hwnd != 0 || !title.isEmpty()) {
        QString error;
        // The null pointer means that no note about how the target was chosen is collected, so the
        // reply has none, unlike that of toolScreenshotWindow.
        if (!resolveTargetWindow(args, &w, &error, nullptr))
            return mcpError(error);
    } else {
        w = desktop::foreground();
        if (w.hwnd == 0)
            return mcpError(QStringLiteral("No foreground window to capture — pass 'hwnd' (from list_visible_windows)."));
    }
    const int max = argInt(args, QStringLiteral("max"), 80);
    const desktop::WindowPicture captured = desktop::captureWindow(w.hwnd, FramePolicy::ForDisplay);
    // A copy, not a reference, because drawMarks paints into it while captured is const. QPixmap
    // shares its data until it is written to.
    QPixmap picture = captured.picture;
    const FrameConfidence confidence = captured.confidence;
    if (picture.isNull())
        return mcpError(captureFailed(w, captured));
    // The rectangle is read right before the elements, as both have to describe the same window
    // position. If the window moves between the two reads, all boxes are off by that distance.
    const QRect r = currentRect(w);
    QString error;
    const QList<uia::UiElement> elements = desktop::listElements(w.hwnd, max, &error);
    // Without elements there is nothing to number, so the reply is an error and the captured
    // picture is dropped. A reason reported by listElements takes precedence over the general
    // message.
    if (elements.isEmpty())
        return mcpError(error.isEmpty() ? QStringLiteral("No interactive elements to mark") : error);
    drawMarks(&picture, elements, r);
    QJsonArray marks;
    for (const uia::UiElement& e : elements)
        marks.append(objType({{"index", markIndex(e.id)},
                              {"name", e.name},
                              {"controlType", e.controlType},
                              {"enabled", e.enabled}}));
    // A doubtful frame affects only the background: the boxes come from the element list and not
    // from the pixels, so the marks are returned along with the warning.
    QString warning;
    if (confidence == FrameConfidence::Flat)
        warning = QStringLiteral(
            "\n\n⚠ FRAME WARNING: the background image came back as one flat colour across retries — for "
            "a Chromium / WebView2 / Electron window that means a DROPPED FRAME, not an empty UI. The "
            "numbered boxes below still come from the live UIA tree and remain valid, so prefer "
            "click_mark / list_ui_elements over reading the picture.");
    else if (confidence == FrameConfidence::Changing)
        warning = QStringLiteral(
            "\n\n⚠ FRAME WARNING: content was still changing while capturing, so the background image may "
            "be torn. The numbered boxes come from the live UIA tree and are unaffected.");
    // The marks JSON and the warning go in last, through one arg call, so a percent sign in an
    // element's name is not read as a marker.
    const QString text =
        QStringLiteral(
            "Numbered %1 interactive element(s) on window \"%2\" (hwnd=%3) — this is the window's OWN "
            "content, captured even if it is occluded or minimised. Each red box has an index; call "
            "click_mark with that index to click it (UIA Invoke — no mouse movement, and it works without "
            "bringing the window to front). The image is the FULL window in logical pixels (%4x%5) — same "
            "unit as click{} and list_ui_elements — and the window sits at (%6,%7), so a point (px,py) "
            "read off this image is click{x:%6+px, y:%7+py, origin:\"desktop\"} with no DPI math. Prefer "
            "click_mark anyway: it needs no coordinates and does not require the window to be in front. "
            "'max' limits how many elements get boxed, not how much of the window you see. marks JSON: "
            "%8%9")
            .arg(elements.size())
            .arg(w.title, handleText(w.hwnd))
            .arg(r.width())
            .arg(r.height())
            .arg(r.left())
            .arg(r.top())
            .arg(compactJson(marks), warning);
    return QJsonObject{
        {QStringLiteral("content"), QJsonArray{pixmapToImageContent(picture), textContent(text)}}};
}

}  // namespace wintools

void registerWindowTools(McpToolDispatcher& dispatcher)
{
    using namespace wintools;
    using namespace argtext;
    using desktop::Capability;
    // The entries below are added through this object. Tools that act on a window or its controls
    // are registered as Automation, those that only look or wait as ReadOnly. The flag after the
    // tier is true for the three screenshot tools and false for the others.
    Family d(dispatcher);

    // The description promises what the caller will see, so it has to change together with
    // toolListVisibleWindows, which drops shell windows and words its header by the actual order.
    add(d, "list_visible_windows", ToolTier::ReadOnly, false,
        QStringLiteral("List the visible top-level windows of the current desktop, topmost first (the window "
                       "manager's stacking order). Panels, docks, the desktop itself, windows kept off the "
                       "taskbar, minimised and untitled windows are left out. Each entry has its hwnd (the X11 "
                       "window id), title, class and rect in logical px; pid and process are not known on this "
                       "desktop (0 and empty). Use it to find the window for screenshot_window, find_ocr_text "
                       "or screenshot_region."),
        schemaNoProps(), toolListVisibleWindows);

    add(d, "screenshot_active_window", ToolTier::ReadOnly, true,
        QStringLiteral("Capture the current foreground window (the one the window manager marks active), cropped "
                       "from a grab of the screens to the window's rectangle. Returns PNG + a text note with the "
                       "captured window's title and rect."),
        schemaNoProps(), toolScreenshotActiveWindow, true);

    // The 15 s and force:true in this description are implemented in toolScreenshotWindow.
    // Changing the age limit there without this text would mislead the caller about when an image
    // can be missing.
    add(d, "screenshot_window", ToolTier::ReadOnly, true,
        QStringLiteral(
            "Capture ONE window by 'hwnd' (from list_visible_windows, preferred) or 'title_contains' "
            "(case-insensitive substring of its title). On this desktop the picture is the window's rectangle "
            "cropped from a grab of the screens: the window must be on screen (a minimised or hidden one "
            "answers that it is not on screen), and whatever covers it shows in the picture. Returns PNG + "
            "the window's logical rect. If the window is pixel-identical to your previous screenshot of it "
            "(same window, within 15 s, nothing else returned an image in between) the image is omitted and a "
            "short UNCHANGED note comes instead; force:true always returns the image."),
        Args()
            .window(QStringLiteral("Target window handle from list_visible_windows (preferred, exact)."),
                    QStringLiteral("Substring of the window title (case-insensitive); resolves to the first matching window on screen. Use when you have no hwnd."))
            .flag("force", false, QStringLiteral("Return the image even if it is identical to your previous screenshot (use when that earlier image is no longer in your context)."))
            .schema(), toolScreenshotWindow, true);

    // Wrapped in needs with WindowControl, since the handler depends on desktop::control. The
    // schema requires neither hwnd nor title, so a call without a target is left to the handler's
    // resolver.
    needs(add(d, "activate_window", ToolTier::Automation, false,
        QStringLiteral(
            "Bring a window to the foreground by hwnd or title — restores it if minimized, raises it above "
            "others, and gives it focus. Pass 'hwnd' (from list_visible_windows) OR 'title_contains'. It "
            "changes focus, so it is gated like automation (opt-in + armed). Returns {ok, hwnd, title, rect}."),
        Args()
            .window(QStringLiteral("Target window handle from list_visible_windows."), QStringLiteral("Substring of the window title (case-insensitive), incl. minimized."))
            .schema(), toolActivateWindow), Capability::WindowControl);

    // needs hands back the entry it was given, which lets readsUserText be set in the same
    // statement. Of the tools here, this one and get_selected_text set it; a new tool that returns
    // what the user wrote belongs with them.
    needs(add(d, "read_window_text", ToolTier::ReadOnly, false,
        QStringLiteral("Read ALL readable text inside a window through its UI elements — static labels, error "
                       "messages, table/list content, input-field values — not just clickable controls. Target "
                       "by hwnd/title_contains (default foreground). Returns lines of 'ControlType: text'."),
        Args()
            .window(kListedForeground, kTitleAlt)
            .integer("max", QStringLiteral("Max text lines, 10..1000 (default 300)"))
            .schema(), toolReadWindowText), Capability::Elements).readsUserText = true;

    // Only "action" is required by the schema. x, y, w and h are needed for move_resize alone,
    // which a plain required list cannot express, so toolWindowControl checks them itself. The
    // Undefined value means that no default action is published.
    needs(add(d, "window_control", ToolTier::Automation, false,
        QStringLiteral("Control a window's geometry / lifecycle: maximize, minimize, restore, close (graceful — "
                       "may prompt to save), topmost/untopmost (always-on-top), or move_resize to a "
                       "virtual-desktop logical rect (x,y,w,h). Target by hwnd/title_contains (default "
                       "foreground). Gated as automation."),
        Args()
            .add("action", enumProp({QStringLiteral("maximize"), QStringLiteral("minimize"), QStringLiteral("restore"),
                                           QStringLiteral("close"), QStringLiteral("topmost"), QStringLiteral("untopmost"),
                                           QStringLiteral("move_resize")},
                                          QJsonValue(QJsonValue::Undefined)))
            .window(kForeground, kTitle)
            .point()
            .integer("w")
            .integer("h")
            .schema({QStringLiteral("action")}), toolWindowControl), Capability::WindowControl);

    // No field is required, and the default condition, "appear", is published in the schema. The
    // limits for timeout_ms and poll_ms stand only in the description text, so they must be kept
    // equal to what the handler applies.
    needs(add(d, "wait_for_element", ToolTier::ReadOnly, false,
        QStringLiteral("Wait until a UI element matching text/automation_id/control_type meets a condition, "
                       "then return — instead of sleeping and re-screenshotting. condition: 'appear'(default) "
                       "/ 'disappear' / 'enabled'. Scope to a window via hwnd/title_contains (default "
                       "foreground); with title_contains it also waits (within timeout_ms) for that window to "
                       "appear. Returns when met or on timeout."),
        Args()
            .string("text", QStringLiteral("Element name contains this text (case-insensitive)"))
            .string("automation_id", QStringLiteral("Exact AutomationId to match"))
            .string("control_type", QStringLiteral("Match control type, e.g. Button/Edit/Text/ListItem"))
            .add("condition", enumProp({QStringLiteral("appear"), QStringLiteral("disappear"), QStringLiteral("enabled")}, QStringLiteral("appear")))
            .integer("timeout_ms", QStringLiteral("Max wait 200..30000 (default 5000)"))
            .integer("poll_ms", QStringLiteral("Poll interval 50..2000 (default 200)"))
            .window(kForeground, kTitle)
            .schema(), toolWaitForElement, true), Capability::Elements);

    // Registered without needs, unlike its neighbours, so it is not tied to the Elements or
    // WindowControl capability.
    add(d, "diagnose_coordinates", ToolTier::ReadOnly, false,
        QStringLiteral("Diagnose the coordinate mapping for a window (hwnd/title_contains; default foreground): "
                       "returns its logical rect (what click origin:desktop and list_visible_windows use), its "
                       "physical rect in device pixels, the DPR, the screen, and a test-point logical→physical "
                       "mapping. Use it if clicks land off-target on a mixed-DPI multi-monitor setup, to confirm "
                       "the tool's logical↔physical conversion. Read-only."),
        Args()
            .window(kForeground, kTitleAlt)
            .schema(), toolDiagnoseCoordinates);

    needs(add(d, "get_selected_text", ToolTier::ReadOnly, false,
        QStringLiteral("Read the text currently SELECTED in the focused editor/document/input, through its UI "
                       "element. Scope to a window via hwnd/title_contains (default = focused control)."),
        Args()
            .window(QStringLiteral("Fallback window if no focus; omit = focused control"), kTitle)
            .schema(), toolGetSelectedText), Capability::Elements).readsUserText = true;

    // The text to find is the one required field. This tool changes the selection, so it is in the
    // Automation tier, while get_selected_text, which only reads it, is ReadOnly.
    needs(add(d, "select_text", ToolTier::Automation, false,
        QStringLiteral("Select the first occurrence of some text inside the focused editor/document, through its "
                       "UI element, so you can then copy or replace it. Case-insensitive. Scope via "
                       "hwnd/title_contains (default = focused control)."),
        Args()
            .string("text", QStringLiteral("Text to find and select"))
            .window(QStringLiteral("Fallback window; omit = focused control"), kTitle)
            .schema({QStringLiteral("text")}), toolSelectText), Capability::Elements);

    // button_text is optional, so the schema has no required list, and a call with no arguments is
    // valid: it means the foreground window and the common default buttons.
    needs(add(d, "dismiss_dialog", ToolTier::Automation, false,
        QStringLiteral("Dismiss a modal dialog that is blocking you: clicks its confirm/close button. Pass "
                       "'button_text' to click a specific button (e.g. 'Save', 'Don't Save', 'Cancel'); omit to "
                       "try common defaults (OK/Yes/Close/确定/关闭). Targets the foreground window by default."),
        Args()
            .string("button_text", QStringLiteral("Exact/substring of the button to click; omit = try OK/Yes/Close defaults"))
            .window(kForeground, kTitle)
            .schema(), toolDismissDialog, true), Capability::Elements);

    // The schema has no window fields, because the tool looks for the dialog itself. Only the path
    // is required; the defaults, "open" and 3000 ms, are published as schema values and not just
    // in the text.
    needs(add(d, "handle_file_dialog", ToolTier::Automation, false,
        QStringLiteral("Drive an Open/Save file dialog: types the file path into the filename field and clicks "
                       "Open (or Save). Pass 'path' (full file path) and action='open'|'save'. Call it right "
                       "after the click that opens the picker: it finds the dialog itself and waits up to "
                       "timeout_ms for it to appear."),
        Args()
            .string("path", QStringLiteral("Full file path to type into the filename field"))
            .add("action", enumProp({QStringLiteral("open"), QStringLiteral("save")}, QStringLiteral("open"), QStringLiteral("Which button to click after typing the path")))
            .add("timeout_ms", prop("integer", QStringLiteral("How long to wait for the dialog to appear (0-15000 ms)."), 3000))
            .schema({QStringLiteral("path")}), toolHandleFileDialog, true), Capability::Elements);

    // ReadOnly, yet it needs Elements: without an element list toolScreenshotWithMarks returns an
    // error instead of a plain picture. The default of 80 is repeated in that handler's argInt
    // call, and both have to change together.
    needs(add(d, "screenshot_with_marks", ToolTier::ReadOnly, true,
        QStringLiteral(
            "Capture a window with numbered boxes drawn over every interactive UI element (Set-of-Marks). "
            "Returns the annotated image plus a marks list (index → name/controlType). Use it to SEE the "
            "layout before deciding what to click, then call click_mark with the index of the box. The WHOLE "
            "window is always returned: 'max' caps how many elements get boxed, not how much of the window is "
            "shown. The image is in logical pixels (same unit as click{}). Optional 'hwnd' targets a specific "
            "window (omit = foreground)."),
        Args()
            .window(kForeground, QStringLiteral("Title substring to resolve the window (alt to hwnd)"))
            .integer("max", QStringLiteral("Max elements to box (default 80). Does NOT crop the image — you always get the whole window"))
            .schema(), toolScreenshotWithMarks, true), Capability::Elements);
}

}  // namespace tessary::mcptools
