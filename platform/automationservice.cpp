/*
 * Drives the desktop on Linux: reads and moves the cursor through Qt, sends clicks and wheel steps
 * through XTest, and starts programs or opens links and documents. Clicks and scrolling share one
 * helper, because X11 treats wheel steps as button presses. A click lands wherever the cursor is,
 * so a caller first moves it, usually with borrowCursor(), and hands the result to returnCursor()
 * afterwards. Functions that act report success as a bool and log their failures, while
 * launchApp() can also fill in an error text.
 */
#include "platform/automationservice.h"

#include "core/logging.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

namespace tessary::automation {

namespace {

QString g_lastSecureReason;

constexpr int kWheelUnitsPerNotch = 120;
constexpr int kMaxNotches = 10;

// Ties a caller's button name to its X button number. Numbers must not be 0, which buttonNumber()
// returns for an unknown name.
struct ButtonName {
    const char* name;
    int xButton;
};
constexpr ButtonName kButtons[] = {
    {"left", 1},
    {"middle", 2},
    {"right", 3},
};

// Sends press/release pairs of one X button through XTest on a connection of
// its own; false when no display can be opened.
bool sendButtonPairs(unsigned int button, int pairs)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        qCWarning(txService) << "automation: XOpenDisplay failed";
        return false;
    }
    for (int i = 0; i < pairs; ++i) {
        // Each press is followed by its release, so no button stays held down after the call.
        XTestFakeButtonEvent(dpy, button, True, 0);
        XTestFakeButtonEvent(dpy, button, False, 0);
    }
    // Pushes the queued events out to the server. A true result means that X was given them, not
    // that a window has reacted.
    XFlush(dpy);
    XCloseDisplay(dpy);
    return true;
}

bool startsWithScheme(const QString& t, const char* scheme)
{
    return t.startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
}

}  // namespace

namespace detail {

WheelSteps wheelSteps(int delta)
{
    WheelSteps s;
    if (delta == 0)
        return s;
    // X11 has no wheel event in this interface: button 4 scrolls up and button 5 down.
    s.button = delta > 0 ? 4 : 5;
    // The range test comes before std::abs(), which would overflow for the smallest int. Both
    // branches agree at the border: 1200 gives 10 by division, -1200 gives 10 by the cap.
    if (delta > 1200 || delta < -1199)
        s.count = kMaxNotches;
    else
        s.count = std::max(1, std::abs(delta) / kWheelUnitsPerNotch);
    return s;
}

// The match is exact and case-sensitive: "left" gives 1, "Left" gives 0.
int buttonNumber(const QString& name)
{
    for (const ButtonName& b : kButtons) {
        if (name == QLatin1String(b.name))
            return b.xButton;
    }
    return 0;
}

}  // namespace detail

QPoint cursorPos()
{
    return QCursor::pos();
}

bool moveCursorTo(int x, int y)
{
    // setPos() returns no result, so the move counts as done; borrowCursor() reads the real
    // position back.
    QCursor::setPos(x, y);
    return true;
}

// The origin must be read before the move. The landing point is read back instead of taken from x
// and y, because the screen edge may stop the cursor: asked for (5000,50) on a 1920 px wide
// screen, it can land at (1919,50). Comparing with the requested point would make returnCursor()
// think the user had moved the mouse.
CursorBorrow borrowCursor(int x, int y)
{
    CursorBorrow b;
    b.origin = cursorPos();
    if (moveCursorTo(x, y)) {
        b.moved = true;
        b.landed = cursorPos();
    }
    return b;
}

void returnCursor(const CursorBorrow& borrow)
{
    if (!borrow.moved)
        return;
    // The user took the mouse in the meantime: leave it where they put it.
    if (cursorPos() != borrow.landed)
        return;
    // Nothing to undo when the cursor was already at the target.
    if (borrow.landed != borrow.origin)
        moveCursorTo(borrow.origin.x(), borrow.origin.y());
}

bool clickAtCursor(const QString& button, bool doubleClick)
{
    const int xButton = detail::buttonNumber(button);
    if (xButton == 0) {
        qCWarning(txService).noquote() << "automation: unknown button" << button;
        return false;
    }
    // A double click is two pairs sent without a delay between them.
    if (!sendButtonPairs(unsigned(xButton), doubleClick ? 2 : 1))
        return false;
    qCInfo(txService).noquote() << QString::fromUtf8("click ok(X11, 已投递):") << button
                                << (doubleClick ? "x2" : "x1") << "· at" << cursorPos();
    return true;
}

bool scrollWheel(int delta)
{
    const detail::WheelSteps steps = detail::wheelSteps(delta);
    // No steps means nothing to do, which counts as success without opening a display.
    if (steps.count == 0)
        return true;
    return sendButtonPairs(unsigned(steps.button), steps.count);
}

bool typeText(const QString&)
{
    qCWarning(txService) << "automation: typeText not yet implemented on Linux/XTest (deferred)";
    return false;
}

bool pressEnter()
{
    qCWarning(txService) << "automation: pressEnter not yet implemented on Linux/XTest (deferred)";
    return false;
}

bool pressKey(const QString&, const QList<QString>&, int)
{
    qCWarning(txService) << "automation: pressKey not implemented on this platform (deferred)";
    return false;
}

bool drag(int, int, int, int, const QString&, int, int)
{
    qCWarning(txService) << "automation: drag not implemented on this platform (deferred)";
    return false;
}

bool activateExistingApp(const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("activateExistingApp not implemented on this platform (deferred)");
    return false;
}

// Tries the target as a program first, then as something for the desktop to open. A link or a
// document fails the first try and so reaches the second, where the arguments are not used. The
// error text is written only on failure.
bool launchApp(const QString& rawTarget, const QList<QString>& arguments, QString* error)
{
    const QString target = rawTarget.trimmed();
    if (target.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty target");
        return false;
    }
    qCInfo(txService).noquote() << "launchApp:" << target << "· args =" << arguments.size();

    // An argument list, never a command line: nothing in the target or the
    // arguments is read by a shell.
    if (QProcess::startDetached(target, arguments, QString())) {
        qCInfo(txService).noquote() << "launchApp ok (QProcess):" << target;
        return true;
    }

    // The desktop's default handler runs whatever a file or URL maps to, so it
    // only gets web links and plain documents.
    QUrl url;
    // Three outcomes follow: url set means open it, refusal set means the target exists in a form
    // that is not opened or is an unusable file link, and both empty means it is neither link nor
    // file.
    QString refusal;
    if (startsWithScheme(target, "http://") || startsWithScheme(target, "https://")) {
        url = QUrl(target, QUrl::TolerantMode);
    } else if (startsWithScheme(target, "file://")) {
        const QUrl fileUrl(target, QUrl::TolerantMode);
        const QFileInfo fi(fileUrl.toLocalFile());
        // isFile() rules out folders and missing paths.
        if (fileUrl.isValid() && fi.isFile() && !fi.isExecutable())
            url = fileUrl;
        else
            refusal = QStringLiteral("not an existing non-executable file");
    } else {
        // A path that does not exist sets neither url nor refusal, so a mistyped program name ends
        // in the general failure below. For "notes.txt" the absolute path is built from the
        // current directory.
        const QFileInfo fi(target);
        if (fi.exists()) {
            if (fi.isFile() && !fi.isExecutable())
                url = QUrl::fromLocalFile(fi.absoluteFilePath());
            else
                refusal = QStringLiteral("not an existing non-executable file");
        }
    }
    // A refusal ends here, before the desktop handler can see the target.
    if (!refusal.isEmpty()) {
        if (error)
            *error = QStringLiteral("launchApp refused '%1': %2; only http/https links and "
                                    "existing non-executable files are opened")
                         .arg(target, refusal);
        qCWarning(txService).noquote() << "launchApp refused:" << target << "·" << refusal;
        return false;
    }
    if (url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url)) {
        qCInfo(txService).noquote() << "launchApp ok (QDesktopServices):" << target;
        return true;
    }
    if (error)
        *error = QStringLiteral("launchApp failed for '%1' (QProcess and QDesktopServices both refused)")
                     .arg(target);
    qCWarning(txService).noquote() << "launchApp failed:" << target;
    return false;
}

bool pointOverDesktopShell(const QPoint&)
{
    return false;
}

bool cursorOverDesktopShell()
{
    return false;
}

bool isSecureContext()
{
    g_lastSecureReason = QStringLiteral("Linux sensitive focus detection not implemented (deferred)");
    return false;
}

QString lastSecureReason()
{
    return g_lastSecureReason;
}

QRect virtualScreenGeometry()
{
    QRect r;
    if (!qGuiApp)
        return r;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Uniting with the empty start rectangle gives the first screen itself. Screens of 1920x1080
    // at (0,0) and 1280x1024 at (1920,0) give 3200x1080, including the strip below the second one
    // that no screen shows.
    for (QScreen* s : screens)
        r = r.united(s->geometry());
    return r;
}

QPoint clampToVirtualDesktop(int x, int y)
{
    const QRect v = virtualScreenGeometry();
    // Without screens the rectangle is empty and its right edge lies left of its left edge.
    // std::clamp() is undefined for such swapped bounds, so the point is returned unchanged.
    if (v.right() < v.left() || v.bottom() < v.top())
        return QPoint(x, y);
    // right() and bottom() are the last pixels inside: with a width of 3200 from 0, an x of 4000
    // becomes 3199.
    return QPoint(std::clamp(x, v.left(), v.right()), std::clamp(y, v.top(), v.bottom()));
}

}  // namespace tessary::automation
