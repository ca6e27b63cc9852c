// The window tools: their declarations, the window list, activation and
// control, and the three window screenshots. The remembered last shot of
// "screenshot_window" lives here, one per caller.
#include "mcp/mcptoolfamilies.h"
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

QJsonObject schemaOf(const QJsonObject& properties, const QStringList& required)
{
    QJsonObject s{{QStringLiteral("type"), QStringLiteral("object")},
                  {QStringLiteral("properties"), properties}};
    if (!required.isEmpty())
        s.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
    return s;
}

LastShot& lastShotSlotFor(const QString& caller)
{
    static QHash<QString, LastShot> records;
    return records[caller];
}

LastShot& lastShotSlot()
{
    return lastShotSlotFor(currentCaller());
}

namespace wintools {

QString handleText(quint64 hwnd)
{
    return QString::number(hwnd);
}

// --- list_visible_windows --------------------------------------------------

QJsonObject toolListVisibleWindows(const QJsonObject&)
{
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
    QString tip;
    if (w.className == QLatin1String("#32770") && looksLikeFileDialogTitle(w.title))
        tip = QStringLiteral("\n\nTIP — this is a native file dialog: handle_file_dialog{path:\"<full "
                             "path>\", action:\"open\"|\"save\"} fills the filename and confirms in ONE "
                             "call, instead of typing and clicking step by step.");
    QJsonObject result = mcpOkText(text + note + tip + QStringLiteral("\nJSON: ") + compactJson(json));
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
    const QJsonValue a = args.value(QStringLiteral("action"));
    const QString action = a.isString() ? a.toString().toLower() : QString();
    static const QStringList kActions = {
        QStringLiteral("maximize"), QStringLiteral("minimize"), QStringLiteral("restore"),
        QStringLiteral("close"),    QStringLiteral("topmost"),  QStringLiteral("untopmost"),
        QStringLiteral("move_resize")};
    if (!kActions.contains(action))
        return mcpError(QStringLiteral(
            "Invalid action (maximize/minimize/restore/close/topmost/untopmost/move_resize)"));
    QRect target;
    if (action == QLatin1String("move_resize")) {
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
    if (action == QLatin1String("close"))
        return mcpOkText(QStringLiteral("Sent close (WM_CLOSE) to \"%1\" — it may prompt to save.").arg(w.title));
    const winquery::WindowInfo fresh = desktop::windowInfo(w.hwnd);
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
    const winquery::WindowInfo w = desktop::foreground();
    if (w.hwnd == 0)
        return mcpError(QStringLiteral("No foreground window or platform not supported"));
    if (!w.rect.isValid())
        return mcpError(QStringLiteral("Foreground window has empty rect"));
    const QList<ScreenSnapshot> shots = desktop::grabAllScreens();
    if (shots.isEmpty())
        return mcpError(QStringLiteral("No screens available"));
    QRect u;
    for (const ScreenSnapshot& s : shots)
        u = u.united(s.geometry);
    // The whole window rectangle: what lies outside every screen stays
    // black, so a pixel of the image is always that window-local point.
    const QRect wr = w.rect.translated(-u.topLeft());
    if (!wr.intersects(QRect(QPoint(0, 0), u.size())))
        return mcpError(QStringLiteral("Window rect out of bounds"));
    QImage canvas(w.rect.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const ScreenSnapshot& s : shots) {
            if (s.pixmap.isNull())
                continue;
            QImage image = s.pixmap.toImage();
            image.setDevicePixelRatio(1.0);
            painter.drawImage(QRect(s.geometry.topLeft() - w.rect.topLeft(), s.geometry.size()), image);
        }
    }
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
    return QJsonObject{{QStringLiteral("content"),
                        QJsonArray{pixmapToImageContent(QPixmap::fromImage(canvas)), textContent(text)}}};
}

QString captureFailed(const winquery::WindowInfo& w)
{
    return QStringLiteral("captureWindow failed for \"%1\" (hwnd=%2) — window may have closed, or "
                          "PrintWindow and the screen-grab fallback both returned nothing.")
        .arg(w.title, handleText(w.hwnd));
}

QRect currentRect(const winquery::WindowInfo& w)
{
    const winquery::WindowInfo fresh = desktop::windowInfo(w.hwnd);
    return (fresh.hwnd != 0 && fresh.rect.isValid()) ? fresh.rect : w.rect;
}

QJsonObject toolScreenshotWindow(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString error;
    QString note;
    if (!resolveTargetWindow(args, &w, &error, &note))
        return mcpError(error);
    FrameConfidence confidence = FrameConfidence::Good;
    const QPixmap picture = desktop::captureWindow(w.hwnd, &confidence, FramePolicy::ForDisplay);
    if (picture.isNull())
        return mcpError(captureFailed(w));
    QString warning;
    if (confidence == FrameConfidence::Flat)
        warning = QStringLiteral(
            "\n\n⚠ FRAME WARNING: this capture came back as one flat colour and stayed that way across "
            "retries. For a Chromium / WebView2 / Electron window that almost always means a DROPPED "
            "FRAME, not an empty UI. Do NOT conclude the window is blank or broken from this image — "
            "verify with list_ui_elements (the UIA tree reads live control state and cannot drop "
            "frames), or call wait_for_ui_idle and capture again.");
    else if (confidence == FrameConfidence::Changing)
        warning = QStringLiteral(
            "\n\n⚠ FRAME WARNING: the content was still changing while capturing (animation, video or a "
            "page still loading), so this image is a single instant and may be torn or half-rendered. "
            "Call wait_for_ui_idle first if you need a settled view, and prefer list_ui_elements for "
            "questions about UI structure.");
    const qint64 now = desktop::nowMs();
    LastShot& slot = lastShotSlot();
    if (confidence != FrameConfidence::Good) {
        slot.valid = false;
    } else {
        const QImage image = picture.toImage();
        const quint64 hash = quint64(qHashBits(image.constBits(), size_t(image.sizeInBytes()), 0));
        const bool force = argBool(args, QStringLiteral("force"), false);
        const qint64 age = now - slot.takenAtMs;
        if (!force && slot.valid && slot.hwnd == w.hwnd && slot.imageHash == hash
            && slot.imageSize == picture.size() && age >= 0 && age <= 15000) {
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
        slot.hwnd = w.hwnd;
        slot.imageHash = hash;
        slot.imageSize = picture.size();
        slot.takenAtMs = now;
        slot.valid = true;
    }
    const QRect r = currentRect(w);
    const QString text =
        QStringLiteral(
            "Captured window \"%1\" (hwnd=%2) — its OWN content, even if occluded on screen. This image "
            "is %3x%4 px = the window's local logical coordinates (0,0 = window top-left). The window's "
            "rect in virtual-desktop logical coords is (%5,%6 %3x%4). To CLICK something you see here: "
            "first bring the window to front with activate_window{hwnd:%2} (an occluded window is NOT "
            "clickable in place), then click{x:%5+localX, y:%6+localY, origin:\"desktop\"} — add the "
            "window's top-left to the pixel you read off THIS image; do NOT do any DPI/scaling math, the "
            "tool maps it for you.%7%8")
            .arg(w.title, handleText(w.hwnd))
            .arg(r.width())
            .arg(r.height())
            .arg(r.left())
            .arg(r.top())
            .arg(warning, note);
    return QJsonObject{
        {QStringLiteral("content"), QJsonArray{pixmapToImageContent(picture), textContent(text)}}};
}

int markIndex(const QString& id)
{
    bool ok = false;
    const int n = id.mid(3).toInt(&ok, 10);
    return ok ? n : 0;
}

void drawMarks(QPixmap* picture, const QList<uia::UiElement>& elements, const QRect& windowRect)
{
    const qreal ratio = picture->devicePixelRatio();
    picture->setDevicePixelRatio(1.0);
    const QPoint o = desktop::toPhysical(windowRect.topLeft());
    {
        QPainter p(picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        QFont f = p.font();
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        for (const uia::UiElement& e : elements) {
            const QRect box = e.rect.translated(-o);
            if (!box.isValid())
                continue;
            const QColor colour = e.enabled ? QColor(255, 59, 48) : QColor(153, 153, 153);
            p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            const QString label = e.id.mid(3);
            const QRect lr(box.left(), qMax(0, box.top() - 17), 9 * int(label.size()) + 14, 17);
            p.fillRect(lr, colour);
            p.setPen(Qt::white);
            p.drawText(lr, Qt::AlignCenter, label);
        }
    }
    picture->setDevicePixelRatio(ratio);
}

QJsonObject toolScreenshotWithMarks(const QJsonObject& args)
{
    winquery::WindowInfo w;
    const quint64 hwnd = argHandle(args.value(QStringLiteral("hwnd")));
    const QString title = args.value(QStringLiteral("title_contains")).toString().trimmed();
    if (hwnd != 0 || !title.isEmpty()) {
        QString error;
        if (!resolveTargetWindow(args, &w, &error, nullptr))
            return mcpError(error);
    } else {
        w = desktop::foreground();
        if (w.hwnd == 0)
            return mcpError(QStringLiteral("No foreground window to capture — pass 'hwnd' (from list_visible_windows)."));
    }
    const int max = argInt(args, QStringLiteral("max"), 80);
    FrameConfidence confidence = FrameConfidence::Good;
    QPixmap picture = desktop::captureWindow(w.hwnd, &confidence, FramePolicy::ForDisplay);
    if (picture.isNull())
        return mcpError(captureFailed(w));
    const QRect r = currentRect(w);
    QString error;
    const QList<uia::UiElement> elements = desktop::listElements(w.hwnd, max, &error);
    if (elements.isEmpty())
        return mcpError(error.isEmpty() ? QStringLiteral("No interactive elements to mark") : error);
    drawMarks(&picture, elements, r);
    QJsonArray marks;
    for (const uia::UiElement& e : elements)
        marks.append(objType({{"index", markIndex(e.id)},
                              {"name", e.name},
                              {"controlType", e.controlType},
                              {"enabled", e.enabled}}));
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

void registerWindowTools(McpToolDispatcher& d)
{
    using namespace wintools;
    using namespace argtext;

    add(d, "list_visible_windows", 0, false,
        QStringLiteral("List visible top-level windows on the current desktop, in front-to-back Z order. "
                       "Filters out system shell (taskbar/desktop), tool windows, minimized, and untitled. "
                       "Returns title + class + rect (logical px). Use this before screenshot_region or "
                       "mouse_move to find a target window."),
        schemaNoProps(), toolListVisibleWindows);

    add(d, "screenshot_active_window", 0, true,
        QStringLiteral("Capture the current foreground window (whichever app the user has focused). Returns "
                       "PNG + a text note with the captured window's title and rect."),
        schemaNoProps(), toolScreenshotActiveWindow);

    add(d, "screenshot_window", 0, true,
        QStringLiteral(
            "Capture a SPECIFIC window's OWN content by hwnd or title — even if it is occluded by other "
            "windows, in the background, or minimized (you do NOT need to bring it to front first). It works "
            "for GPU-composited windows (Tauri/WebView2/Electron/Chromium) via PrintWindow(PW_RENDERFULLCONTENT) "
            "where the platform offers it. Pass 'hwnd' (from list_visible_windows, preferred) OR "
            "'title_contains' (case-insensitive substring of the title, incl. minimized windows). Returns PNG "
            "+ the window's logical rect; it is the reliable way to see a background/hidden app without "
            "disturbing the user's focus.\n\nLIMITATION — dropped frames: for Chromium / WebView2 / Electron "
            "windows it reads a DWM composited-layer snapshot, and a backgrounded or occluded window gets its "
            "frame rate throttled by the OS, so a capture can come back blank or half-rendered. The tool "
            "retries and flags a suspect frame with a FRAME WARNING in its text output — heed it. For "
            "questions about UI STRUCTURE (does this panel exist? is this button there?) trust "
            "list_ui_elements, which reads the live UIA tree and cannot drop frames; treat the screenshot as "
            "a visual reference. If the window is pixel-identical to your previous screenshot (same window, "
            "within 15 s, nothing else returned an image in between) the image is omitted and a short "
            "UNCHANGED note comes instead; force:true always returns the image."),
        Args()
            .window(QStringLiteral("Target window handle from list_visible_windows (preferred, exact)."),
                    QStringLiteral("Substring of the window title (case-insensitive); resolves to the first matching window, including minimized ones. Use when you have no hwnd."))
            .flag("force", false, QStringLiteral("Return the image even if it is identical to your previous screenshot (use when that earlier image is no longer in your context)."))
            .schema(), toolScreenshotWindow);

    add(d, "activate_window", 2, false,
        QStringLiteral(
            "Bring a window to the foreground by hwnd or title — restores it if minimized, raises it above "
            "others, and gives it focus (like clicking its taskbar icon). Pass 'hwnd' (from "
            "list_visible_windows) OR 'title_contains'. Use it BEFORE clicking/typing into a background or "
            "minimized window: screenshot_window can SEE an occluded window, but to INTERACT with it the "
            "window must be activated first. It changes focus, so it is gated like automation (opt-in + "
            "armed). Returns {ok, hwnd, title, rect}; where the platform cannot activate windows it answers "
            "an error with ok:false."),
        Args()
            .window(QStringLiteral("Target window handle from list_visible_windows."), QStringLiteral("Substring of the window title (case-insensitive), incl. minimized."))
            .schema(), toolActivateWindow);

    add(d, "read_window_text", 0, false,
        QStringLiteral("Read ALL readable text inside a window via UI Automation — static labels, error "
                       "messages, table/list content, input-field values — not just clickable controls "
                       "(that's list_ui_elements). Great for reading what an app SAYS without OCR. Target by "
                       "hwnd/title_contains (default foreground). Returns lines of 'ControlType: text'."),
        Args()
            .window(kListedForeground, kTitleAlt)
            .integer("max", QStringLiteral("Max text lines, 10..1000 (default 300)"))
            .schema(), toolReadWindowText);

    add(d, "window_control", 2, false,
        QStringLiteral("Control a window's geometry / lifecycle: maximize, minimize, restore, close (graceful "
                       "WM_CLOSE — may prompt to save), topmost/untopmost (always-on-top), or move_resize to a "
                       "virtual-desktop logical rect (x,y,w,h). Target by hwnd/title_contains (default "
                       "foreground). Use to tidy layout, close a stray dialog, or place windows side-by-side. "
                       "Gated as automation."),
        Args()
            .add("action", enumProp({QStringLiteral("maximize"), QStringLiteral("minimize"), QStringLiteral("restore"),
                                           QStringLiteral("close"), QStringLiteral("topmost"), QStringLiteral("untopmost"),
                                           QStringLiteral("move_resize")},
                                          QJsonValue(QJsonValue::Undefined)))
            .window(kForeground, kTitle)
            .point()
            .integer("w")
            .integer("h")
            .schema({QStringLiteral("action")}), toolWindowControl);

    add(d, "wait_for_element", 0, false,
        QStringLiteral("Wait until a UI element matching text/automation_id/control_type meets a condition, "
                       "then return — instead of sleeping and re-screenshotting. condition: 'appear'(default) "
                       "/ 'disappear' / 'enabled'. Scope to a window via hwnd/title_contains (default "
                       "foreground); with title_contains it also waits (within timeout_ms) for that window to "
                       "appear, e.g. a dialog that is still opening. Use it after clicking something that "
                       "loads/navigates, e.g. wait_for_element{text:'Done', condition:'appear'}. Returns when "
                       "met or on timeout."),
        Args()
            .string("text", QStringLiteral("Element name contains this text (case-insensitive)"))
            .string("automation_id", QStringLiteral("Exact AutomationId to match"))
            .string("control_type", QStringLiteral("Match control type, e.g. Button/Edit/Text/ListItem"))
            .add("condition", enumProp({QStringLiteral("appear"), QStringLiteral("disappear"), QStringLiteral("enabled")}, QStringLiteral("appear")))
            .integer("timeout_ms", QStringLiteral("Max wait 200..30000 (default 5000)"))
            .integer("poll_ms", QStringLiteral("Poll interval 50..2000 (default 200)"))
            .window(kForeground, kTitle)
            .schema(), toolWaitForElement, true);

    add(d, "diagnose_coordinates", 0, false,
        QStringLiteral("Diagnose the coordinate mapping for a window (hwnd/title_contains; default foreground): "
                       "returns its logical rect (what click origin:desktop and list_visible_windows use), its "
                       "physical/UIA rect, the DPR, the screen, and a test-point logical→physical mapping. Use "
                       "it if clicks land off-target on a mixed-DPI multi-monitor setup, to confirm the tool's "
                       "logical↔physical conversion. Read-only."),
        Args()
            .window(kForeground, kTitleAlt)
            .schema(), toolDiagnoseCoordinates);

    add(d, "get_selected_text", 0, false,
        QStringLiteral("Read the text the user (or you) currently has SELECTED, via UI Automation TextPattern — "
                       "from the focused editor/document/input. Use to grab a selection for editing/quoting, or "
                       "to verify what got selected. Scope to a window via hwnd/title_contains (default = "
                       "focused control)."),
        Args()
            .window(QStringLiteral("Fallback window if no focus; omit = focused control"), kTitle)
            .schema(), toolGetSelectedText);

    add(d, "select_text", 2, false,
        QStringLiteral("Select the first occurrence of some text inside the focused editor/document (UI "
                       "Automation TextPattern FindText + Select), so you can then copy it "
                       "(press_key{key:'c',modifiers:['ctrl']} + clipboard_get) or replace it (type_text). "
                       "Case-insensitive. Scope via hwnd/title_contains (default = focused control)."),
        Args()
            .string("text", QStringLiteral("Text to find and select"))
            .window(QStringLiteral("Fallback window; omit = focused control"), kTitle)
            .schema({QStringLiteral("text")}), toolSelectText);

    add(d, "dismiss_dialog", 2, false,
        QStringLiteral("Dismiss a modal dialog that is blocking you: clicks its confirm/close button. Pass "
                       "'button_text' to click a specific button (e.g. 'Save', 'Don't Save', 'Cancel'); omit to "
                       "try common defaults (OK/Yes/Close/确定/关闭). Targets the foreground window by default. "
                       "When a dialog pops up mid-task and you just need to get past it, use this."),
        Args()
            .string("button_text", QStringLiteral("Exact/substring of the button to click; omit = try OK/Yes/Close defaults"))
            .window(kForeground, kTitle)
            .schema(), toolDismissDialog, true);

    add(d, "handle_file_dialog", 2, false,
        QStringLiteral("Drive a native Open/Save file dialog: types the file path into the filename field and "
                       "clicks Open (or Save). Pass 'path' (full file path) and action='open'|'save'. Use it "
                       "when an app pops a file picker and a file must be chosen — far more reliable than "
                       "clicking through the folder tree visually. Call it right after the click that opens "
                       "the picker: it finds the dialog itself (the foreground dialog, or a visible one titled "
                       "like 打开/另存为/Open/Save As, brought to front) and waits up to timeout_ms for it to "
                       "appear."),
        Args()
            .string("path", QStringLiteral("Full file path to type into the filename field"))
            .add("action", enumProp({QStringLiteral("open"), QStringLiteral("save")}, QStringLiteral("open"), QStringLiteral("Which button to click after typing the path")))
            .add("timeout_ms", prop("integer", QStringLiteral("How long to wait for the dialog to appear (0-15000 ms)."), 3000))
            .schema({QStringLiteral("path")}), toolHandleFileDialog, true);

    add(d, "screenshot_with_marks", 0, true,
        QStringLiteral(
            "Capture a window with numbered boxes drawn over every interactive UI element (Set-of-Marks). "
            "Returns the annotated image plus a marks list (index → name/controlType). Use it to SEE the "
            "layout before deciding what to click, then call click_mark with the index of the box — far more "
            "reliable than guessing x,y coordinates. It captures the window's OWN content via PrintWindow, so "
            "an occluded or minimised window still comes out complete and un-covered. The WHOLE window is "
            "always returned: 'max' caps how many elements get boxed, not how much of the window is shown. "
            "The image is in logical pixels (same unit as click{}), so a point read off it plus the window's "
            "top-left is a valid click coordinate — but click_mark is better: it uses UIA, needs no "
            "coordinates, and works on a background window. Optional 'hwnd' targets a specific window (omit "
            "= foreground)."),
        Args()
            .window(kForeground, QStringLiteral("Title substring to resolve the window (alt to hwnd); matches minimised windows too"))
            .integer("max", QStringLiteral("Max elements to box (default 80). Does NOT crop the image — you always get the whole window"))
            .schema(), toolScreenshotWithMarks);
}

}  // namespace tessary::mcptools
