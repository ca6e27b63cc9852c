// Modal dialogs in one call: filling and confirming a native open/save
// dialog, and pressing the confirming button of a message box.
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_windowtools.h"

namespace tessary::mcptools {

namespace {

// Drives modal dialogs through the desktop layer, where a test can answer in place of the
// platform. One tool finds a file dialog, writes a path into its name field, reads it back and
// only then presses the confirming button; the other presses a confirming button in a named or
// foreground window. Both then poll to see whether the press took effect, and their replies keep
// "pressed" apart from "seen to close". The steps share nothing but the window handle and
// deadlines on the desktop clock, so their order matters: find, write, verify, press, watch.
const QString kNativeDialogClass = QStringLiteral("#32770");

// Goes from the surest match to the loosest, each as a full pass over the list, so an Edit with id
// 1148 wins even when an Edit named "File name" comes before it. The result points into the
// caller's list and is valid only while that list lives unchanged; null means no match.
const uia::UiElement* fileNameField(const QList<uia::UiElement>& elements, bool anyEdit)
{
    for (const uia::UiElement& e : elements) {
        if (e.controlType == QLatin1String("Edit") && e.automationId == QLatin1String("1148"))
            return &e;
    }
    for (const uia::UiElement& e : elements) {
        if (e.controlType == QLatin1String("Edit")
            && (e.name.contains(QStringLiteral("文件名")) || e.name.contains(QLatin1String("File name"), Qt::CaseInsensitive)))
            return &e;
    }
    // The loose pass takes the first Edit or ComboBox of whatever name, which could be a search
    // box, so the caller asks for it only when time has run out.
    if (anyEdit) {
        for (const uia::UiElement& e : elements) {
            if (e.controlType == QLatin1String("Edit") || e.controlType == QLatin1String("ComboBox"))
                return &e;
        }
    }
    return nullptr;
}

}  // namespace

// Each stage gates the next: no path is written before a dialog is found, and no button is pressed
// before the field reads back as the path. An error reply can therefore come after the field was
// changed or the button pressed, and its text says how far the call got.
QJsonObject toolHandleFileDialog(const QJsonObject& args)
{
    const QString path = jsonString(args, QStringLiteral("path"));
    if (path.isEmpty())
        return mcpError(QStringLiteral("Missing 'path'"));
    const QJsonValue av = args.value(QStringLiteral("action"));
    // Lower-casing makes "Save" and "save" equal. Whatever is not "save", a missing or non-string
    // value included, gets the button names for opening.
    const QString action = (av.isString() ? av.toString() : QStringLiteral("open")).toLower();
    // 20000 becomes 15000 and -5 becomes 0. Zero still gives one full look for the dialog, because
    // the time check comes after the lookup.
    const int timeout = qBound(0, argInt(args, QStringLiteral("timeout_ms"), 3000), 15000);
    const qint64 callStart = desktop::nowMs();
    // Search, field and the 2 s confirm watch together stay inside the
    // sidecar's reply wait.
    const qint64 callEnd = callStart + callBudgetMs(args);

    // 1. The dialog: the foreground one, or a file dialog behind others.
    winquery::WindowInfo dialog;
    QString note;
    for (;;) {
        const winquery::WindowInfo fg = desktop::foreground();
        // A dialog in front is accepted on its class alone; one further back must also have a
        // title like a file dialog's, since it is about to be raised over the user's other
        // windows.
        if (fg.hwnd != 0 && fg.className == kNativeDialogClass) {
            dialog = fg;
            break;
        }
        bool found = false;
        for (const winquery::WindowInfo& w : desktop::listWindows(nullptr)) {
            if (w.className == kNativeDialogClass && looksLikeFileDialogTitle(w.title)) {
                desktop::control(QStringLiteral("activate"), w.hwnd);
                dialog = w;
                note = QStringLiteral(" (the dialog was behind other windows — brought \"%1\" forward first)").arg(w.title);
                found = true;
                break;
            }
        }
        if (found)
            break;
        // Whatever else is in front is no file dialog: typing a path into
        // it could do anything there.
        if (desktop::nowMs() - callStart >= timeout)
            return mcpError(QStringLiteral("No file dialog found within %1 ms: no native dialog window (class "
                                           "#32770) is in front, and none titled like a file dialog "
                                           "(打开/另存为/Open/Save As …) is open. Nothing was typed. Make sure the "
                                           "action that opens the picker actually ran, then call again (timeout_ms "
                                           "waits longer).")
                                .arg(timeout));
        // The sleep is cut off at the deadline, so with a timeout of 200 ms the second look comes
        // at about 200 ms, not 300.
        desktop::sleepUntil(150, callStart + timeout);
    }

    // 2. The file-name field, written and read back.
    const qint64 fieldStart = desktop::nowMs();
    // The field stage gets the timeout but at least 2 s, and ends 2.5 s before the call's end to
    // leave room for the 2 s confirm watch. With a timeout of 0 it may run 2000 ms; if callEnd is
    // only 3500 ms away, it gets 1000. When that time is already gone, fieldEnd equals fieldStart
    // and the loop makes a single pass, with the loose match allowed.
    const qint64 fieldEnd = qMax(fieldStart, qMin<qint64>(fieldStart + qMax(2000, timeout), callEnd - 2500));
    // Set only after a write that did not read back, which separates "no field found" from "the
    // path did not stick" in the errors below.
    bool tried = false;
    bool ok = false;
    QString readBack;
    for (;;) {
        // Sampled before the elements are listed, so the loose match is only ever used on a list
        // fetched after the deadline. A dialog still building its controls gets its real name
        // field looked for until then.
        const bool late = desktop::nowMs() >= fieldEnd;
        QString ignored;
        const QList<uia::UiElement> elements = desktop::listElements(dialog.hwnd, 300, &ignored);
        const uia::UiElement* field = fileNameField(elements, false);
        if (!field || field->id.isEmpty()) {
            if (!late) {
                desktop::sleepUntil(150, fieldEnd);
                continue;
            }
            field = fileNameField(elements, true);
            if (!field)
                break;
        }
        const QString id = field->id;
        desktop::focusElement(id, &ignored);
        if (!desktop::setElementValue(id, path, &ignored)) {
            // Typing goes to whatever has the focus, hence the focus call above; selecting all
            // first makes the typed path replace the old text instead of being added to it.
            desktop::pressCtrlA();
            if (!desktop::typeText(path))
                return mcpError(QStringLiteral("Focused filename field but couldn't set the path."));
        }
        // The limit lies 200 ms past fieldEnd so that a write made just before the deadline still
        // gets its full time to settle before it is read.
        desktop::sleepUntil(200, fieldEnd + 200);
        readBack = desktop::elementValue(id).trimmed();
        // Only outer blanks are forgiven. A field that shows the path in another form, say with
        // other slashes, counts as not set and is written again until fieldEnd.
        if (readBack == path.trimmed()) {
            ok = true;
            break;
        }
        tried = true;
        if (desktop::nowMs() >= fieldEnd)
            break;
        desktop::sleepUntil(150, fieldEnd);
    }
    if (!tried && !ok)
        return mcpError(QStringLiteral("Could not find the filename field in the dialog (is it a native Open/Save dialog?)."));
    if (!ok)
        return mcpError(QStringLiteral("Wrote '%1' into the filename field of \"%2\" but reading it back gives \"%3\" — "
                                       "the path did not stick, so the dialog was NOT confirmed. Look with "
                                       "screenshot_window{hwnd:%4}; you can type the path yourself with "
                                       "type_into_element and press Enter.")
                            .arg(path, dialog.title, readBack, QString::number(dialog.hwnd)));

    // 3. Confirm, and watch the dialog close.
    const QStringList names = action == QLatin1String("save")
                                  ? QStringList{QStringLiteral("保存"), QStringLiteral("Save"), QStringLiteral("确定"), QStringLiteral("OK")}
                                  : QStringList{QStringLiteral("打开"), QStringLiteral("Open"), QStringLiteral("确定"), QStringLiteral("OK")};
    // The answer is the name of the button that was pressed, quoted in the replies; empty means
    // none was, and the path then stays in the open dialog.
    const QString pressed = invokeButtonByNames(dialog.hwnd, names);
    if (pressed.isEmpty())
        return mcpError(QStringLiteral("Set filename to '%1' but couldn't find the %2 button — click it manually via "
                                       "list_ui_elements.")
                            .arg(path, action));
    const qint64 watchStart = desktop::nowMs();
    for (;;) {
        // Looking before checking the time gives the dialog one last look at the limit: at 1950 ms
        // the sleep is cut to 50, the window is looked up again at 2000, and only then does the
        // call give up.
        if (desktop::windowGone(desktop::windowInfo(dialog.hwnd)))
            return mcpOkText(QStringLiteral("File dialog: set path to '%1', clicked \"%2\" — the dialog closed.%3")
                                 .arg(path, pressed, note));
        if (desktop::nowMs() - watchStart > 1999)
            return mcpError(QStringLiteral("Set filename to '%1' and clicked \"%2\", but the dialog \"%3\" is still open "
                                           "after 2 s — the path may not exist (the dialog then shows its own message "
                                           "box), or the click did not confirm. Look with screenshot_window{hwnd:%4} "
                                           "before retrying.%5")
                                .arg(path, pressed, dialog.title, QString::number(dialog.hwnd), note));
        desktop::sleepUntil(100, watchStart + 2000);
    }
}

// Works on whichever window is named or in front, without checking that it is a dialog; the button
// names alone decide what can be pressed.
QJsonObject toolDismissDialog(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString error;
    if (!desktop::targetOrForeground(args, &w, &error,
                                     QStringLiteral("No foreground window (the dialog should be focused).")))
        return mcpError(error);
    const QString button = jsonString(args, QStringLiteral("button_text")).trimmed();
    // A given button_text replaces the whole default list, so no other button is pressed when it
    // is not found.
    const QStringList names =
        !button.isEmpty()
            ? QStringList{button}
            : QStringList{QStringLiteral("确定"), QStringLiteral("OK"), QStringLiteral("好的"), QStringLiteral("好"),
                          QStringLiteral("是"), QStringLiteral("Yes"), QStringLiteral("明白"), QStringLiteral("我知道了"),
                          QStringLiteral("知道了"), QStringLiteral("Got it"), QStringLiteral("I understand"),
                          QStringLiteral("完成"), QStringLiteral("Done"), QStringLiteral("关闭"), QStringLiteral("Close")};
    // Must be counted before the press, as it is the baseline for the check below. If two buttons
    // match and one remains afterwards, 1 < 2 counts as dismissed even though the window is still
    // there, which covers a dialog drawn inside a window that stays open.
    const int before = countButtonsByNames(w.hwnd, names);
    const QString pressed = invokeButtonByNames(w.hwnd, names);
    if (pressed.isEmpty())
        return mcpError(QStringLiteral("No matching button in \"%1\" (tried: %2). Use list_ui_elements + "
                                       "click_element_by_id instead.")
                            .arg(w.title, names.join(QStringLiteral(", "))));
    const qint64 start = desktop::nowMs();
    for (;;) {
        // Running out of time is not reported as an error, because the button was pressed; the
        // text tells the client that the result is unverified.
        if (desktop::nowMs() - start > 1499)
            return mcpOkText(QStringLiteral("Clicked \"%1\" in \"%2\", but could NOT confirm the dialog went away: the "
                                            "window is still open and the matching button(s) are still there after "
                                            "1.5 s. Treat this as unverified — check with screenshot_window{hwnd:%3} "
                                            "before moving on.")
                                 .arg(pressed, w.title, QString::number(w.hwnd)));
        if (desktop::windowGone(desktop::windowInfo(w.hwnd)) || countButtonsByNames(w.hwnd, names) < before)
            return mcpOkText(QStringLiteral("Dismissed dialog \"%1\" by clicking \"%2\" — confirmed it went away.")
                                 .arg(w.title, pressed));
        desktop::sleepUntil(150, start + 1500);
    }
}

}  // namespace tessary::mcptools
