// The element tools: their declarations, the element list with its hints,
// the element under a point and an element's live state. The actions, the
// waits and the OCR tools live in files of their own.
#include "mcp/mcptoolfamilies.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "mcp/tools/mcptools_windowtools.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QScreen>

#include <cmath>

namespace tessary::mcptools {

// Arrays and objects keep their content. Any other kind of value turns into an empty object in
// toObject() and comes out as "{}", so scalars must be wrapped before they are passed in.
QString compactJson(const QJsonValue& v)
{
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

namespace elementtools {

// The sum is taken in 64 bits so that two large coordinates cannot overflow an int. Division
// truncates toward zero: 10 and 19 give 14, while -5 and -2 give -3, which matters on monitors
// left of or above the primary one.
int centre(int a, int b)
{
    return int((qint64(a) + qint64(b)) / 2);
}

// Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3. A plain cast would
// cut toward zero and shift edges by a pixel.
int roundHalfAway(double v)
{
    return int(std::lround(v));
}

}  // namespace elementtools

// Turns elements into the JSON that list_ui_elements and the candidates of click_text return. The
// window handle selects the conversion from element coordinates to logical ones, so it has to be
// the window the elements came from.
QJsonArray uiElementsToJson(const QList<uia::UiElement>& elements, quint64 hwnd)
{
    using namespace elementtools;
    QJsonArray out;
    for (const uia::UiElement& e : elements) {
        const QRect r = desktop::toLogicalRect(hwnd, e.rect);
        // QRect edges are inclusive, hence the + 1: left 10 and right 19 give w = 10 and clickX =
        // 14. An empty rectangle, with right one less than left, gives w = 0.
        out.append(objType({{"id", e.id},
                            {"name", e.name},
                            {"controlType", e.controlType},
                            {"enabled", e.enabled},
                            {"rect", objType({{"x", r.left()},
                                              {"y", r.top()},
                                              {"w", r.right() - r.left() + 1},
                                              {"h", r.bottom() - r.top() + 1}})},
                            {"clickX", centre(r.left(), r.right())},
                            {"clickY", centre(r.top(), r.bottom())},
                            {"patterns", QJsonArray::fromStringList(e.patterns)}}));
    }
    return out;
}

// Tells title-bar parts from content by control type or by name. The name has to match in full
// apart from case, so "Close tab" counts as content, while a page button called just "Close"
// counts as chrome. toolListUiElements uses the result for its content count; such elements still
// appear in the list.
bool isWindowChromeElement(const uia::UiElement& element)
{
    // Caption buttons are named in the display language, so both Chinese and English names are
    // listed. On a system in another language these buttons count as content unless their names
    // happen to match.
    static const QStringList kChrome = {
        QStringLiteral("最小化"),   QStringLiteral("最大化"),  QStringLiteral("向下"),
        QStringLiteral("还原"),     QStringLiteral("关闭"),    QStringLiteral("系统"),
        QStringLiteral("Minimize"), QStringLiteral("Maximize"), QStringLiteral("Restore"),
        QStringLiteral("Close"),    QStringLiteral("System")};
    if (element.controlType == QLatin1String("TitleBar"))
        return true;
    for (const QString& c : kChrome) {
        if (element.name.compare(c, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Recognises browser-based windows by a case-sensitive substring of the class name, so a numbered
// class such as "Chrome_WidgetWin_1" matches too. The result decides which hint toolListUiElements
// adds when it finds little or nothing.
bool isWebishWindowClass(const QString& className)
{
    for (const char* marker : {"Chrome_WidgetWin", "Tauri", "WebView", "Electron"}) {
        if (className.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// Turns the caller's arguments into an element id plus a label for messages. An explicit id wins
// and is passed on unchecked, so an expired one shows up in the caller's next element call.
// Otherwise the window is listed and searched, first by automation id, then by name. On success
// both id and label are set.
bool resolveTypeTarget(const QJsonObject& args, QString* id, QString* label, QString* error)
{
    const QString given = args.value(QStringLiteral("id")).toString().trimmed();
    if (!given.isEmpty()) {
        *id = given;
        *label = QStringLiteral("id=%1").arg(given);
        return true;
    }
    // The window is resolved before the search terms are checked, so with both wrong the caller
    // hears about the window first.
    quint64 handle = 0;
    if (!desktop::namedWindowHandle(args, &handle, error))
        return false;
    const QString automationId = args.value(QStringLiteral("automation_id")).toString().trimmed();
    const QString name = args.value(QStringLiteral("name")).toString().trimmed();
    if (automationId.isEmpty() && name.isEmpty()) {
        *error = QStringLiteral("Provide 'id' (from list_ui_elements/element_from_point), or "
                                "'automation_id'/'name' to locate the input field.");
        return false;
    }
    QString listError;
    // The search covers at most 400 elements; a field further down a very large window is reported
    // as not found. The separate listError lets an empty list without an error get its own
    // message.
    const QList<uia::UiElement> list = desktop::listElements(handle, 400, &listError);
    if (list.isEmpty()) {
        *error = listError.isEmpty() ? QStringLiteral("no UI elements in target window") : listError;
        return false;
    }
    // Points into the list above, so the id and name must be copied out before the function
    // returns. The list is const and is not changed while the pointer is in use.
    const uia::UiElement* found = nullptr;
    if (!automationId.isEmpty()) {
        // An automation id has to match in full, ignoring case, and the first hit in list order
        // wins. Duplicates are not reported.
        for (const uia::UiElement& e : list) {
            if (e.automationId.compare(automationId, Qt::CaseInsensitive) == 0) {
                found = &e;
                break;
            }
        }
    }
    // Also reached when an automation id was given but matched nothing, so 'name' acts as a second
    // chance. This pass takes only input fields: with a button "Search" listed ahead of an Edit
    // "Search box", the name "search" picks the Edit.
    if (!found && !name.isEmpty()) {
        for (const uia::UiElement& e : list) {
            if ((e.controlType == QLatin1String("Edit") || e.controlType == QLatin1String("ComboBox"))
                && e.name.contains(name, Qt::CaseInsensitive)) {
                found = &e;
                break;
            }
        }
        // No input field matched, so the first element of any type whose name contains the text is
        // taken. The !found in the loop condition skips this pass after an earlier hit and ends it
        // at the first match.
        for (int i = 0; !found && i < list.size(); ++i) {
            if (list[i].name.contains(name, Qt::CaseInsensitive))
                found = &list[i];
        }
    }
    if (!found) {
        *error = QStringLiteral("No field matching automation_id/name in target window.");
        return false;
    }
    *id = found->id;
    *label = QStringLiteral("%1 \"%2\"").arg(found->controlType, found->name);
    return true;
}

// Lists a window's elements as readable lines, then adds a hint when the list looks too thin to be
// the real content, the window's scale factor and finally the same elements as JSON. The hints are
// for the calling model, which could otherwise take a half-built tree for an empty page.
QJsonObject toolListUiElements(const QJsonObject& args)
{
    using namespace elementtools;
    quint64 handle = 0;
    QString note;
    QString error;
    if (!desktop::namedWindowHandle(args, &handle, &error, &note))
        return mcpError(error);
    const int max = argInt(args, QStringLiteral("max"), 120);
    const QList<uia::UiElement> list = desktop::listElements(handle, max, &error);
    // An empty list is an error only when the element layer gave a reason. Without one the call
    // goes on, and the zero content count brings up one of the hints below.
    if (list.isEmpty() && !error.isEmpty())
        return mcpError(error);
    // A handle of 0 stands for the foreground window, but coordinate conversion and window facts
    // need the real handle, so it is looked up here and used from this point on.
    const quint64 w = handle != 0 ? handle : desktop::foreground().hwnd;
    const QJsonArray json = uiElementsToJson(list, w);
    QString text = QStringLiteral("%1 interactive element(s) in %2 window:\n")
                       .arg(list.size())
                       .arg(handle != 0 ? QStringLiteral("target") : QStringLiteral("foreground"));
    int content = 0;
    for (const uia::UiElement& e : list) {
        // The four strings go through one arg() call, which fills all the places in a single pass.
        // An element whose name contains "%4" therefore shows up as it is instead of having later
        // text put into it.
        text += QStringLiteral("  [%1] %2 \"%3\"%4\n")
                    .arg(e.id, e.controlType, e.name,
                         e.enabled ? QString() : QStringLiteral(" (disabled)"));
        // Counts what is left after the title bar. With 3 caption buttons and 2 links the count is
        // 2; with the buttons alone it is 0, and the branch for missing content applies.
        if (!isWindowChromeElement(e))
            ++content;
    }
    text += QStringLiteral(
        "\nTo act: call click_element_by_id with one id (preferred — uses UIA Invoke, no mouse movement). "
        "Note: when a modal/dialog is open, the elements BEHIND its mask are still listed here (they are "
        "still in the tree) — pick from the top-most layer; clicking a covered one is refused.");
    const winquery::WindowInfo facts = desktop::windowInfo(w);
    // Zero content has two readings. A browser-based window often fills its tree late, so asking
    // again is the advice; for other windows a second call is unlikely to help, and the text
    // points to screenshots and OCR instead.
    if (content == 0) {
        if (isWebishWindowClass(facts.className))
            text += QStringLiteral(
                        "\n\n⚠ WEBVIEW CONTENT NOT READY: every element listed is a title-bar button — the page "
                        "itself is missing. Chromium/WebView2 builds its accessibility tree LAZILY, so the first "
                        "enumeration of a %1 window often returns only the shell. This is NOT an empty or "
                        "broken page. Call list_ui_elements again (the second call usually has the DOM), or use "
                        "screenshot_window to see it. Note dialogs rendered in a portal (antd Modal, popovers, "
                        "dropdowns) are the last to appear in the tree — if you are after one of those and it "
                        "stays missing, drive it from a screenshot instead.")
                        .arg(facts.className);
        else
            text += QStringLiteral(
                "\n\n⚠ ONLY WINDOW CHROME: every element listed is a title-bar button — no content was found. "
                "This window may not expose its content through UI Automation at all (custom-drawn / canvas / "
                "an old toolkit). Fall back to screenshot_window plus click_ocr_text or coordinate clicks.");
    } else {
        // Edges are inclusive here as well: left 100 and right 1099 make a width of 1000.
        const int ww = facts.rect.right() - facts.rect.left() + 1;
        const int wh = facts.rect.bottom() - facts.rect.top() + 1;
        // The hint needs a window of at least 600x400, because a small dialog may well have few
        // controls. An 800x600 window with 5 content elements gets it; with 6, or with a
        // browser-based class, it does not.
        if (ww >= 600 && wh >= 400 && !isWebishWindowClass(facts.className) && content <= 5)
            text += QStringLiteral(
                        "\n\nⓘ FEW ELEMENTS: only %1 content element(s) in a %2x%3 window. If the control you "
                        "need is not listed, this window draws it itself and UI Automation cannot see it — "
                        "find it by its visible text with find_ocr_text / click_ocr_text (the tool computes the "
                        "coordinates) rather than guessing coordinates from a screenshot. screenshot_with_marks "
                        "will not help here: its numbered boxes come from this same element list.")
                        .arg(content)
                        .arg(ww)
                        .arg(wh);
    }
    const winquery::WindowInfo again = desktop::windowInfo(w);
    // A window that has gone since the listing has no usable rectangle. Requiring right >= left
    // also keeps the divisor below at 1 or more.
    if (again.hwnd != 0 && again.rect.right() >= again.rect.left()) {
        const QRect r = again.rect;
        // Scale is the physical width over the logical width, both with inclusive edges. A logical
        // width of 1000 at 150% converts to 1499 or 1500 physical pixels depending on rounding,
        // and both print as 1.50 with two decimals.
        const double scale =
            double(desktop::toPhysical(r.bottomRight()).x() - desktop::toPhysical(r.topLeft()).x() + 1)
            / double(r.right() - r.left() + 1);
        text += QStringLiteral(
                    "\nCOORDINATE SPACE: rect / clickX / clickY above are LOGICAL desktop pixels "
                    "(coordSpace=\"logical\", dpiScale=%1 for this window). Pass them to click / mouse_move / "
                    "element_from_point with origin:\"desktop\" and NO scaling of your own. If a click still "
                    "lands off-target, do NOT apply a DPI factor by hand — call diagnose_coordinates, which "
                    "reports this window's logical rect, physical rect and DPR side by side.")
                    .arg(scale, 0, 'f', 2);
    }
    // The JSON goes last, behind its "JSON: " marker, so the text from there to the end is one
    // parseable value. Any note from resolving the window comes ahead of it.
    text += note + QStringLiteral("\nJSON: ") + compactJson(json);
    return mcpOkText(text);
}

// Looks up the element under a logical point and reports its rectangle in logical pixels. The
// element layer works in physical pixels, so the point is converted on the way in and the
// rectangle on the way out, using the scale of the screen the point lies on.
QJsonObject toolElementFromPoint(const QJsonObject& args)
{
    using namespace elementtools;
    QPoint p;
    QString error;
    // The default origin comes from the same function that fills the tool's schema, so the
    // advertised default and the one applied here cannot drift apart.
    if (!resolveLogicalPoint(args, &p, &error, defaultOriginFor(QStringLiteral("element_from_point"))))
        return mcpError(error);
    const QPoint physical = desktop::toPhysical(p);
    uia::UiElement e;
    QList<QString> ancestry;
    if (!desktop::elementFromPoint(physical, &e, &ancestry, &error))
        return mcpError(error);
    // Starts out empty: with right and bottom at -1 an element without a rectangle is reported as
    // x 0, y 0, w 0, h 0.
    QRect logical(QPoint(0, 0), QPoint(-1, -1));
    if (e.rect.right() >= e.rect.left() && e.rect.bottom() >= e.rect.top()) {
        // These values hold when no screen contains the point or there is no GUI application:
        // scale 1 and origin (0, 0), so the conversion below becomes a plain shift by the
        // difference between physical and logical point.
        double d = 1.0;
        QPoint s(0, 0);
        if (QScreen* screen = qGuiApp ? QGuiApplication::screenAt(p) : nullptr) {
            d = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
            s = screen->geometry().topLeft();
        }
        // Works back from the one point known in both spaces to the physical position of the
        // screen's logical origin. With the screen at logical x 1920, scale 1.5, p.x 2020 and
        // physical x 2070, ox is 2070 - 150 = 1920.
        const int ox = physical.x() - roundHalfAway((p.x() - s.x()) * d);
        const int oy = physical.y() - roundHalfAway((p.y() - s.y()) * d);
        // Inverse mapping for one edge: with the numbers above, a physical edge at 2220 becomes
        // 1920 + 300 / 1.5 = 2120. The int parameter e hides the element e inside both lambdas, so
        // the element's fields cannot be reached there.
        auto mx = [&](int e) { return s.x() + roundHalfAway((e - ox) / d); };
        auto my = [&](int e) { return s.y() + roundHalfAway((e - oy) / d); };
        logical = QRect(QPoint(mx(e.rect.left()), my(e.rect.top())),
                        QPoint(mx(e.rect.right()), my(e.rect.bottom())));
    }
    const QJsonObject json = objType({{"elementId", e.id},
                                      {"name", e.name},
                                      {"controlType", e.controlType},
                                      {"automationId", e.automationId},
                                      {"className", e.className},
                                      {"enabled", e.enabled},
                                      {"patterns", QJsonArray::fromStringList(e.patterns)},
                                      {"x", logical.left()},
                                      {"y", logical.top()},
                                      {"w", logical.right() - logical.left() + 1},
                                      {"h", logical.bottom() - logical.top() + 1},
                                      {"ancestry", QJsonArray::fromStringList(ancestry)}});
    // Patterns are the ways an element can be operated, so an element without any is described as
    // decoration instead of being offered for a click.
    const QString actionable =
        e.patterns.isEmpty()
            ? QStringLiteral("No actionable pattern — likely static/decorative.")
            : QStringLiteral("Actionable: call click_element_by_id{id:\"%1\"} (or type_into_element for edits).")
                  .arg(e.id);
    // The coordinates are filled in first and the five strings together in the last call. Names
    // taken from another program are therefore not searched for placeholders. An unnamed element
    // is shown by its automation id.
    return mcpOkText(QStringLiteral("Element at (%1,%2): %3 \"%4\"%5. %6\nJSON: %7")
                         .arg(p.x())
                         .arg(p.y())
                         .arg(e.controlType, e.name.isEmpty() ? e.automationId : e.name,
                              e.enabled ? QString() : QStringLiteral(" [disabled]"), actionable,
                              compactJson(json)));
}

// Reads the state live from the element layer instead of from an earlier listing, so it can
// confirm an action that has just been sent. The target is resolved as for typing, which means
// that a 'name' prefers input fields.
QJsonObject toolGetElementState(const QJsonObject& args)
{
    using namespace elementtools;
    QString id;
    QString label;
    QString error;
    if (!resolveTypeTarget(args, &id, &label, &error))
        return mcpError(error);
    uia::UiElementState st;
    if (!desktop::elementState(id, &st, &error))
        return mcpError(error);
    // These keys are present in every successful reply. Toggle, expand, selected, value and range
    // are added below only if the element supports them, so a missing "selected" means "not
    // selectable", while false means "selectable but not selected".
    QJsonObject json = objType({{"elementId", id},
                                {"enabled", st.enabled},
                                {"focused", st.focused},
                                {"offscreen", st.offscreen},
                                {"patterns", QJsonArray::fromStringList(st.patterns)}});
    QStringList summary{st.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")};
    if (st.focused)
        summary << QStringLiteral("focused");
    if (st.hasToggle) {
        summary << QStringLiteral("toggle=") + st.toggle;
        json.insert(QStringLiteral("toggle"), st.toggle);
    }
    if (st.hasExpand) {
        summary << QStringLiteral("expand=") + st.expand;
        json.insert(QStringLiteral("expand"), st.expand);
    }
    if (st.hasSelected) {
        summary << (st.selected ? QStringLiteral("selected") : QStringLiteral("not-selected"));
        json.insert(QStringLiteral("selected"), st.selected);
    }
    if (st.hasValue) {
        // The summary line shows the first 120 characters to stay readable; the JSON below carries
        // the value in full.
        summary << QStringLiteral("value=\"%1\"").arg(st.value.left(120));
        json.insert(QStringLiteral("value"), st.value);
    }
    if (st.hasRange) {
        // The summary rounds to 6 significant digits, so 0.123456789 reads 0.123457. The JSON
        // keeps the unrounded number.
        summary << QStringLiteral("range=") + QString::number(st.rangeValue, 'g', 6);
        json.insert(QStringLiteral("rangeValue"), st.rangeValue);
    }
    return mcpOkText(QStringLiteral("State of %1: %2\nJSON: %3")
                         .arg(label, summary.join(QStringLiteral(", ")), compactJson(json)));
}

namespace {

// The pointer tools' "origin": which point (x, y) counts from.
QJsonObject originProp(const char* tool, const QStringList& values, const QString& description)
{
    // The tool name has to be spelled as it is registered, since the default is looked up by it.
    // Taking the default from the lookup keeps the schema in step with handlers that ask the same
    // function, as toolElementFromPoint does.
    return enumProp(values, defaultOriginFor(QString::fromLatin1(tool)), description);
}

// These lists and the text below are built during static initialisation, so registerElementTools
// must not be called from another source file's static initialiser, where they might not exist
// yet.
const QStringList kTwoOrigins{QStringLiteral("desktop"), QStringLiteral("active_window")};
const QStringList kThreeOrigins{QStringLiteral("desktop"), QStringLiteral("active_window"), QStringLiteral("window")};
const QStringList kButtons{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("middle")};
// Shared by click_element_by_id and click_text. The first appends a sentence of its own, which is
// why that addition starts with a space.
const QString kVerifyClick = QStringLiteral(
    "Default true. Compares the window before/after and warns if NOTHING visibly changed, so a "
    "silently-ignored click cannot look like a success. Costs ~150ms.");

}  // namespace

// Declares the element, pointer, wait and OCR tools to the dispatcher. Each add() joins a name, a
// tier, a description, an argument schema and a handler; needs() wraps those that depend on a
// desktop capability. The descriptions and defaults are what a client reads, so they have to
// change together with the handlers, some of which repeat the same defaults.
void registerElementTools(McpToolDispatcher& dispatcher)
{
    using namespace argtext;
    using desktop::Capability;
    Family d(dispatcher);

    // Both coordinates are required here, as a move without a target means nothing. In click and
    // scroll they are optional, because those can act at the current cursor position.
    add(d, "mouse_move", ToolTier::Automation, false,
        QStringLiteral("Move mouse cursor to (x, y). By default (x,y) are virtual-desktop absolute logical "
                       "coordinates. With origin='active_window' (x,y) are coordinates INSIDE the current "
                       "foreground window, (0,0) being the window's top-left — exactly what "
                       "screenshot_active_window shows, and correct when the target is on a second or left "
                       "monitor (negative coordinates). Coordinates are clamped to the virtual desktop. "
                       "Requires opt-in + armed automation."),
        Args()
            .point()
            .add("origin", originProp("mouse_move", kTwoOrigins, QStringLiteral("'desktop'(default)=absolute virtual-desktop coords; 'active_window'=coords inside the foreground window (matches screenshot_active_window; correct on second/negative-coord monitors).")))
            .schema({QStringLiteral("x"), QStringLiteral("y")}), toolMouseMove);

    // No argument is required: an empty call is a single left click where the cursor already is.
    add(d, "click", ToolTier::Automation, false,
        QStringLiteral("Click with the real mouse: at the current cursor position, or at (x, y) when given — the "
                       "cursor is moved there, the click is sent and the cursor is put back where it was. "
                       "button = left|right|middle (default left); double=true for a double click. The click "
                       "lands on whatever is on top at that point. (x,y) are virtual-desktop logical "
                       "coordinates by default; origin='active_window' makes them coordinates inside the "
                       "foreground window, as screenshot_active_window shows it. Points on tessary's own windows "
                       "are always refused. Same opt-in + armed checks as mouse_move."),
        Args()
            .add("button", enumProp(kButtons, QStringLiteral("left")))
            .point()
            .add("origin", originProp("click", kTwoOrigins, QStringLiteral("'desktop'(default)=absolute coords; 'active_window'=coords inside the foreground window (matches screenshot_active_window; use this when the target window is on a second/negative-coord monitor to avoid clicking the wrong screen).")))
            .flag("double", false)
            .flag("verify", true, QStringLiteral("Default true (only when x/y is inside the foreground window). Compares the window before/after and appends a warning if NOTHING visibly changed, so a silently-ignored click cannot look like a success. Costs ~150ms. Set false in a tight loop you will verify yourself at the end."))
            .schema(), toolClick);

    // Only dy is required. One notch is 120, so the limit of 10 notches in the description amounts
    // to 1200 in either direction.
    add(d, "scroll", ToolTier::Automation, false,
        QStringLiteral("Scroll with the real mouse wheel. dy: positive = up, negative = down; 120 = 1 wheel "
                       "notch, at most 10 notches a call. With x/y the cursor is moved there, the wheel turns "
                       "and the cursor is put back; without them the wheel turns at the CURRENT cursor position, "
                       "over whatever is under it. Same opt-in + armed checks as mouse_move."),
        Args()
            .integer("dy")
            .integer("x", QStringLiteral("Point to scroll AT (with y). Omit to scroll at the current cursor."))
            .integer("y")
            .add("origin", originProp("scroll", kTwoOrigins, QStringLiteral("Same rule as click: 'desktop'(default)=absolute logical coords, 'active_window'=coords inside the foreground window.")))
            .schema({QStringLiteral("dy")}), toolScroll);

    // The reference returned by needs() is kept just long enough to set the flag below, before the
    // next tool is added.
    ToolSpec& typing = needs(add(d, "type_text", ToolTier::Automation, false,
        QStringLiteral("Type text into the CURRENTLY FOCUSED control. First click the target input box so that it "
                       "has keyboard focus, THEN call type_text. submit=true presses Enter after typing. Max 1000 "
                       "chars. Same opt-in + armed gating as click."),
        Args()
            .string("text", QStringLiteral("Text to type into the focused field (Unicode OK, e.g. a friend name or message)"))
            .boolean("submit", QStringLiteral("If true, press Enter after typing (submit search / send message). Default false"))
            .schema({QStringLiteral("text")}), toolTypeText), Capability::Keyboard);
    // Marks a tool that enters caller-supplied text. It is set here and on type_into_element, the
    // two tools in this list that type; a new typing tool would need it as well.
    typing.typesText = true;

    // The default of 120 stands both in this text and in toolListUiElements, which applies it;
    // change the two together.
    needs(add(d, "list_ui_elements", ToolTier::ReadOnly, false,
        QStringLiteral("List interactive UI elements (buttons, menu items, list items, edits, links, "
                       "checkboxes...) inside the foreground window. To click something, call it and then "
                       "click_element_by_id with the matching id. Each element carries id, name, controlType, "
                       "'rect' and 'clickX'/'clickY' (the rect's centre) in LOGICAL desktop pixels, the units "
                       "click expects. The optional 'hwnd' (from list_visible_windows) targets a specific "
                       "window."),
        Args()
            .window(QStringLiteral("Target window handle from list_visible_windows; omit = foreground window"), QStringLiteral("Title substring to resolve the window (alt to hwnd). Pass it ALONGSIDE hwnd when the app restarts often (dev server / hot reload): if the handle has gone stale the tool re-resolves by title instead of failing, and tells you the new hwnd."))
            .integer("max", QStringLiteral("Max elements (default 120)"))
            .schema(), toolListUiElements), Capability::Elements);

    // The schema offers 'raw' and 'verify' side by side, but toolClickElementById takes the raw
    // branch first, so 'verify' counts only for clicks through the element.
    needs(add(d, "click_element_by_id", ToolTier::Automation, false,
        QStringLiteral("Click/activate a UI element by its id from the most recent list_ui_elements call, through "
                       "the element itself (no mouse movement unless it must fall back to a clickable point). "
                       "Ids expire when list_ui_elements is called again. It REFUSES when the element is covered "
                       "by an overlay inside the same window, and tells what is on top."),
        Args()
            .string("id", QStringLiteral("Element id e.g. 'el_12'"))
            .boolean("raw", QStringLiteral("Default false. true = send a REAL left click at the element's point: it moves the cursor (and puts it back) and hits whatever is TOP-MOST there."))
            .boolean("verify", kVerifyClick + QStringLiteral(" Set false in a tight loop of clicks you will verify yourself at the end."))
            .schema({QStringLiteral("id")}), toolClickElementById), Capability::Elements);

    // 'match' is declared as a free string, not as an enumeration, so the handler has to cope with
    // other values; toolClickText treats them as 'exact'.
    needs(add(d, "click_text", ToolTier::Automation, false,
        QStringLiteral("Find and click a UI element by its visible text/name in the foreground window. "
                       "match='exact' (default) or 'contains'. If multiple elements match, returns candidates "
                       "(with ids) without clicking. Optional 'hwnd' targets a specific window."),
        Args()
            .string("text", QStringLiteral("Visible text/name to match"))
            .string("match", QStringLiteral("'exact' (default) or 'contains'"))
            .integer("hwnd", QStringLiteral("Target window handle; omit = foreground"))
            .boolean("verify", kVerifyClick)
            .schema({QStringLiteral("text")}), toolClickText), Capability::Elements);

    // There is no 'verify' here because toolClickMark does not read one. The index is the number
    // in the element id, which is why a fresh listing expires marks and ids alike.
    needs(add(d, "click_mark", ToolTier::Automation, false,
        QStringLiteral("Click the interactive element with the given mark index from the most recent "
                       "screenshot_with_marks (or list_ui_elements) call; indices expire when you re-mark or "
                       "re-list. raw:true for a real pixel click."),
        Args()
            .integer("index", QStringLiteral("Mark index e.g. 12"))
            .boolean("raw", QStringLiteral("Default false. true = send a REAL left click at that mark's point (hits whatever is top-most there, like a human click)."))
            .schema({QStringLiteral("index")}), toolClickMark), Capability::Elements);

    // The ranges and defaults for the two times are given here as description text, so they must
    // be kept in line with the handler by hand. stable_ms has to fit inside timeout_ms, or the
    // content cannot be seen as stable in time.
    add(d, "wait_for_ui_idle", ToolTier::ReadOnly, true,
        QStringLiteral("Wait until a window's content stops changing (settles), THEN return — so your next "
                       "screenshot doesn't catch a mid-animation / pre-render frame. It watches the target window "
                       "(hwnd or title_contains; default foreground) as it shows on screen, so the window must be "
                       "on screen, and returns once its content has been stable for stable_ms, or when timeout_ms "
                       "is hit. Call it right AFTER a click / navigation and BEFORE screenshot_window / "
                       "screenshot_active_window. It returns text (no image). LIMITATION: it compares 8x8 "
                       "GRAYSCALE thumbnails, so it is blind to changes that keep the overall brightness: a "
                       "hue-only repaint or motion confined to a small area can read as 'settled'. When such a "
                       "change matters, verify by content instead (compare_screenshots)."),
        Args()
            .window(kListedForeground, kTitleAlt)
            .integer("timeout_ms", QStringLiteral("Max wait, 200..15000 (default 3000)"))
            .integer("stable_ms", QStringLiteral("Content must be unchanged this long to count as settled, 100..5000 (default 350)"))
            .schema(), toolWaitForUiIdle, true);

    // The upper limit of 2304 is the whole 48x48 grid. The default of 8 cells is about 0.35% of
    // it: above the 0 of a still window and well below the roughly 20 cells of a typical toast.
    add(d, "wait_for_change", ToolTier::ReadOnly, true,
        QStringLiteral("Wait until a window's content CHANGES, then return that frame as an image. It is the "
                       "mirror image of wait_for_ui_idle: that one waits for motion to STOP (use before a "
                       "screenshot), this one for motion to START (use after an action). USE THIS TO CATCH "
                       "TOASTS AND OTHER SHORT-LIVED FEEDBACK. After clicking something that fires an async "
                       "request (HTTP / IPC / save / login), wait_for_ui_idle is the WRONG tool: the screen goes "
                       "still the instant the request is sent, so it returns in ~300ms while the result is still "
                       "in flight, and by the time of the screenshot the toast that carried the error message "
                       "has expired; this tool returns the toast itself. It watches the window as it shows on "
                       "screen, so the window must be on screen. It reports how much changed and WHERE "
                       "(top-centre / centre / bottom-right ...), so a toast can be told from a spinner. When "
                       "nothing changes before timeout_ms it still returns the current frame, plus how to read "
                       "that."),
        Args()
            .window(kListedForeground, kTitleAlt)
            .integer("timeout_ms", QStringLiteral("How long to watch for a change, 300..30000 (default 6000 — covers a typical request round-trip plus a 3-6s toast)"))
            .integer("settle_ms", QStringLiteral("After a change is detected, wait this long before capturing so fade-in animations finish, 0..3000 (default 250). Lower it only if you are chasing something that vanishes almost instantly."))
            .integer("min_changed_cells", QStringLiteral("Sensitivity: how many cells of a 48x48 grid must differ to count as a change, 1..2304 (default 8). For scale: a typical toast measures ~20 cells and a still window measures 0. Raise it to ignore small animations like a loading spinner; lower it to catch tiny badges."))
            .schema(), toolWaitForChange, true);

    // Read-only, since it looks up a point without moving the pointer. Points are read inside the
    // target window by default, unlike in the click tools, because they usually come from a
    // screenshot of that window.
    needs(add(d, "element_from_point", ToolTier::ReadOnly, true,
        QStringLiteral("Identify the UI element under a point you saw in a screenshot: returns its name, "
                       "controlType, automationId, whether it's actionable, and an elementId you can pass "
                       "straight to click_element_by_id / type_into_element. origin='active_window' (default) "
                       "treats (x,y) as coordinates INSIDE the target window; origin='desktop' means absolute "
                       "virtual-desktop logical coordinates."),
        Args()
            .point()
            .add("origin", originProp("element_from_point", kThreeOrigins, QStringLiteral("'active_window'(default)/'window'=coords inside the target window; 'desktop'=absolute virtual-desktop logical coords.")))
            .window(QStringLiteral("Target window for window-local coords; omit = foreground"), kTitleAlt)
            .schema({QStringLiteral("x"), QStringLiteral("y")}), toolElementFromPoint), Capability::Elements);

    // 'text' must be present but may be empty, since an empty string with clear=true is how a
    // field is emptied. The target is not listed as required: it may come as id, automation_id or
    // name, and resolveTypeTarget reports when none is given.
    ToolSpec& intoElement = needs(add(d, "type_into_element", ToolTier::Automation, false,
        QStringLiteral("Type text into a SPECIFIC input element: it focuses the element first, then sets the text "
                       "(whole-value replace, falling back to keystrokes). Target the field by 'id' (from "
                       "list_ui_elements / element_from_point), or by 'automation_id' / 'name' within a window "
                       "(hwnd/title_contains; default foreground). clear=true (default) replaces existing "
                       "content; submit=true presses Enter after. It reads the value back to confirm."),
        Args()
            .string("text", QStringLiteral("Text to type (Unicode OK). Empty + clear=true clears the field."))
            .element(kElementIdPreferred, QStringLiteral("Resolve the field by its AutomationId within the target window"), QStringLiteral("Resolve the field by name substring (prefers Edit/ComboBox)"))
            .window(kLookupWindow, kTitleAlt)
            .flag("clear", true, QStringLiteral("Replace existing content (default true). false = append at caret."))
            .flag("submit", false, QStringLiteral("Press Enter after typing (submit search / send)"))
            .schema({QStringLiteral("text")}), toolTypeIntoElement), Capability::Elements);
    // Needed here too, because toolTypeIntoElement enters text by setting the value or by sending
    // keystrokes.
    intoElement.typesText = true;

    // The schema requires nothing, as it does not express that one of id, automation_id and name
    // is needed. A call without any of them passes the schema and is turned down by
    // resolveTypeTarget.
    needs(add(d, "get_element_state", ToolTier::ReadOnly, true,
        QStringLiteral("Read a UI element's live STATE to VERIFY an action worked: enabled, focused, value, "
                       "toggled (checkbox On/Off), expanded (tree node), selected (list/tab item), range value "
                       "(slider). Target the element by 'id' (from list_ui_elements / element_from_point) or by "
                       "'automation_id'/'name' within a window."),
        Args()
            .element(kElementIdPreferred, kByAutomationId, kByNamePrefersFields)
            .window(kLookupWindow, kTitle)
            .schema(), toolGetElementState), Capability::Elements);

    // All four coordinates are required, and the single origin covers the start and the end point
    // alike. Dragging has a capability of its own, so its availability is declared apart from that
    // of the element tools.
    needs(add(d, "drag", ToolTier::Automation, false,
        QStringLiteral("Drag from one point to another (press → move → release) — for reordering lists, "
                       "dragging on a canvas, moving sliders. Start point is (x,y); end is (to_x,to_y). "
                       "origin='desktop'(default)=absolute logical, 'active_window'=inside the foreground/target "
                       "window. button=left|right|middle. Gated as automation."),
        Args()
            .point()
            .integer("to_x")
            .integer("to_y")
            .add("button", enumProp(kButtons, QStringLiteral("left")))
            .add("origin", originProp("drag", kThreeOrigins, QStringLiteral("'desktop'(default)=absolute virtual-desktop logical coords — the same space find_ocr_text reports clickX/clickY in. 'active_window'/'window'=coords inside the target window (hwnd / title_contains, else the foreground window).")))
            .window(QStringLiteral("Window for window-local coords (with origin=active_window)"), QString())
            .integer("duration_ms", QStringLiteral("Total drag time 0..10000 (default 300)"))
            .integer("steps", QStringLiteral("Interpolation steps 1..200 (default 20)"))
            .schema({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("to_x"), QStringLiteral("to_y")}),
        toolDrag), Capability::Drag);

    // Not wrapped in needs() with the element capability: the text is read from the window's
    // picture, so it also serves windows that expose no elements. It is read-only because it
    // reports click points without using them.
    add(d, "find_ocr_text", ToolTier::ReadOnly, true,
        QStringLiteral("Locate TEXT in a window by OCR (the program's local OCR engine), returning each match's "
                       "logical click point — WITHOUT clicking. On this desktop it is the way to find a label, "
                       "button caption or message in another program's window. The window is read as it shows "
                       "on screen, so it must be on screen and what covers it is read too. Target by "
                       "hwnd/title_contains (default foreground). Then click{x,y,origin:'desktop'} or "
                       "click_ocr_text."),
        Args()
            .string("text", QStringLiteral("Text to find on screen (OCR)"))
            .flag("contains", true, QStringLiteral("true=substring match (default), false=exact"))
            .window(kForeground, kTitle)
            .schema({QStringLiteral("text")}), toolFindOcrText);

    // 'contains' defaults to true here and in find_ocr_text, so an index taken from there counts
    // the same matches. Searching with contains=false and then clicking with the default could
    // make index 1 mean a different text.
    add(d, "click_ocr_text", ToolTier::Automation, true,
        QStringLiteral("Click TEXT located by OCR in a window: it OCRs the target window as it shows on screen, "
                       "matches 'text' and clicks the centre of the match with the real mouse (the cursor is "
                       "put back afterwards). When several texts match, pass index:N (see find_ocr_text). "
                       "double=true for a double click. Points on tessary's own windows are refused. The same "
                       "opt-in + armed gating as click."),
        Args()
            .string("text", QStringLiteral("On-screen text to click (OCR)"))
            .flag("contains", true)
            .integer("index", QStringLiteral("Which match to click when several match (0-based)"))
            .flag("double", false)
            .window(kForeground, kTitle)
            .schema({QStringLiteral("text")}), toolClickOcrText);

    // Placed in the automation tier because it moves content in another program, although it sends
    // no click. Like the state tool it requires no single argument and leaves a missing target to
    // resolveTypeTarget.
    needs(add(d, "scroll_element_into_view", ToolTier::Automation, false,
        QStringLiteral("Scroll a UI element into view — call this before clicking an item in a long "
                       "list/tree/document that may be scrolled off-screen. Target by 'id' (from list_ui_elements "
                       "/ element_from_point) or 'automation_id'/'name' within a window."),
        Args()
            .element(kElementId, kByAutomationId, kByName)
            .window(kLookupWindow, kTitle)
            .schema(), toolScrollElementIntoView), Capability::Elements);
}

}  // namespace tessary::mcptools
