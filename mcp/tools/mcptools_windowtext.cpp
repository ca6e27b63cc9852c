// A window's text and selection through the element layer, the coordinate
// diagnosis of a window, and the wait for an element.
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_windowtools.h"

#include <QGuiApplication>
#include <QScreen>

namespace tessary::mcptools {

// Gets the text through the element layer and answers with it whenever any came back, even if an
// error was set as well. A handle left at 0 after namedWindowHandle succeeds is reported as the
// foreground window.
QJsonObject toolReadWindowText(const QJsonObject& args)
{
    quint64 hwnd = 0;
    QString error;
    if (!desktop::namedWindowHandle(args, &hwnd, &error))
        return mcpError(error);
    // Out-of-range values are clamped, not refused: 5 becomes 10, 5000 becomes 1000, and a missing
    // max gives 300.
    const int max = qBound(10, argInt(args, QStringLiteral("max"), 300), 1000);
    const QString text = desktop::readWindowText(hwnd, max, &error);
    if (!text.isEmpty()) {
        const QString label = hwnd != 0 ? QStringLiteral("window hwnd=%1").arg(hwnd)
                                        : QStringLiteral("foreground window");
        return mcpOkText(QStringLiteral("Text in %1:\n%2").arg(label, text));
    }
    // An empty read is an error even when the layer gave no reason, unlike an empty selection in
    // toolGetSelectedText.
    return mcpError(error.isEmpty() ? QStringLiteral("No readable text in target window") : error);
}

QJsonObject toolGetSelectedText(const QJsonObject& args)
{
    quint64 hwnd = 0;
    QString error;
    if (!desktop::namedWindowHandle(args, &hwnd, &error))
        return mcpError(error);
    const QString selection = desktop::selectedText(hwnd, &error);
    // The count is that of the whole selection while the text is cut: 9000 selected characters are
    // reported as 9000 but only the first 4000 follow. The count is filled in first, so a "%1"
    // inside the selection stays as it is.
    if (!selection.isEmpty())
        return mcpOkText(
            QStringLiteral("Selected text (%1 chars):\n%2").arg(selection.size()).arg(selection.left(4000)));
    // A service that could not read the selection is a failure, not an
    // empty selection.
    if (!error.isEmpty())
        return mcpError(error);
    return mcpOkText(QStringLiteral("No text is currently selected."));
}

QJsonObject toolSelectText(const QJsonObject& args)
{
    const QString text = jsonString(args, QStringLiteral("text"));
    // Trimming serves only this test. The text is searched for as given, so spaces at its ends are
    // part of what must match.
    if (text.trimmed().isEmpty())
        return mcpError(QStringLiteral("Missing 'text'"));
    quint64 hwnd = 0;
    QString error;
    if (!desktop::namedWindowHandle(args, &hwnd, &error))
        return mcpError(error);
    if (!desktop::selectText(hwnd, text, &error))
        return mcpError(error);
    // Only the echo in the answer is cut to 80 characters; the full text was passed to selectText.
    return mcpOkText(QStringLiteral("Selected \"%1\". Copy it with press_key{key:\"c\",modifiers:[\"ctrl\"]} then "
                                    "clipboard_get.")
                         .arg(text.left(80)));
}

// Maps the window's corners and its centre from logical to physical pixels and reports both sides,
// as a sentence and as JSON. Nothing is clicked or moved.
QJsonObject toolDiagnoseCoordinates(const QJsonObject& args)
{
    winquery::WindowInfo w;
    QString error;
    if (!desktop::targetOrForeground(args, &w, &error, QStringLiteral("No foreground window")))
        return mcpError(error);
    // The window records are logical already; the physical side is mapped.
    const QRect r = w.rect;
    // QRect's right and bottom name the last pixel inside, hence the 1 added: left 100 and right
    // 899 make a width of 800.
    const int lw = r.right() - r.left() + 1;
    const int lh = r.bottom() - r.top() + 1;
    const QPoint pTopLeft = desktop::toPhysical(r.topLeft());
    // The far edge is mapped where the last pixel ends, not where it
    // begins: at a ratio of 2 an inclusive corner would lose a pixel.
    const QPoint pBottomRight = desktop::toPhysical(QPoint(r.right() + 1, r.bottom() + 1)) - QPoint(1, 1);
    // Both corners are inclusive again here. With a plain ratio of 2, logical 100 to 899 maps to
    // 200 and 1800 - 1 = 1799, so pw is 1600 and dpr 2.0.
    const int pw = pBottomRight.x() - pTopLeft.x() + 1;
    const int ph = pBottomRight.y() - pTopLeft.y() + 1;
    // The ratio is measured from the mapped widths, not taken from the screen, so it can be
    // compared with screenDpr below. A width under 1 gives 0.0 in place of a division by zero.
    const double dpr = lw >= 1 ? double(pw) / double(lw) : 0.0;
    const QPoint test = centreOf(r);
    const QPoint testPhysical = desktop::toPhysical(test);
    QString screenName;
    double screenDpr = 0.0;
    // screenAt returns null for a centre that lies on no screen, as with a window dragged mostly
    // outside; the name then stays empty and screenDpr 0.0.
    if (QScreen* s = qGuiApp ? QGuiApplication::screenAt(test) : nullptr) {
        screenName = s->name();
        screenDpr = s->devicePixelRatio();
    }
    // JSON numbers are doubles, so the handle is converted explicitly; whole numbers stay exact up
    // to 2^53.
    const QJsonObject json = objType(
        {{"hwnd", double(w.hwnd)},
         {"title", w.title},
         {"logical", objType({{"x", r.left()}, {"y", r.top()}, {"w", lw}, {"h", lh}})},
         {"physical", objType({{"x", pTopLeft.x()}, {"y", pTopLeft.y()}, {"w", pw}, {"h", ph}})},
         {"dpr", dpr},
         {"screen", screenName},
         {"screenDpr", screenDpr},
         {"testPoint", objType({{"logicalX", test.x()},
                                {"logicalY", test.y()},
                                {"physicalX", testPhysical.x()},
                                {"physicalY", testPhysical.y()}})}});
    // The title goes in as it is: a window may well be called "100%1".
    return mcpOkText(
        QStringLiteral("Coordinates for \"") + w.title
        + QStringLiteral("\" (hwnd=%1): logical rect (use THIS for click/list_visible_windows) (%2,%3 %4x%5); "
                         "physical rect in device pixels (%6,%7 %8x%9); DPR=")
              .arg(QString::number(w.hwnd), QString::number(r.left()), QString::number(r.top()),
                   QString::number(lw), QString::number(lh), QString::number(pTopLeft.x()),
                   QString::number(pTopLeft.y()), QString::number(pw), QString::number(ph))
        + QString::number(dpr, 'f', 2) + QStringLiteral(" on screen ") + screenName
        + QStringLiteral(". Always pass LOGICAL coords — the tool maps logical→physical for you.\nJSON: ")
        + compactJson(json));
}

// Waits in two stages that share one deadline: first for the target window, if one is named, then
// for the element inside it. A timeout in the first stage is an error, in the second an ordinary
// answer that begins with TIMEOUT.
QJsonObject toolWaitForElement(const QJsonObject& args)
{
    QString text = jsonString(args, QStringLiteral("text")).trimmed();
    if (text.isEmpty())
        text = jsonString(args, QStringLiteral("name")).trimmed();
    const QString automationId = jsonString(args, QStringLiteral("automation_id")).trimmed();
    const QString controlType = jsonString(args, QStringLiteral("control_type")).trimmed();
    // Without a criterion there would be nothing to tell the awaited element from the others.
    if (text.isEmpty() && automationId.isEmpty() && controlType.isEmpty())
        return mcpError(QStringLiteral("Provide at least one of: text/name, automation_id, control_type"));
    const QJsonValue c = args.value(QStringLiteral("condition"));
    // Matching ignores case, and a value that is not a string means "appear". An unknown word also
    // behaves like "appear", through the last branch of the test below, but is echoed in the
    // answer as given.
    const QString condition = (c.isString() ? c.toString() : QStringLiteral("appear")).toLower();
    const int timeout = qBound(200, argInt(args, QStringLiteral("timeout_ms"), 5000), 30000);
    const int poll = qBound(50, argInt(args, QStringLiteral("poll_ms"), 200), 2000);
    const qint64 start = desktop::nowMs();
    // The timeout, kept inside what the sidecar waits for a reply.
    const qint64 end = start + qMin(timeout, callBudgetMs(args));
    auto elapsed = [start] { return desktop::nowMs() - start; };

    // Stays 0 when the arguments name no target window, and findElements then gets 0.
    quint64 hwnd = 0;
    if (desktop::hasTargetKeys(args)) {
        const QString title = jsonString(args, QStringLiteral("title_contains")).trimmed();
        // The window is looked up before the clock is read, so one attempt is made however short
        // the timeout.
        for (;;) {
            winquery::WindowInfo w;
            QString error;
            if (resolveTargetWindow(args, &w, &error, nullptr)) {
                hwnd = w.hwnd;
                break;
            }
            if (condition == QLatin1String("disappear"))
                return mcpOkText(QStringLiteral("Condition 'disappear' met after %1ms — the target window itself is gone.")
                                     .arg(elapsed()));
            // Only a target with a title is waited for. Any other target that fails to resolve
            // ends the call at once with its error.
            if (title.isEmpty())
                return mcpError(error);
            if (desktop::nowMs() >= end)
                return mcpError(error + QStringLiteral(" (waited %1 ms for that window to appear)").arg(elapsed()));
            desktop::sleepUntil(poll, end);
        }
    }
    // The handle found above is kept for the whole wait; the title is not looked up again, so a
    // later window with the same title is not picked up.
    for (;;) {
        QString error;
        const QList<uia::UiElement> matches =
            desktop::findElements(hwnd, text, automationId, controlType, 20, &error);
        // A layer that cannot look is no answer about the element: neither
        // "gone" nor worth waiting the whole timeout for.
        if (matches.isEmpty() && !error.isEmpty())
            return mcpError(error);
        bool met = false;
        if (condition == QLatin1String("disappear")) {
            met = matches.isEmpty();
        } else if (condition == QLatin1String("enabled")) {
            // One enabled match is enough. With no match met stays false, so "enabled" also waits
            // for the element to appear.
            for (const uia::UiElement& e : matches)
                met = met || e.enabled;
        } else {
            met = !matches.isEmpty();
        }
        if (met) {
            // Only "disappear" can be met with no matches, and matches[0] must not be read then.
            const QString detail = matches.isEmpty() ? QString()
                                                     : QStringLiteral(" (matched %1 \"%2\", id=%3)")
                                                           .arg(matches[0].controlType, matches[0].name, matches[0].id);
            // All three values go into one arg call, which fills the places in a single pass, so
            // an element name that contains "%2" is not expanded.
            return mcpOkText(QStringLiteral("Condition '%1' met after %2ms%3.").arg(condition, QString::number(elapsed()), detail));
        }
        // The deadline is tested after the look, so a window that turned up at the last moment
        // still gets one search for its element.
        if (desktop::nowMs() >= end)
            return mcpOkText(QStringLiteral("TIMEOUT: condition '%1' NOT met after %2ms (%3 match(es) now).")
                                 .arg(condition, QString::number(elapsed()), QString::number(matches.size())));
        desktop::sleepUntil(poll, end);
    }
}

}  // namespace tessary::mcptools
