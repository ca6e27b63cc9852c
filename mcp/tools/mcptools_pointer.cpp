// The pointer tools: move, click, scroll and drag at desktop coordinates,
// the desktop-shell refusal, the refusal of this program's own windows, and
// the invoke-first attempt at a point. A tool that moves the cursor for one
// click or wheel gives it back as its last act.
#include "core/logging.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_fingerprint.h"
#include "mcp/tools/mcptools_windowtools.h"

namespace tessary::mcptools {

namespace pointertools {

// Gives a borrowed cursor back when the call returns, on every path.
class BorrowGuard {
public:
    // Runs on early returns too, where borrow may still be in its default state, so returnCursor
    // has to accept a borrow that was never made.
    ~BorrowGuard() { desktop::returnCursor(borrow); }
    automation::CursorBorrow borrow;
};

// A missing or non-string button means left, and "Right" becomes "right". Other strings pass
// through unchecked: toolClick tests the name itself, while toolDrag hands it to desktop::drag.
QString readButton(const QJsonObject& args)
{
    const QJsonValue v = args.value(QStringLiteral("button"));
    return (v.isString() ? v.toString() : QStringLiteral("left")).toLower();
}

}  // namespace pointertools

// An armed client must not operate this program's own controls: it could
// switch its own gates on or arm itself again.
QJsonObject ownWindowRefusal(const QPoint& p, const QString& window)
{
    // The window title is filled in last, so a "%1" inside it is not taken for a place to fill.
    return mcpRefused(QStringLiteral("Refused: point (%1, %2) is on tessary's own window \"%3\" — "
                                     "automation may not operate this program's controls (gates, arming, "
                                     "chat, pins). Ask the user to do it.")
                          .arg(p.x())
                          .arg(p.y())
                          .arg(window));
}

// Used only by toolClick, both for the requested point and for the cursor's actual place;
// allow_desktop:true skips both checks.
QJsonObject desktopShellRefusal(const QPoint& point)
{
    return mcpRefused(
        QStringLiteral("Refused: point (%1, %2) is on the desktop/taskbar, not an app window — clicking here "
                       "would switch focus to the desktop and derail the next steps. Use click_text / "
                       "click_element_by_id to act on a control instead (they use UIA Invoke, don't move the "
                       "mouse, and never fall through to the desktop). If you really mean to click the "
                       "desktop, pass allow_desktop:true.")
            .arg(point.x())
            .arg(point.y()));
}

// Returns the outcome of invokeAtPoint: 0 when the control was invoked, 2 when it was refused,
// anything else when the caller should fall back to the pointer. Description and name are written
// only for 0 and reason only for 2; each of the three may be null.
int tryUiaInvokeAtLogical(const QPoint& point, QString* description, QString* reason, QString* name)
{
    // Callers work in logical desktop coordinates, but the element lookup wants physical ones.
    const QPoint physical = desktop::toPhysical(point);
    uia::UiElement element;
    QString pattern;
    QString why;
    const int outcome = desktop::invokeAtPoint(physical, &element, &pattern, &why);
    if (outcome == 0) {
        // A control without a name is shown by its type, so the description never has empty
        // quotes. The name output below stays empty in that case.
        const QString shown = element.name.isEmpty() ? element.controlType : element.name;
        if (description)
            *description = QStringLiteral("%1 \"%2\" via UIA %3").arg(element.controlType, shown, pattern);
        if (name)
            *name = element.name;
    } else if (outcome == 2) {
        if (reason)
            *reason = why;
    }
    return outcome;
}

// Unlike click and scroll this does not borrow the cursor: leaving it at the new place is the
// purpose of the call.
QJsonObject toolMouseMove(const QJsonObject& args)
{
    int x = argInt(args, QStringLiteral("x"), 0);
    int y = argInt(args, QStringLiteral("y"), 0);
    QString error;
    if (!resolveOrigin(args, x, y, &error, defaultOriginFor(QStringLiteral("mouse_move"))))
        return mcpError(error);
    // Taken after resolveOrigin, so the comparison and the "clamped from" note speak of desktop
    // coordinates and not of the numbers the client sent.
    const QPoint requested(x, y);
    const QPoint p = desktop::clampToVirtualDesktop(requested);
    if (p != requested)
        qCInfo(txService) << "mouse_move clamped from" << requested << "to" << p;
    if (!desktop::moveCursorTo(p.x(), p.y()))
        return mcpError(QStringLiteral("moveCursorTo failed"));
    return mcpOkText(QStringLiteral("Cursor moved to (%1, %2)%3")
                         .arg(p.x())
                         .arg(p.y())
                         .arg(p != requested ? QStringLiteral(" [clamped from (%1, %2)]").arg(x).arg(y)
                                             : QString()));
}

// With both x and y it checks the point, tries a UIA invoke for a plain left click, and otherwise
// borrows the cursor for a pixel click. Without them it clicks where the cursor already is, with
// no invoke and no verification. Both pointer routes meet at the final shell check and the click.
QJsonObject toolClick(const QJsonObject& args)
{
    using namespace pointertools;
    const QString button = readButton(args);
    const bool dbl = argBool(args, QStringLiteral("double"), false);
    if (button != QLatin1String("left") && button != QLatin1String("right")
        && button != QLatin1String("middle"))
        return mcpError(QStringLiteral("Invalid button: ") + button + QStringLiteral(" (must be left/right/middle)"));
    const bool raw = argBool(args, QStringLiteral("raw"), false);
    const bool allowDesktop = argBool(args, QStringLiteral("allow_desktop"), false);
    // Locals are destroyed in reverse order and after the reply has been built, so the cursor
    // stays on the target through the click and finishClickVerify.
    BorrowGuard guard;  // declared before the work: returned last
    ClickVerifier verifier;
    QString label;
    QString note;
    QPoint at;
    // Both coordinates are needed; if one is missing, the other is ignored and the click goes to
    // the present cursor position.
    if (args.contains(QStringLiteral("x")) && args.contains(QStringLiteral("y"))) {
        int x = argInt(args, QStringLiteral("x"), 0);
        int y = argInt(args, QStringLiteral("y"), 0);
        QString error;
        if (!resolveOrigin(args, x, y, &error, defaultOriginFor(QStringLiteral("click"))))
            return mcpError(error);
        const QPoint p = desktop::clampToVirtualDesktop(QPoint(x, y));
        // The refusals come before the invoke and before the cursor moves, so a refused point has
        // no side effect.
        if (!allowDesktop && desktop::pointOverDesktopShell(desktop::toPhysical(p)))
            return desktopShellRefusal(p);
        const QString own = desktop::ownWindowAt(p);
        if (!own.isEmpty())
            return ownWindowRefusal(p, own);
        // Started before either kind of click, and only when the point lies in the foreground
        // window. Otherwise the verifier stays in its default state and is still passed to
        // finishClickVerify.
        if (argBool(args, QStringLiteral("verify"), true)) {
            const winquery::WindowInfo fg = desktop::foreground();
            if (fg.hwnd != 0 && fg.rect.contains(p))
                verifier = beginClickVerify(fg.hwnd);
        }
        label = QStringLiteral("point (%1,%2)").arg(p.x()).arg(p.y());
        // Right, middle and double clicks have no invoke counterpart here and go straight to the
        // pointer.
        if (button == QLatin1String("left") && !dbl) {
            if (raw) {
                uia::UiElement element;
                QString reason;
                // Only probes the element and does not act on it; the raw click still goes ahead.
                // When the point turns out to be on a control that can be clicked by element, the
                // advice is added to the final reply.
                if (desktop::probeAtPoint(desktop::toPhysical(p), &element, &reason) == 0) {
                    const QString name = element.name.simplified();
                    // simplified() folds line breaks and runs of spaces, and the 40-character
                    // limit keeps the suggested click_text call short enough to copy.
                    if (!name.isEmpty() && name.size() <= 40)
                        note = QStringLiteral(
                                   "\n\nNOTE — raw:true was not needed here: the point is on %1 \"%2\", which "
                                   "can be clicked by element — click_text{text:\"%2\"}, or the same click "
                                   "without raw (it upgrades to a UIA invoke). Element clicks do not depend on "
                                   "your coordinates being exact. Keep raw:true for canvas / drag handles / "
                                   "when the invoke misfires.")
                                   .arg(element.controlType, name);
                }
            } else {
                QString description;
                QString reason;
                QString name;
                const int outcome = tryUiaInvokeAtLogical(p, &description, &reason, &name);
                // The invoke has already done the click, so the call has to return here; going on
                // would press the control a second time.
                if (outcome == 0) {
                    const QString suffix = finishClickVerify(verifier, label);
                    return withActedElement(
                        mcpOkText(QStringLiteral("Invoked %1 at (%2, %3) — cursor not moved (target window "
                                                 "was focused).")
                                      .arg(description)
                                      .arg(p.x())
                                      .arg(p.y())
                                      + suffix),
                        name);
                }
                // Any other outcome means that nothing was invoked, and the pointer click below
                // takes over.
                if (outcome == 2)
                    return mcpError(QStringLiteral("Refused: %1 at (%2, %3). Clicking a disabled control does "
                                                   "nothing — wait for it to become enabled (wait_for_element) "
                                                   "or act elsewhere. Pass raw:true if you really want the "
                                                   "pixel click anyway.")
                                        .arg(reason)
                                        .arg(p.x())
                                        .arg(p.y()));
            }
        }
        guard.borrow = desktop::borrowCursor(p.x(), p.y());
        if (!guard.borrow.moved)
            return mcpError(QStringLiteral("moveCursorTo failed before click"));
        at = p;
    } else {
        // The requested-point checks did not run on this branch, so the own-window test is made
        // here for the cursor's position.
        at = desktop::cursorPos();
        const QString own = desktop::ownWindowAt(at);
        if (!own.isEmpty())
            return ownWindowRefusal(at, own);
    }
    // For a click without coordinates this is the only shell check. After a move it tests what is
    // under the cursor now, which may differ from what was there before; on refusal the guard
    // returns the cursor.
    if (!allowDesktop && desktop::cursorOverDesktopShell())
        return desktopShellRefusal(at);
    if (!desktop::clickAtCursor(button, dbl))
        return mcpError(QStringLiteral("clickAtCursor failed (platform unsupported?)"));
    const QString suffix = finishClickVerify(verifier, label);
    return mcpOkText(QStringLiteral("%1%2-click at (%3, %4) — delivered; read back to confirm.")
                         .arg(dbl ? QStringLiteral("Double ") : QString(), button)
                         .arg(at.x())
                         .arg(at.y())
                     + suffix + note);
}

// Prefers scrolling the element at the point, which leaves the cursor alone, and uses the mouse
// wheel when that does not work or no point is to be used.
QJsonObject toolScroll(const QJsonObject& args)
{
    using namespace pointertools;
    const int dy = argInt(args, QStringLiteral("dy"), 0);
    // A missing or unreadable dy also arrives as 0 and is refused, so a call without a direction
    // never reports a successful scroll.
    if (dy == 0)
        return mcpError(QStringLiteral("dy must be non-zero (positive=up, negative=down)"));
    const bool raw = argBool(args, QStringLiteral("raw"), false);
    // raw:true, or a missing coordinate, leads to the wheel at the present cursor position; x and
    // y are then not used, even if given.
    if (args.contains(QStringLiteral("x")) && args.contains(QStringLiteral("y")) && !raw) {
        int x = argInt(args, QStringLiteral("x"), 0);
        int y = argInt(args, QStringLiteral("y"), 0);
        QString error;
        if (!resolveOrigin(args, x, y, &error, defaultOriginFor(QStringLiteral("scroll"))))
            return mcpError(error);
        const QPoint p = desktop::clampToVirtualDesktop(QPoint(x, y));
        const QString own = desktop::ownWindowAt(p);
        if (!own.isEmpty())
            return ownWindowRefusal(p, own);
        QString description;
        QString reason;
        if (desktop::scrollAtPoint(desktop::toPhysical(p), dy, &description, &reason))
            return mcpOkText(QStringLiteral("Scrolled %1 by dy=%2 at (%3, %4) — cursor not moved.")
                                 .arg(description)
                                 .arg(dy)
                                 .arg(p.x())
                                 .arg(p.y()));
        // Wheel events go to whatever is under the cursor, so it has to be moved there first. The
        // guard lives inside this branch and gives it back on the error returns as well.
        BorrowGuard guard;
        guard.borrow = desktop::borrowCursor(p.x(), p.y());
        if (!guard.borrow.moved)
            return mcpError(QStringLiteral("moveCursorTo failed before scroll"));
        if (!desktop::scrollWheel(dy))
            return mcpError(QStringLiteral("scrollWheel failed (platform unsupported?)"));
        // Carries the reason why element scrolling was not possible, so the client can tell this
        // from the path that leaves the cursor in place.
        return mcpOkText(QStringLiteral("Scrolled by dy=%1 at (%2, %3) [wheel fallback: %4]")
                             .arg(dy)
                             .arg(p.x())
                             .arg(p.y())
                             .arg(reason));
    }
    const QPoint at = desktop::cursorPos();
    const QString own = desktop::ownWindowAt(at);
    if (!own.isEmpty())
        return ownWindowRefusal(at, own);
    if (!desktop::scrollWheel(dy))
        return mcpError(QStringLiteral("scrollWheel failed (platform unsupported?)"));
    return mcpOkText(QStringLiteral("Scrolled by dy=%1 at cursor position").arg(dy));
}

// Resolves both end points before anything moves, so a bad start or end fails without a half-done
// drag.
QJsonObject toolDrag(const QJsonObject& args)
{
    if (!args.contains(QStringLiteral("to_x")) || !args.contains(QStringLiteral("to_y")))
        return mcpError(QStringLiteral("drag needs to_x, to_y (and x, y for the start point)"));
    // Shared by both points, so that start and end are read in the same coordinate system.
    const QString origin = defaultOriginFor(QStringLiteral("drag"));
    QPoint start;
    QString error;
    if (!resolveLogicalPoint(args, &start, &error, origin))
        return mcpError(error);
    // The resolver reads "x" and "y", so the end point is put under those names in a copy. The
    // other arguments stay, which means an origin given by the client applies to the end point
    // too.
    QJsonObject endArgs = args;
    endArgs.insert(QStringLiteral("x"), argInt(args, QStringLiteral("to_x"), 0));
    endArgs.insert(QStringLiteral("y"), argInt(args, QStringLiteral("to_y"), 0));
    QPoint end;
    if (!resolveLogicalPoint(endArgs, &end, &error, origin))
        return mcpError(error);
    // Clamped only after the origin is resolved, because numbers relative to another origin cannot
    // be compared with the desktop's bounds.
    start = desktop::clampToVirtualDesktop(start);
    end = desktop::clampToVirtualDesktop(end);
    const QString button = pointertools::readButton(args);
    // Time and step count are limited so that one call cannot hold things up for long: 60000 ms
    // becomes 10000, and 0 steps becomes 1.
    const int duration = qBound(0, argInt(args, QStringLiteral("duration_ms"), 300), 10000);
    const int steps = qBound(1, argInt(args, QStringLiteral("steps"), 20), 200);
    if (!desktop::drag(start.x(), start.y(), end.x(), end.y(), button, duration, steps))
        return mcpError(QStringLiteral("drag failed (invalid button / platform unsupported)"));
    return mcpOkText(QStringLiteral("Dragged %1 from (%2,%3) to (%4,%5).")
                         .arg(button)
                         .arg(start.x())
                         .arg(start.y())
                         .arg(end.x())
                         .arg(end.y()));
}

}  // namespace tessary::mcptools
