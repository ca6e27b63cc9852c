// The clipboard, key, cursor and launch tools: read and set the system
// clipboard, press a key combination, read the cursor and the desktop's
// bounds, start a program or open a file or link.
#include "mcp/mcptoolfamilies.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_misc.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "mcp/tools/mcptools_windowtools.h"
#include "platform/automationservice.h"
#include "platform/clipboardservice.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace tessary::mcptools {

namespace {

// How much clipboard text a reply carries: in its sentence, and in its JSON.
constexpr int kShownTextLimit = 500;
constexpr int kJsonTextLimit = 4000;

// The key names press_key knows.
const QStringList& knownKeys()
{
    // Built once, on the first call, and shared after that. The names are all lower case, so a
    // caller has to lower-case its key before looking it up. The same set is spelled out in the
    // error text of toolPressKey and in the press_key schema below; a name added here has to be
    // added there too, or clients will not learn of it.
    static const QStringList kKeys = [] {
        QStringList keys{QStringLiteral("enter"), QStringLiteral("tab"),      QStringLiteral("esc"),
                         QStringLiteral("space"), QStringLiteral("backspace"), QStringLiteral("delete"),
                         QStringLiteral("insert"), QStringLiteral("home"),    QStringLiteral("end"),
                         QStringLiteral("pageup"), QStringLiteral("pagedown"), QStringLiteral("up"),
                         QStringLiteral("down"),  QStringLiteral("left"),     QStringLiteral("right")};
        // The 15 named keys are followed by f1 to f12, 26 letters and 10 digits, which makes 63
        // names.
        for (int i = 1; i <= 12; ++i)
            keys << QStringLiteral("f%1").arg(i);
        for (char c = 'a'; c <= 'z'; ++c)
            keys << QString(QLatin1Char(c));
        for (char c = '0'; c <= '9'; ++c)
            keys << QString(QLatin1Char(c));
        return keys;
    }();
    return kKeys;
}

bool miscStartsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// One clipboard content can offer several formats at once, so text, image and files are each
// looked for. Whatever is found goes into facts for the JSON and adds a word to parts for the
// sentence; an empty parts list at the end means there was nothing to report.
QJsonObject toolClipboardGet(const QJsonObject&)
{
    const QString empty = QStringLiteral("Clipboard is empty (or unsupported format).");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Mode Clipboard is the copy-and-paste clipboard, not the X11 mouse selection. A null content
    // gets the same reply as an empty clipboard, and so does a missing clipboard object.
    const QMimeData* content = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!content)
        return mcpOkText(empty);

    QJsonObject facts;
    QStringList parts;
    // Content may announce text and still deliver an empty string. The tests below look at the
    // string itself, so such content does not count as text.
    const QString text = content->hasText() ? content->text() : QString();
    if (!text.isEmpty()) {
        facts.insert(QStringLiteral("text"), text.left(kJsonTextLimit));
        // The cut is marked in the JSON only when something was lost: 4500 characters give 4000 in
        // "text", textLength 4500 and textTruncated true, while exactly 4000 give the text alone.
        if (text.size() > kJsonTextLimit) {
            facts.insert(QStringLiteral("textLength"), int(text.size()));
            facts.insert(QStringLiteral("textTruncated"), true);
        }
        parts << QStringLiteral("text");
    }
    // Only the presence of an image is reported; its pixels are not part of the reply.
    if (content->hasImage()) {
        facts.insert(QStringLiteral("hasImage"), true);
        parts << QStringLiteral("image");
    }
    if (content->hasUrls()) {
        QJsonArray files;
        for (const QUrl& url : content->urls()) {
            // Links that are not local files are left out, so the "files" key appears only when at
            // least one real path was found.
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
        if (!files.isEmpty()) {
            facts.insert(QStringLiteral("files"), files);
            parts << QStringLiteral("%1 file(s)").arg(files.size());
        }
    }
    // Also reached when the clipboard holds only formats that none of the three checks above
    // accept, hence the "(or unsupported format)" in the reply.
    if (parts.isEmpty())
        return mcpOkText(empty);
    // What is cut is said, with the whole length.
    QString shown;
    // With 1200 characters the sentence shows the first 500 and announces the first 1200 in the
    // JSON; with 4500 it announces 4000. The explicit qsizetype is needed because the size and the
    // limit have different integer types, which std::min does not accept together.
    if (text.size() > kShownTextLimit)
        shown = QStringLiteral("\nText (%1 characters; the first %2 shown here, the first %3 in the JSON below): ")
                    .arg(text.size())
                    .arg(kShownTextLimit)
                    .arg(std::min<qsizetype>(text.size(), kJsonTextLimit));
    else if (!text.isEmpty())
        shown = QStringLiteral("\nText: ");
    // Pieced together: clipboard text holding "%1" must stay as it is.
    return mcpOkText(QStringLiteral("Clipboard has: ") + parts.join(QStringLiteral(", "))
                     + QLatin1Char('.')
                     + (text.isEmpty() ? QString() : shown + text.left(kShownTextLimit))
                     + QStringLiteral("\nJSON: ")
                     + compactJson(facts));
}

QJsonObject toolClipboardSet(const QJsonObject& arguments)
{
    // Tests for the key and not for a non-empty value, so an empty string is a valid request and
    // is put on the clipboard like other text.
    if (!arguments.contains(QStringLiteral("text")))
        return mcpError(QStringLiteral("Missing 'text'"));
    const QString text = jsonString(arguments, QStringLiteral("text"));
    if (!ClipboardService::instance().setTextHeld(text))
        return mcpError(QStringLiteral(
            "Clipboard not set: another program holds the clipboard and the X server refused the set. The "
            "clipboard still holds that program's content; call clipboard_set again to retry."));
    // The press_key hint is given only while the dispatcher reports that tool as available;
    // otherwise the reply leaves the pasting to the user and does not name a tool the client
    // cannot call.
    const QString paste = McpToolDispatcher::instance().isAvailable(QStringLiteral("press_key"))
                              ? QStringLiteral(" Paste it with press_key{key:\"v\",modifiers:[\"ctrl\"]}.")
                              : QStringLiteral(" The user can paste it where it is needed.");
    return mcpOkText(QStringLiteral("Clipboard set to text (%1 chars).").arg(text.size()) + paste);
}

// Collects the modifiers, takes a combination in 'key' apart, checks the remaining key name and
// only then sends the presses, so a request refused for its key name has pressed nothing.
QJsonObject toolPressKey(const QJsonObject& arguments)
{
    QString key = jsonString(arguments, QStringLiteral("key")).trimmed();
    if (key.isEmpty())
        return mcpError(QStringLiteral("Missing 'key'"));
    QStringList modifiers;
    const QJsonValue given = arguments.value(QStringLiteral("modifiers"));
    // Clients send either a list or one bare string, and both are accepted. List items that are
    // blank or not strings are dropped.
    if (given.isArray()) {
        for (const QJsonValue& v : given.toArray()) {
            const QString name = v.toString().trimmed();
            if (!name.isEmpty())
                modifiers << name;
        }
    } else if (given.isString()) {
        const QString name = given.toString().trimmed();
        if (!name.isEmpty())
            modifiers << name;
    }
    // The requested count is kept beside the clamped one because the reply needs both: 50 presses
    // 20 times and says "x20", while 0 or -3 presses once and gets no suffix.
    const int asked = argInt(arguments, QStringLiteral("repeat"), 1);
    const int presses = std::clamp(asked, 1, 20);
    // Has to run after the given modifiers are read and before the name check. The key "ctrl+a"
    // with ["shift"] becomes "a" with ctrl, shift; unsplit, "ctrl+a" would fail the lookup below.
    splitKeyCombo(&key, &modifiers);

    // Lower-cased for the lookup only; pressKey and the reply get the key in the caller's
    // spelling, such as "F5". Modifier names are not checked here but passed on as given. The
    // error joins its pieces with + so that a "%1" in the caller's key stays as it is.
    if (!knownKeys().contains(key.toLower())) {
        return mcpError(
            QStringLiteral("Unknown key name '") + key
            + QStringLiteral(
                "' (valid: enter/tab/esc/space/backspace/delete/insert/home/end/pageup/pagedown/up/down/"
                "left/right/f1..f12/a..z/0..9). Modifiers go in 'modifiers', e.g. {key:\"a\", "
                "modifiers:[\"ctrl\"]} (\"ctrl+a\" in 'key' is also accepted)."));
    }
    if (!automation::pressKey(key, modifiers, presses))
        return mcpError(QStringLiteral("Could not press '") + key
                        + QStringLiteral("': the key could not be sent to the focused window. No key was pressed."));
    const QString held =
        modifiers.isEmpty() ? QString() : modifiers.join(QLatin1Char('+')) + QLatin1Char('+');
    return mcpOkText(QStringLiteral("Pressed ") + held + key
                     + (asked > 1 ? QStringLiteral(" x%1").arg(presses) : QString()));
}

QJsonObject toolCursorPosition(const QJsonObject&)
{
    const QPoint cursor = automation::cursorPos();
    const QRect desk = automation::virtualScreenGeometry();
    // With no usable desktop rectangle the four bounds are all reported as 0, while the cursor
    // position is still given.
    const bool none = desk.width() <= 0 || desk.height() <= 0;
    // QRect::right() is left + width - 1, and bottom() works the same way, so the 1 is added back:
    // left -1920 and right 1919 give a width of 3840. Left and top can be negative when a screen
    // lies left of or above the primary one.
    return mcpOkText(QStringLiteral("Cursor at (%1, %2). Virtual desktop: (%3,%4 %5x%6)")
                         .arg(cursor.x())
                         .arg(cursor.y())
                         .arg(none ? 0 : desk.left())
                         .arg(none ? 0 : desk.top())
                         .arg(none ? 0 : desk.right() - desk.left() + 1)
                         .arg(none ? 0 : desk.bottom() - desk.top() + 1));
}

// Sorts the target into link, existing path or plain name only to decide whether focusing a
// running program may be tried. The start itself passes the same target to launchApp in every
// case.
QJsonObject toolLaunchApp(const QJsonObject& arguments)
{
    const QString target = jsonString(arguments, QStringLiteral("target")).trimmed();
    if (target.isEmpty())
        return mcpError(QStringLiteral("Missing 'target'"));
    const QStringList args = jsonStringList(arguments, QStringLiteral("args"));
    const bool forceNew = argBool(arguments, QStringLiteral("force_new"), false);
    const bool isUrl = miscStartsWithNoCase(target, "http://") || miscStartsWithNoCase(target, "https://")
                       || miscStartsWithNoCase(target, "file://");
    // True for every existing path that does not end in ".exe", which includes directories and
    // programs given by full path. A relative target is looked up against the working directory of
    // this process.
    const bool isDocument = QFileInfo::exists(target)
                            && !target.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
    // Only a bare program name without arguments gets this far: activateExistingApp is not given
    // args, so focusing a window would silently lose them.
    if (!forceNew && !isUrl && !isDocument && args.isEmpty()) {
        // No mechanism here: it always fails, and the target is started.
        if (automation::activateExistingApp(target, nullptr)) {
            return mcpOkText(QStringLiteral("Focused existing window for '") + target
                             + QStringLiteral("' (already running \u2014 restored from "
                                              "tray/minimized, no new instance opened)."));
        }
    }
    // launchApp may fail without filling in a reason; the fixed text then keeps the error from
    // being empty.
    QString error;
    if (!automation::launchApp(target, args, &error))
        return mcpError(error.isEmpty() ? QStringLiteral("launch failed") : error);
    // The space-joined arguments are for display only. launchApp received them as a list, so an
    // argument containing spaces stayed in one piece.
    return mcpOkText(QStringLiteral("Launched: ") + target
                     + (args.isEmpty() ? QString() : QLatin1Char(' ') + args.join(QLatin1Char(' '))));
}

QJsonObject miscStringProp(const QString& description)
{
    return objType({{"type", QStringLiteral("string")}, {"description", description}});
}

QJsonObject miscArrayOfStrings(const QString& description, const QJsonArray& allowed = {})
{
    QJsonObject items{{QStringLiteral("type"), QStringLiteral("string")}};
    // Without allowed values no enum is written, and the schema accepts any string as an item.
    if (!allowed.isEmpty())
        items.insert(QStringLiteral("enum"), allowed);
    return objType({{"type", QStringLiteral("array")}, {"items", items}, {"description", description}});
}

}  // namespace

// Works on a trimmed copy and writes to both outputs only at the very end, so each early return
// leaves key and modifiers exactly as they were.
void splitKeyCombo(QString* key, QStringList* modifiers)
{
    if (!key || !modifiers)
        return;
    const QString t = key->trimmed();
    if (t.size() < 3 || !t.contains(QLatin1Char('+')))
        return;
    // Empty pieces are kept so that they can be noticed: "ctrl++a" splits into "ctrl", "" and "a"
    // and is rejected in the loop, and "ctrl+" is rejected because its last piece is empty.
    const QStringList pieces = t.split(QLatin1Char('+'), Qt::KeepEmptyParts);
    const QString name = pieces.last().trimmed();
    if (name.isEmpty())
        return;
    QStringList held;
    // Stops before the last piece, which is the key name. For "ctrl+shift+t" it collects ctrl and
    // shift.
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const QString m = pieces.at(i).trimmed();
        if (m.isEmpty())
            return;
        held << m;
    }
    *key = name;
    *modifiers = held + *modifiers;
}

void registerMiscTools(McpToolDispatcher& dispatcher)
{
    Family d(dispatcher);
    // The flag is set on the entry that add returns, in the same statement; here it marks the tool
    // as one that reads the user's text.
    d.add(toolSpec(
        "clipboard_get", ToolTier::ReadOnly,
        QStringLiteral("Read the system clipboard: returns its text, whether it holds an image, and any file "
                       "paths. Use to see what the user or a program just copied. Long text is cut (the reply "
                       "says so, with the whole length)."),
        schemaNoProps(), toolClipboardGet)).readsUserText = true;

    d.add(toolSpec(
        "clipboard_set", ToolTier::ChangesData,
        QStringLiteral("Set the system clipboard to a text string, replacing what it held — e.g. for the user to "
                       "paste it where it is needed."),
        schemaOf(objType({{"text", miscStringProp(QStringLiteral("Text to place on the clipboard"))}}),
                 {QStringLiteral("text")}),
        toolClipboardSet)).typesText = true;

    // The only tool in this family that is tied to a desktop capability, through needs(). The enum
    // tells clients which modifiers exist, but toolPressKey does not enforce it.
    needs(d.add(toolSpec(
        "press_key", ToolTier::Automation,
        QStringLiteral(
            "Press a key or key combination: e.g. Ctrl+R / F5 reload, Esc, Tab to move focus, Ctrl+A then "
            "Delete to clear, arrow keys, Alt+F4 to close. 'key' is one key name: "
            "enter/tab/esc/space/backspace/delete/insert/home/end/pageup/pagedown/up/down/left/right/f1..f12/"
            "a..z/0..9; 'modifiers' is any of ctrl, alt, shift, win, held while the key is pressed. The keys "
            "go to the currently focused window, so focus it first. Gated like click: automation must be "
            "switched on by the user and armed."),
        schemaOf(
            objType({{"key", miscStringProp(QStringLiteral(
                                 "Key name: enter/tab/esc/space/backspace/delete/insert/home/end/"
                                 "pageup/pagedown/up/down/left/right/f1..f12/a..z/0..9"))},
                     {"modifiers",
                      miscArrayOfStrings(QStringLiteral("Modifier keys held while pressing, e.g. [\"ctrl\"]"),
                                     QJsonArray{QStringLiteral("ctrl"), QStringLiteral("alt"),
                                                QStringLiteral("shift"), QStringLiteral("win")})},
                     {"repeat", objType({{"type", QStringLiteral("integer")},
                                         {"description",
                                          QStringLiteral("Times to press the key, 1..20 (default 1)")}})}}),
            {QStringLiteral("key")}),
        toolPressKey)), desktop::Capability::Keyboard);

    // Takes no arguments and sits in the read-only tier, since the handler only queries the cursor
    // and the screen geometry.
    d.add(toolSpec(
        "cursor_position", ToolTier::ReadOnly,
        QStringLiteral("Get current mouse cursor position and virtual desktop bounds. Read-only, "
                       "does NOT require armed automation."),
        schemaNoProps(), toolCursorPosition));

    // Only 'target' is required; 'args' defaults to an empty list and 'force_new' to false in the
    // handler. The description tells clients not to count on a running window being focused, so it
    // has to change together with activateExistingApp.
    d.add(toolSpec(
        "launch_app", ToolTier::Automation,
        QStringLiteral(
            "Launch a LOCAL PROGRAM, or open a local file, by name or path \u2014 e.g. target='firefox', "
            "'gedit', 'xterm', a full program path, or a file path. Web pages go to a browser first: when the "
            "user wants to open a website or URL (e.g. \"打开谷歌\"), prefer a browser tool of another MCP "
            "server, and pass an http(s) URL here only when no such tool is available to you right now or the "
            "user explicitly asks for the system / external browser. On this desktop the target is always "
            "started: a program that is already running is NOT detected or brought to the front, so call "
            "launch_app once and do not expect an existing window to be focused (force_new changes nothing "
            "here). A name is looked up on the program search path (PATH); a program gets 'args' as separate "
            "arguments, never through a shell; an existing non-executable file opens in its default "
            "application, an http(s) link in the default browser. Prefer this tool over clicking launcher or "
            "desktop icons by coordinates."),
        schemaOf(
            objType({{"target", miscStringProp(QStringLiteral(
                                    "Program name (e.g. firefox/gedit/xterm, looked up on PATH), "
                                    "program or file path, or URL"))},
                     {"args", miscArrayOfStrings(QStringLiteral("Optional command-line arguments, "
                                                            "passed one by one without a shell"))},
                     {"force_new",
                      objType({{"type", QStringLiteral("boolean")},
                               {"description",
                                QStringLiteral("Defaults to false. Meant to force a new instance "
                                               "instead of focusing a running one; on this "
                                               "platform a new instance is always started")}})}}),
            {QStringLiteral("target")}),
        toolLaunchApp));
}

}  // namespace tessary::mcptools
