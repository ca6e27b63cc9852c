#pragma once

// Before a grab that must show the desktop as the user left it: the
// program's own passing windows (toasts, menus, tooltips) leave the screen,
// and the grab waits until the X server has unmapped them and what lay under
// them has been painted again, instead of guessing a delay.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessary::screenclear {

// The program's windows that are never part of a picture taken now: toasts,
// open menus and tooltips.
QList<QWidget*> passingWindows();

// Hides `windows` (some may be hidden already, like a menu that just closed)
// and calls `next` on the GUI thread once every one is unmapped and the area
// they covered reads the same twice in a row; after `boundMs` it goes on
// anyway and says so in the log. With nothing to wait for, `next` runs queued.
void clearThen(const QList<QWidget*>& windows, QObject* context, std::function<void()> next,
               int boundMs = 1500);

// The first half of that alone, for a caller that looks at the screen itself
// afterwards: `next` runs once every one of `windows` is off the screen, the
// window manager's frame around it too (or after `boundMs`).
void unmappedThen(const QList<QWidget*>& windows, QObject* context, std::function<void()> next,
                  int boundMs = 1500);

}  // namespace tessary::screenclear
