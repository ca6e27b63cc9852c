#pragma once

// This program's icon in the session's tray host, as the screen shows it.

#include <QImage>

class QWidget;

namespace tessary::test {

// Qt's window of the icon that the host embeds (XEmbed hosts such as the
// session's trayer), or null when there is none.
QWidget* trayIconWidget();
// Its pixels as the X server holds them now, read on this program's own
// connection, so that every paint flushed before is in them. Null without one.
QImage trayIconOnScreen();
// Pixels of a colour (the largest channel at least 40 above the smallest):
// the host's grey slot and its shades have none, the program's logo hundreds.
int colouredPixels(const QImage& image);

}  // namespace tessary::test
