#pragma once

// The program's hand on the desktop: the cursor through Qt, clicks and wheel
// notches through XTest, program launch through QProcess and the desktop's
// default handler. Typing, keys, dragging, activating a running program and
// sensitive-focus detection have no mechanism here and answer false.
// Points are global desktop coordinates in Qt's logical pixels.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace tessary::automation {

// A cursor moved for one automated action, to be given back afterwards.
struct CursorBorrow {
    QPoint origin;
    QPoint landed;
    bool moved = false;
};

QPoint cursorPos();
bool moveCursorTo(int x, int y);
CursorBorrow borrowCursor(int x, int y);
void returnCursor(const CursorBorrow& borrow);

// button: "left", "middle" or "right" (case-sensitive).
bool clickAtCursor(const QString& button, bool doubleClick);
// delta in wheel units, 120 per notch; positive scrolls up.
bool scrollWheel(int delta);

bool typeText(const QString& text);
bool pressEnter();
bool pressKey(const QString& key, const QList<QString>& modifiers, int repeat);
bool drag(int fromX, int fromY, int toX, int toY, const QString& button, int durationMs,
          int steps);
bool activateExistingApp(const QString& target, QString* error);
// Starts a program with its own argument list (never through a shell); as a
// fallback opens an http(s) link or an existing, non-executable file with the
// desktop's default handler.
bool launchApp(const QString& target, const QList<QString>& arguments, QString* error);

bool pointOverDesktopShell(const QPoint& p);
bool cursorOverDesktopShell();
bool isSecureContext();
QString lastSecureReason();

QRect virtualScreenGeometry();
QPoint clampToVirtualDesktop(int x, int y);

namespace detail {
// The wheel notches a delta turns into: X button 4 (up) or 5 (down), and how many.
struct WheelSteps {
    int button = 0;
    int count = 0;
};
WheelSteps wheelSteps(int delta);
// X button number of a button name, 0 for an unknown name.
int buttonNumber(const QString& name);
}  // namespace detail

}  // namespace tessary::automation
