// The clipboard, key, cursor and launch tools: read and set the system
// clipboard, press a key combination, read the cursor and the desktop's
// bounds, start a program or open a file or link.
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_misc.h"
#include "mcp/tools/mcptools_toolspec.h"
#include "mcp/tools/mcptools_windowtools.h"
#include "platform/automationservice.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace tessary::mcptools {

namespace {

bool miscStartsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QJsonObject toolClipboardGet(const QJsonObject&)
{
    const QString empty = QStringLiteral("Clipboard is empty (or unsupported format).");
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* content = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!content)
        return mcpOkText(empty);

    QJsonObject facts;
    QStringList parts;
    const QString text = content->hasText() ? content->text() : QString();
    if (!text.isEmpty()) {
        facts.insert(QStringLiteral("text"), text.left(4000));
        parts << QStringLiteral("text");
    }
    if (content->hasImage()) {
        facts.insert(QStringLiteral("hasImage"), true);
        parts << QStringLiteral("image");
    }
    if (content->hasUrls()) {
        QJsonArray files;
        for (const QUrl& url : content->urls()) {
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
        if (!files.isEmpty()) {
            facts.insert(QStringLiteral("files"), files);
            parts << QStringLiteral("%1 file(s)").arg(files.size());
        }
    }
    if (parts.isEmpty())
        return mcpOkText(empty);
    // Pieced together: clipboard text holding "%1" must stay as it is.
    return mcpOkText(QStringLiteral("Clipboard has: ") + parts.join(QStringLiteral(", "))
                     + QLatin1Char('.')
                     + (text.isEmpty() ? QString() : QStringLiteral("\nText: ") + text.left(500))
                     + QStringLiteral("\nJSON: ")
                     + compactJson(facts));
}

QJsonObject toolClipboardSet(const QJsonObject& arguments)
{
    if (!arguments.contains(QStringLiteral("text")))
        return mcpError(QStringLiteral("Missing 'text'"));
    const QString text = jsonString(arguments, QStringLiteral("text"));
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
    return mcpOkText(QStringLiteral("Clipboard set to text (%1 chars). Paste it with "
                                    "press_key{key:\"v\",modifiers:[\"ctrl\"]}.")
                         .arg(text.size()));
}

QJsonObject toolPressKey(const QJsonObject& arguments)
{
    QString key = jsonString(arguments, QStringLiteral("key")).trimmed();
    if (key.isEmpty())
        return mcpError(QStringLiteral("Missing 'key'"));
    QStringList modifiers;
    const QJsonValue given = arguments.value(QStringLiteral("modifiers"));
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
    const int asked = argInt(arguments, QStringLiteral("repeat"), 1);
    const int presses = std::clamp(asked, 1, 20);
    splitKeyCombo(&key, &modifiers);

    if (!automation::pressKey(key, modifiers, presses)) {
        return mcpError(
            QStringLiteral("pressKey failed \u2014 unknown key name '") + key
            + QStringLiteral(
                "'? (valid: enter/tab/esc/space/backspace/delete/home/end/pageup/pagedown/up/down/"
                "left/right/f1..f12/a..z/0..9), or platform unsupported. Modifiers go in "
                "'modifiers', e.g. {key:\"a\", modifiers:[\"ctrl\"]} (\"ctrl+a\" in 'key' is also "
                "accepted)."));
    }
    const QString held =
        modifiers.isEmpty() ? QString() : modifiers.join(QLatin1Char('+')) + QLatin1Char('+');
    return mcpOkText(QStringLiteral("Pressed ") + held + key
                     + (asked > 1 ? QStringLiteral(" x%1").arg(presses) : QString()));
}

QJsonObject toolCursorPosition(const QJsonObject&)
{
    const QPoint cursor = automation::cursorPos();
    const QRect desk = automation::virtualScreenGeometry();
    const bool none = desk.width() <= 0 || desk.height() <= 0;
    return mcpOkText(QStringLiteral("Cursor at (%1, %2). Virtual desktop: (%3,%4 %5x%6)")
                         .arg(cursor.x())
                         .arg(cursor.y())
                         .arg(none ? 0 : desk.left())
                         .arg(none ? 0 : desk.top())
                         .arg(none ? 0 : desk.right() - desk.left() + 1)
                         .arg(none ? 0 : desk.bottom() - desk.top() + 1));
}

QJsonObject toolLaunchApp(const QJsonObject& arguments)
{
    const QString target = jsonString(arguments, QStringLiteral("target")).trimmed();
    if (target.isEmpty())
        return mcpError(QStringLiteral("Missing 'target'"));
    const QStringList args = jsonStringList(arguments, QStringLiteral("args"));
    const bool forceNew = argBool(arguments, QStringLiteral("force_new"), false);
    const bool isUrl = miscStartsWithNoCase(target, "http://") || miscStartsWithNoCase(target, "https://")
                       || miscStartsWithNoCase(target, "file://");
    const bool isDocument = QFileInfo::exists(target)
                            && !target.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
    if (!forceNew && !isUrl && !isDocument && args.isEmpty()) {
        // No mechanism here: it always fails, and the target is started.
        if (automation::activateExistingApp(target, nullptr)) {
            return mcpOkText(QStringLiteral("Focused existing window for '") + target
                             + QStringLiteral("' (already running \u2014 restored from "
                                              "tray/minimized, no new instance opened)."));
        }
    }
    QString error;
    if (!automation::launchApp(target, args, &error))
        return mcpError(error.isEmpty() ? QStringLiteral("launch failed") : error);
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
    if (!allowed.isEmpty())
        items.insert(QStringLiteral("enum"), allowed);
    return objType({{"type", QStringLiteral("array")}, {"items", items}, {"description", description}});
}

}  // namespace

void splitKeyCombo(QString* key, QStringList* modifiers)
{
    if (!key || !modifiers)
        return;
    const QString t = key->trimmed();
    if (t.size() < 3 || !t.contains(QLatin1Char('+')))
        return;
    const QStringList pieces = t.split(QLatin1Char('+'), Qt::KeepEmptyParts);
    const QString name = pieces.last().trimmed();
    if (name.isEmpty())
        return;
    QStringList held;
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
    dispatcher.registerTool(toolSpec(
        "clipboard_get", 0,
        QStringLiteral("Read the system clipboard: returns its text, whether it holds an image, and "
                       "any file paths. Use to see what an app just copied (Ctrl+C), or to grab "
                       "selected text (select then Ctrl+C then clipboard_get)."),
        schemaNoProps(), toolClipboardGet));

    dispatcher.registerTool(toolSpec(
        "clipboard_set", 1,
        QStringLiteral("Set the system clipboard to a text string. Pair with "
                       "press_key{key:'v',modifiers:['ctrl']} for RELIABLE long-text input (more "
                       "robust than type_text for large or special-character text)."),
        schemaOf(objType({{"text", miscStringProp(QStringLiteral("Text to place on the clipboard"))}}),
                 {QStringLiteral("text")}),
        toolClipboardSet));

    dispatcher.registerTool(toolSpec(
        "press_key", 2,
        QStringLiteral(
            "Press a key or key combination (what type_text can't do): e.g. Ctrl+R / F5 reload, "
            "Esc, Tab to move focus, Ctrl+A then Delete to clear, arrow keys, Alt+F4 to close. "
            "'key' is one key name: enter/tab/esc/space/backspace/delete/home/end/pageup/pagedown/"
            "up/down/left/right/f1..f12/a..z/0..9; 'modifiers' is any of ctrl, alt, shift, win, "
            "held while the key is pressed. The keys go to the currently focused window, so focus "
            "it first (activate_window or click). Gated like click: automation must be switched "
            "on by the user and armed. On this Linux build key injection is not available: every "
            "call answers an error and no key is pressed."),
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
        toolPressKey));

    dispatcher.registerTool(toolSpec(
        "cursor_position", 0,
        QStringLiteral("Get current mouse cursor position and virtual desktop bounds. Read-only, "
                       "does NOT require armed automation."),
        schemaNoProps(), toolCursorPosition));

    dispatcher.registerTool(toolSpec(
        "launch_app", 2,
        QStringLiteral(
            "Launch a LOCAL APPLICATION, or open a local file, by name or path \u2014 e.g. "
            "target='qq', 'notepad', 'chrome', a full exe path, or a file path. Web pages go to a "
            "browser first: when the user wants to open a website or URL (e.g. \"打开谷歌\"), "
            "prefer a browser tool of another MCP server, and pass an http(s) URL here only when "
            "no such tool is available to you right now or the user explicitly asks for the "
            "system / external browser. On this Linux build the target is always started: a "
            "program that is already running is NOT detected or brought to the front, so call "
            "launch_app once and do not expect an existing window to be focused (force_new "
            "changes nothing here). A name is looked up on the program search path (PATH), not "
            "in any registry; a program gets 'args' as separate arguments, never through a "
            "shell; an existing non-executable file opens in its default application, an "
            "http(s) link in the default browser. Prefer this tool over clicking taskbar or "
            "desktop icons by coordinates."),
        schemaOf(
            objType({{"target", miscStringProp(QStringLiteral(
                                    "Application name (e.g. qq/notepad/chrome, looked up on PATH), "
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
