#pragma once

// What the window, pointer and element tools ask of the desktop, in one
// place: the window queries and window control, window capture and screen
// grabs, the UI-element layer, pointer input, the clock and the sleep. Each
// call goes to the platform layer unless a test has installed an answer for
// it (an empty field keeps the platform's), so the paths this build never
// takes (a window that can be activated, a UI element under a point, a
// window capture) can be driven from tests.

#include "mcp/mcptools_common.h"
#include "platform/automationservice.h"
#include "platform/screencaptureservice.h"
#include "platform/uia.h"
#include "platform/winquery.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

namespace tessary::mcptools::desktop {

struct Seam {
    // Windows; setSeam hands these to the target-window resolver too.
    std::function<winquery::WindowInfo()> foreground;
    std::function<winquery::WindowInfo(quint64 hwnd)> lookup;
    std::function<QList<winquery::WindowInfo>(bool* stacked)> list;
    // Window control: one answer for every operation; the operation's name
    // ("activate", "maximize", ..., "move_resize") comes with it.
    std::function<bool(const QString& operation, quint64 hwnd, const QRect& target)> control;
    // Window capture: the picture, the confidence to report and, through
    // policyLog, every policy asked for.
    std::function<QPixmap(quint64 hwnd, FrameConfidence* confidence, FramePolicy policy)> capture;
    std::function<QList<ScreenSnapshot>()> screens;
    // UI elements.
    std::function<QList<uia::UiElement>(quint64 hwnd, int maxCount, QString* error)> listElements;
    std::function<bool(const QPoint& physical, uia::UiElement* element, QList<QString>* ancestry,
                       QString* error)>
        elementFromPoint;
    std::function<int(const QPoint& physical, uia::UiElement* element, QString* pattern,
                      QString* reason)>
        invokeAtPoint;
    std::function<int(const QPoint& physical, uia::UiElement* element, QString* reason)> probeAtPoint;
    std::function<bool(const QPoint& physical, int dy, QString* description, QString* reason)>
        scrollAtPoint;
    std::function<bool(const QString& id, uia::UiElementState* state, QString* error)> elementState;
    std::function<QList<uia::UiElement>(quint64 hwnd, const QString& text, const QString& automationId,
                                        const QString& controlType, int maxCount, QString* error)>
        findElements;
    std::function<bool(const QString& text, bool exactMatch, quint64 hwnd, uia::UiElement* hit,
                       QList<uia::UiElement>* candidates, QString* error)>
        clickByText;
    // Element actions by id: "invoke", "focus", "set_value" (with the value),
    // "scroll_into_view"; *detail gets the way it was done or the error.
    std::function<bool(const QString& operation, const QString& id, const QString& value,
                       QString* detail)>
        elementAction;
    std::function<QString(const QString& id)> elementValue;
    // The label of an element id and the window holding it (0 = unknown).
    std::function<bool(const QString& id, QString* label, quint64* hwnd)> elementBrief;
    // Window text: "read" (max lines), "selected", "select" (text).
    std::function<QString(const QString& operation, quint64 hwnd, const QString& text, int maxLines,
                          bool* ok, QString* error)>
        windowText;
    // Keyboard input: the text typed, "\n" for Enter, "ctrl+a" for Ctrl+A.
    std::function<bool(const QString& keys)> keyboard;
    // Pointer input. A seam that answers clicks and wheel notches keeps a
    // cursor of its own; userMoves, when set, runs after every click and
    // wheel and answers where the user has put the cursor (cursorStart is
    // where it begins).
    std::function<bool(int x, int y)> moveCursorTo;
    std::function<QPoint(const QPoint& landed)> userMoves;
    QPoint cursorStart;
    std::function<bool(const QString& button, bool doubleClick)> click;
    std::function<bool(int dy)> wheel;
    std::function<bool(int, int, int, int, const QString& button, int durationMs, int steps)> drag;
    std::function<bool(const QPoint& physical)> pointOverShell;
    std::function<bool()> cursorOverShell;
    // Coordinates: logical to physical, and the bounding rectangle of the
    // screens (the virtual desktop).
    std::function<QPoint(const QPoint& logical)> toPhysical;
    std::function<QRect(quint64 hwnd, const QRect& physical)> toLogicalRect;
    std::function<QRect()> virtualDesktop;
    // Time.
    std::function<qint64()> nowMs;
    std::function<void(int ms)> sleepMs;
    // Whether a point lies on a window of this program that takes input.
    std::function<QString(const QPoint& logical)> ownWindowAt;
};

void setSeam(Seam seam);
const Seam& seam();

// How long a tool waits for the OCR engine's answer.
inline constexpr int kOcrLimitMs = 20000;

// What tools need of the desktop beyond screens, windows, the pointer and
// the clipboard. The platform layer of this build has none of these (its
// UI-element, typing, drag and window-control calls answer false); a test
// seam that answers one counts as having it.
enum class Capability {
    Elements,       // other programs' UI elements and their text
    Keyboard,       // typing and keys into other programs
    Drag,           // press, move and release as one drag
    WindowControl,  // raise, focus, move, resize, minimise, close
};
bool can(Capability need);
// What a tool that needs it answers where the desktop cannot.
QString cannotText(Capability need, const QString& tool);

// Windows.
winquery::WindowInfo foreground();
// Whether the arguments name a window ("hwnd" or "title_contains" given).
bool hasTargetKeys(const QJsonObject& args);
// The window the arguments name, else the foreground window; false with
// *error when the named window is not found or there is no foreground window
// (then *error is noForeground).
bool targetOrForeground(const QJsonObject& args, winquery::WindowInfo* window, QString* error,
                        const QString& noForeground);
// The handle of the window the arguments name, or 0 (the services' foreground
// window) where they name none; false with *error when the named window is
// not found. *note (may be null) tells of a stale handle resolved by title.
bool namedWindowHandle(const QJsonObject& args, quint64* hwnd, QString* error, QString* note = nullptr);
winquery::WindowInfo windowInfo(quint64 hwnd);
// A window that was closed or minimised (a capture would restore it).
bool windowGone(const winquery::WindowInfo& window);
// Visible windows topmost first; *stacked false when the window manager
// keeps no stacking order (then its own order).
QList<winquery::WindowInfo> listWindows(bool* stacked);
bool control(const QString& operation, quint64 hwnd, const QRect& target = QRect());

// One window's picture. Where the desktop cannot give a window's own
// content (this build's platform layer cannot), a window that is on screen
// (mapped, not minimised) is cropped from a grab of the screens to its
// rectangle: whatever covers it is in the picture, and what lies off every
// screen is black.
struct WindowPicture {
    QPixmap picture;  // null when there is none
    FrameConfidence confidence = FrameConfidence::Good;
    bool fromScreen = false;
    QString problem;  // why there is no picture, for the AI client
};
WindowPicture captureWindow(quint64 hwnd, FramePolicy policy);
QList<ScreenSnapshot> grabAllScreens();
// The screens' pictures as QImages (one per screen, each with the screen's
// logical geometry and device-pixel ratio), grabbed on the GUI thread and
// usable anywhere.
struct ScreenImage {
    QRect geometry;
    QImage image;
};
QList<ScreenImage> grabScreenImages();
// The logical rectangle `area` of the virtual desktop from those pictures,
// one pixel per logical pixel; what no screen covers stays black.
QImage cropScreens(const QList<ScreenImage>& screens, const QRect& area);
// The bounding rectangle of the screens.
QRect screensBounds(const QList<ScreenImage>& screens);

QList<uia::UiElement> listElements(quint64 hwnd, int maxCount, QString* error);
bool elementFromPoint(const QPoint& physical, uia::UiElement* element, QList<QString>* ancestry,
                      QString* error);
int invokeAtPoint(const QPoint& physical, uia::UiElement* element, QString* pattern,
                  QString* reason);
int probeAtPoint(const QPoint& physical, uia::UiElement* element, QString* reason);
bool scrollAtPoint(const QPoint& physical, int dy, QString* description, QString* reason);
bool elementState(const QString& id, uia::UiElementState* state, QString* error);
QList<uia::UiElement> findElements(quint64 hwnd, const QString& text, const QString& automationId,
                                   const QString& controlType, int maxCount, QString* error);
bool clickByText(const QString& text, bool exactMatch, quint64 hwnd, uia::UiElement* hit,
                 QList<uia::UiElement>* candidates, QString* error);
bool invokeElement(const QString& id, QString* via, QString* error);
bool focusElement(const QString& id, QString* error);
bool setElementValue(const QString& id, const QString& value, QString* error);
QString elementValue(const QString& id);
bool scrollElementIntoView(const QString& id, QString* error);
// The element's label (empty when unknown).
QString elementBrief(const QString& id);
// The window holding the element, 0 when unknown.
quint64 elementWindow(const QString& id);
QString readWindowText(quint64 hwnd, int maxLines, QString* error);
QString selectedText(quint64 hwnd, QString* error);
bool selectText(quint64 hwnd, const QString& text, QString* error);

QPoint cursorPos();
bool moveCursorTo(int x, int y);
automation::CursorBorrow borrowCursor(int x, int y);
void returnCursor(const automation::CursorBorrow& borrow);
bool clickAtCursor(const QString& button, bool doubleClick);
bool scrollWheel(int dy);
bool drag(int fromX, int fromY, int toX, int toY, const QString& button, int durationMs, int steps);
bool typeText(const QString& text);
bool pressEnter();
bool pressCtrlA();
bool pointOverDesktopShell(const QPoint& physical);
bool cursorOverDesktopShell();

QPoint toPhysical(const QPoint& logical);
QRect toLogicalRect(quint64 hwnd, const QRect& physical);
QPoint clampToVirtualDesktop(const QPoint& p);

qint64 nowMs();
void sleepMs(int ms);
// Sleeps ms, but never past the deadline (a time of nowMs()).
void sleepUntil(int ms, qint64 deadline);

// The name of this program's input-taking window under the point (a dialog,
// the hub, a pin ...), empty when the point is on no such window.
QString ownWindowAt(const QPoint& logical);

}  // namespace tessary::mcptools::desktop
