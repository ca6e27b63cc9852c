// The element actions: clicks by element id, visible text and mark number,
// typing into the focused control or into an element, and scrolling an
// element into view. They act through the element layer first; the real
// pointer click is only sent when the caller asks for it with raw:true.
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_fingerprint.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_windowtools.h"

namespace tessary::mcptools {

namespace {

// Ties the return of the pointer to scope exit, so the early returns after the borrow in
// rawPixelClickElement also give the cursor back. The destructor runs even if the borrow reported
// no move.
class BorrowGuard {
public:
    ~BorrowGuard() { desktop::returnCursor(borrow); }
    automation::CursorBorrow borrow;
};

// An element whose window is unknown (handle 0) falls back to the foreground window, so callers
// still have a handle for converting coordinates or for taking the before-click snapshot.
quint64 elementWindowOrForeground(const QString& id)
{
    const quint64 h = desktop::elementWindow(id);
    return h != 0 ? h : desktop::foreground().hwnd;
}

// The fallback is used when the element layer failed without saying why, so the caller does not
// get an empty error. It must be Latin-1 text.
QJsonObject actionError(const QString& error, const char* fallback)
{
    return mcpError(error.isEmpty() ? QString::fromLatin1(fallback) : error);
}

}  // namespace

// Clicks the centre of the element's rectangle with the real pointer: live rectangle, logical
// pixels, clamped centre, two refusals, then borrow and click. The refusals come before the
// borrow, so a refused click leaves the cursor where it was.
QJsonObject rawPixelClickElement(const QString& id, const QString& label)
{
    const QJsonObject noRect =
        mcpError(QStringLiteral("%1 has no bounding rectangle — nothing to pixel-click.").arg(label));
    uia::UiElementState state;
    QString error;
    // Edges are inclusive, so a one-pixel-wide element has right == left and passes, while an
    // empty rectangle has right == left - 1 and is turned down.
    if (!desktop::elementState(id, &state, &error) || state.rect.right() < state.rect.left()
        || state.rect.bottom() < state.rect.top())
        return noRect;
    const QRect r = desktop::toLogicalRect(elementWindowOrForeground(id), state.rect);
    if (r.right() < r.left() || r.bottom() < r.top())
        return noRect;
    // Clamping comes before the two checks so that they judge the very point that will be clicked.
    // The shell check takes physical pixels, the own-window check logical ones.
    const QPoint p = desktop::clampToVirtualDesktop(centreOf(r));
    if (desktop::pointOverDesktopShell(desktop::toPhysical(p)))
        return desktopShellRefusal(p);
    const QString own = desktop::ownWindowAt(p);
    if (!own.isEmpty())
        return ownWindowRefusal(p, own);
    // Declared before the borrow so that the cursor goes back on the failure returns below as
    // well.
    BorrowGuard guard;
    guard.borrow = desktop::borrowCursor(p.x(), p.y());
    if (!guard.borrow.moved)
        return mcpError(QStringLiteral("moveCursorTo failed before the raw click"));
    if (!desktop::clickAtCursor(QStringLiteral("left"), false))
        return mcpError(QStringLiteral("clickAtCursor failed (platform unsupported?)"));
    return mcpOkText(QStringLiteral("Raw pixel click sent at (%1, %2). It hit whatever is TOP-MOST there — not "
                                    "necessarily %3 (that is exactly what raw:true is for). Read the result "
                                    "back (wait_for_ui_idle + screenshot, or get_element_state) before "
                                    "assuming it worked.")
                         .arg(p.x())
                         .arg(p.y())
                         .arg(label));
}

QJsonObject toolClickElementById(const QJsonObject& args)
{
    const QString id = jsonString(args, QStringLiteral("id"));
    if (id.isEmpty())
        return mcpError(QStringLiteral("Missing 'id'"));
    // Read before the click, because a click can close the dialog the element sits in and leave
    // nothing to describe.
    const QString name = desktop::elementBrief(id);
    const QString label = QStringLiteral("element %1").arg(id);
    // The raw branch returns before a verifier is set up, so 'verify' has no effect together with
    // raw:true.
    if (argBool(args, QStringLiteral("raw"), false))
        return withActedElement(rawPixelClickElement(id, label), name);
    // The snapshot has to be taken before invokeElement, or there is no "before" to compare with.
    // With verify:false the verifier stays default-constructed and is still handed to
    // finishClickVerify.
    ClickVerifier verifier;
    if (argBool(args, QStringLiteral("verify"), true))
        verifier = beginClickVerify(elementWindowOrForeground(id));
    QString via;
    QString error;
    if (!desktop::invokeElement(id, &via, &error))
        return actionError(error, "invoke failed");
    const QString suffix = finishClickVerify(verifier, label);
    return withActedElement(
        mcpOkText(QStringLiteral("OK — element %1 actioned via %2").arg(id, via) + suffix), name);
}

QJsonObject toolClickMark(const QJsonObject& args)
{
    if (!args.contains(QStringLiteral("index")))
        return mcpError(QStringLiteral("Missing 'index'"));
    // The fallback -1 is itself out of range, so the check below refuses it along with negative
    // input.
    const int index = jsonInt(args, QStringLiteral("index"), -1);
    if (index < 0)
        return mcpError(QStringLiteral("Invalid index"));
    // Marks share their numbering with element ids: index 12 addresses "el_12".
    const QString id = QStringLiteral("el_%1").arg(index);
    const QString name = desktop::elementBrief(id);
    if (argBool(args, QStringLiteral("raw"), false))
        return withActedElement(rawPixelClickElement(id, QStringLiteral("mark %1").arg(index)), name);
    QString via;
    QString error;
    if (!desktop::invokeElement(id, &via, &error))
        return actionError(error, "invoke failed");
    return withActedElement(mcpOkText(QStringLiteral("OK — mark %1 actioned via %2").arg(index).arg(via)),
                            name);
}

QJsonObject toolClickText(const QJsonObject& args)
{
    const QString text = jsonString(args, QStringLiteral("text"));
    if (text.isEmpty())
        return mcpError(QStringLiteral("Missing 'text'"));
    // Anything but the exact string "contains", including a missing value or "Contains", means an
    // exact match.
    const bool contains = args.value(QStringLiteral("match")).toString() == QLatin1String("contains");
    const quint64 hwnd = argHandle(args.value(QStringLiteral("hwnd")));
    // The search gets the handle as given, possibly 0, while verification and the candidates'
    // coordinates need a real window, hence the second variable.
    const quint64 window = hwnd != 0 ? hwnd : desktop::foreground().hwnd;
    ClickVerifier verifier;
    if (argBool(args, QStringLiteral("verify"), true))
        verifier = beginClickVerify(window);
    uia::UiElement hit;
    QList<uia::UiElement> candidates;
    QString error;
    if (desktop::clickByText(text, !contains, hwnd, &hit, &candidates, &error)) {
        const QString suffix = finishClickVerify(verifier, QStringLiteral("\"%1\"").arg(text));
        return mcpOkText(
            QStringLiteral("OK — clicked %1 \"%2\" (id=%3)").arg(hit.controlType, hit.name, hit.id) + suffix);
    }
    // Several matches: nothing is chosen for the caller, who gets the candidates with their ids to
    // pick from.
    if (!candidates.isEmpty()) {
        QJsonObject r = mcpError(error);
        r.insert(QStringLiteral("candidates"), uiElementsToJson(candidates, window));
        return r;
    }
    // A filled hit with a failed click means the text was found but could not be actioned. Its id
    // goes into the message so that the caller can retry by id with raw:true.
    if (!hit.id.isEmpty())
        error += QStringLiteral(" [matched element id: %1 — to send the pixel click instead call "
                                "click_element_by_id{id:\"%1\", raw:true}]")
                     .arg(hit.id);
    return actionError(error, "clickByText failed");
}

QJsonObject toolTypeText(const QJsonObject& args)
{
    const QString text = jsonString(args, QStringLiteral("text"));
    if (text.isEmpty())
        return mcpError(QStringLiteral("text is required and must be non-empty"));
    const bool submit = argBool(args, QStringLiteral("submit"), false);
    if (!desktop::typeText(text))
        return mcpError(QStringLiteral("typeText failed (platform unsupported, or text rejected)"));
    // size() counts UTF-16 units, so one emoji outside the basic plane is reported as 2
    // characters.
    const QString message = QStringLiteral("Typed %1 character(s) into the focused control").arg(text.size());
    if (!submit)
        return mcpOkText(message);
    // The text is already in the control at this point; the message says so, because repeating the
    // whole call would enter it twice.
    if (!desktop::pressEnter())
        return mcpError(QStringLiteral("typed OK but pressEnter failed"));
    return mcpOkText(message + QStringLiteral(", then pressed Enter"));
}

// Empty text is not refused here, unlike in toolTypeText: with clear=true it empties the field.
QJsonObject toolTypeIntoElement(const QJsonObject& args)
{
    const QString text = jsonString(args, QStringLiteral("text"));
    const bool clear = argBool(args, QStringLiteral("clear"), true);
    const bool submit = argBool(args, QStringLiteral("submit"), false);
    QString id;
    QString label;
    QString error;
    if (!resolveTypeTarget(args, &id, &label, &error))
        return mcpError(error);
    // Focus comes first because the keystroke fallback and the Enter key go to whatever has
    // keyboard focus, not to an id.
    if (!desktop::focusElement(id, &error))
        return mcpError(QStringLiteral("focus failed: %1").arg(error));
    QString way;
    QString note;
    // With clear=false the short circuit skips setElementValue, which would replace the whole
    // value, and the text is typed as keystrokes. If setting the value fails, the note is kept for
    // the error below.
    if (clear && desktop::setElementValue(id, text, &note)) {
        way = QStringLiteral("ValueSetValue");
    } else {
        if (!desktop::typeText(text))
            return mcpError(
                QStringLiteral("type failed (focus ok but SendInput refused). ValuePattern note: %1").arg(note));
        way = clear ? QStringLiteral("SendInput (append — no ValuePattern, clear not applied)")
                    : QStringLiteral("SendInput");
    }
    const bool entered = submit && desktop::pressEnter();
    // Read after Enter, so it shows what the field holds once the submit was sent. An empty value
    // is left out of the reply and a long one is cut to 200 characters.
    const QString back = desktop::elementValue(id);
    return mcpOkText(QStringLiteral("Typed into %1 via %2%3.%4")
                         .arg(label, way, entered ? QStringLiteral(" + Enter") : QString(),
                              back.isEmpty() ? QString()
                                             : QStringLiteral(" Read-back value: \"%1\".").arg(back.left(200))));
}

// Shares its lookup with the typing tools, so a 'name' prefers a matching Edit or ComboBox over
// other controls here too.
QJsonObject toolScrollElementIntoView(const QJsonObject& args)
{
    QString id;
    QString label;
    QString error;
    if (!resolveTypeTarget(args, &id, &label, &error))
        return mcpError(error);
    if (!desktop::scrollElementIntoView(id, &error))
        return mcpError(error);
    return mcpOkText(QStringLiteral("Scrolled %1 into view.").arg(label));
}

}  // namespace tessary::mcptools
