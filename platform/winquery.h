#pragma once

// Questions about the desktop's top-level windows, answered by the X server
// through the window manager's EWMH properties. The window-control operations
// have no mechanism here and answer false.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace tessary::winquery {

struct WindowInfo {
    quint64 hwnd = 0;      // X11 window id; 0 means no window
    QString title;
    QRect rect;            // root-window coordinates, device pixels, frame not included
    QString className;     // class part of WM_CLASS
    qint64 pid = 0;        // not filled here
    QString process;       // not filled here
    bool minimized = false;
    bool foreground = false;
    bool shell = false;    // a panel, the desktop window or kept out of the taskbar
};

// Logical desktop point (Qt's units) to device pixels, by the ratio of the
// screen whose logical area holds it.
QPoint logicalToPhysical(const QPoint& logical);
// Device-pixel rectangle (as X11 reports windows) to logical units, by the
// ratio of the screen whose device area holds its top-left corner.
QRect physicalRectToLogical(quint64 hwnd, const QRect& physical);

bool maximizeWindow(quint64 hwnd);
bool minimizeWindow(quint64 hwnd);
bool restoreWindow(quint64 hwnd);
bool closeWindow(quint64 hwnd);
bool setWindowTopmost(quint64 hwnd, bool on);
bool moveResizeWindow(quint64 hwnd, const QRect& target);
bool activateWindow(quint64 hwnd);

// Whether the X server has the window mapped now (a window that is gone or
// was never mapped answers false).
bool isWindowMapped(quint64 hwnd);
// Whether the window sits inside another window rather than on the root: a
// tray host has embedded it, or a window manager framed it. False for a
// window that is gone, and off X11.
bool isInsideAnotherWindow(quint64 hwnd);

WindowInfo foregroundWindow();
// The visible titled top-level windows, topmost first ("_NET_CLIENT_LIST_STACKING"
// reversed); where the window manager keeps no stacking list, in its
// client-list order, or the root's children without a window manager.
// *topmostFirst tells which of the two the list is.
QList<WindowInfo> listVisibleWindows();
QList<WindowInfo> listVisibleWindows(bool* topmostFirst);
WindowInfo windowInfo(quint64 hwnd);
QList<WindowInfo> listWindowsIncludingMinimized();

// Gives one of the program's windows an empty input shape (on) or its whole
// area back (off): the pointer then reaches whatever lies below it, and the
// window keeps its place in the window manager's stacking, which carries the
// shape to its frame. False off X11 or for no window.
bool setInputTransparent(quint64 window, bool on);

// Whether a compositing manager owns this screen's "_NET_WM_CM_S<n>"
// selection: only then do translucent windows show what lies below them.
// Answers true off X11, where the desktop composites by itself.
bool compositingManagerRunning();

// The same windows, topmost first, for callers that pick the window under a
// point: "_NET_CLIENT_LIST_STACKING" reversed; without it the client list
// reversed, or without a window manager the root's children topmost first.
QList<WindowInfo> listVisibleWindowsTopmostFirst();

}  // namespace tessary::winquery
