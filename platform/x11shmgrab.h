#pragma once

// Reading the root window's pixels through the X server's shared memory
// (MIT-SHM): the server writes the rectangle straight into a segment both
// processes map, instead of sending it over the socket as a plain GetImage
// does (2.5 against 50 ms for a 1920x1080 screen). Used where the server
// offers it and the pixels are the common 32-bit true-colour layout; every
// other case answers a null image and the caller takes the plain path.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

typedef struct _XDisplay Display;

namespace tessary::x11shm {

// The rectangle of the root window, in device pixels, as an RGB32 image
// (the same pixels a plain GetImage gives); null when shared memory cannot
// be used for it.
QImage grabRoot(const QRect& deviceRect);

// A display connection of the process's own, for a process without a GUI
// application (the headless capture): Qt's X connection costs more to make
// than the capture itself.
class DirectDisplay {
public:
    DirectDisplay();
    ~DirectDisplay();
    DirectDisplay(const DirectDisplay&) = delete;
    DirectDisplay& operator=(const DirectDisplay&) = delete;

    bool isOpen() const { return m_dpy != nullptr; }
    // The active monitors of RandR 1.5 in device pixels, the primary one
    // first and the rest in the server's order, as Qt lists its screens;
    // empty when the server has no RandR 1.5.
    QList<QRect> monitors() const;
    QPoint pointer() const;
    // As grabRoot, on this connection.
    QImage grabRoot(const QRect& deviceRect) const;

private:
    Display* m_dpy = nullptr;
};

// Off: grabRoot answers null at once, so the callers take the plain path
// (the tests compare the two).
void setAllowed(bool allowed);

}  // namespace tessary::x11shm
