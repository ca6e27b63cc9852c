#include "platform/x11shmgrab.h"

#include "core/logging.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace tessary::x11shm {

namespace {

bool g_allowed = true;
bool g_xError = false;

int noteXError(Display*, XErrorEvent*)
{
    g_xError = true;
    return 0;
}

// Runs the Xlib calls of `body` with errors caught instead of ending the
// process; true when the server reported none.
template <typename Body>
bool withoutXErrors(Display* dpy, Body body)
{
    XSync(dpy, False);
    g_xError = false;
    XErrorHandler previous = XSetErrorHandler(noteXError);
    const bool ok = body();
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return ok && !g_xError;
}

// One segment, attached to the server once and kept for the process: a
// recording grabs ten times a second, and a fresh segment per grab would
// fault its pages in each time. It grows to the largest rectangle asked.
class Segment {
public:
    // Null when shared memory is not usable on this display.
    XShmSegmentInfo* reserve(Display* dpy, size_t bytes)
    {
        if (m_broken)
            return nullptr;
        if (m_attached && m_size >= bytes)
            return &m_info;
        release(dpy);
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            giveUp("shmget failed");
            return nullptr;
        }
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            giveUp("shmat failed");
            return nullptr;
        }
        m_info = XShmSegmentInfo{};
        m_info.shmid = id;
        m_info.shmaddr = static_cast<char*>(addr);
        m_info.readOnly = False;
        // A server on another machine (a forwarded display) answers the
        // extension query but cannot attach: that is an X error, caught.
        const bool attached = withoutXErrors(dpy, [&] { return XShmAttach(dpy, &m_info) != 0; });
        // Marked for removal at once: it goes when both sides have let go,
        // however this process ends.
        shmctl(id, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(addr);
            m_info = XShmSegmentInfo{};
            giveUp("the server could not attach the segment");
            return nullptr;
        }
        m_attached = true;
        m_size = bytes;
        return &m_info;
    }

    void giveUp(const char* why)
    {
        m_broken = true;
        qCInfo(txService) << "Screen grab · shared memory not usable (" << why << ") · plain GetImage";
    }

private:
    void release(Display* dpy)
    {
        if (!m_attached)
            return;
        XShmDetach(dpy, &m_info);
        XSync(dpy, False);
        shmdt(m_info.shmaddr);
        m_info = XShmSegmentInfo{};
        m_attached = false;
        m_size = 0;
    }

    XShmSegmentInfo m_info{};
    size_t m_size = 0;
    bool m_attached = false;
    bool m_broken = false;
};

Segment& segment()
{
    static Segment s;
    return s;
}

Display* qtDisplay()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Only the layout QImage::Format_RGB32 has in memory: 32 bits a pixel,
// 8-bit red, green and blue from high to low, in the host's byte order.
bool commonLayout(Display* dpy, const XImage* image)
{
    const Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
    const int hostOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
    return image->bits_per_pixel == 32 && image->byte_order == hostOrder && v->red_mask == 0xff0000 &&
           v->green_mask == 0xff00 && v->blue_mask == 0xff &&
           (image->depth == 24 || image->depth == 32);
}

}  // namespace

QImage grabRoot(const QRect& deviceRect)
{
    if (!g_allowed || deviceRect.isEmpty())
        return QImage();
    Display* dpy = qtDisplay();
    if (!dpy)
        return QImage();
    static const bool s_offered = XShmQueryExtension(dpy) == True;
    if (!s_offered)
        return QImage();
    const int screen = DefaultScreen(dpy);
    const QRect root(0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen));
    if (!root.contains(deviceRect))
        return QImage();

    XShmSegmentInfo probe{};
    XImage* ximage = XShmCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)),
                                     ZPixmap, nullptr, &probe, unsigned(deviceRect.width()),
                                     unsigned(deviceRect.height()));
    if (!ximage)
        return QImage();
    if (!commonLayout(dpy, ximage)) {
        XDestroyImage(ximage);
        segment().giveUp("the screen's pixel layout is not 32-bit RGB");
        return QImage();
    }
    const size_t bytes = size_t(ximage->bytes_per_line) * size_t(ximage->height);
    XShmSegmentInfo* info = segment().reserve(dpy, bytes);
    if (!info) {
        XDestroyImage(ximage);
        return QImage();
    }
    ximage->obdata = reinterpret_cast<char*>(info);
    ximage->data = info->shmaddr;
    const bool ok = withoutXErrors(dpy, [&] {
        return XShmGetImage(dpy, RootWindow(dpy, screen), ximage, deviceRect.x(), deviceRect.y(),
                            AllPlanes) != 0;
    });
    QImage out;
    if (ok) {
        // Copied out, since the segment serves the next grab; the unused
        // top byte is set, as RGB32 wants it opaque.
        out = QImage(deviceRect.size(), QImage::Format_RGB32);
        if (!out.isNull()) {
            const int w = deviceRect.width();
            for (int y = 0; y < deviceRect.height(); ++y) {
                const auto* src = reinterpret_cast<const quint32*>(info->shmaddr + size_t(y) * size_t(ximage->bytes_per_line));
                auto* dst = reinterpret_cast<quint32*>(out.scanLine(y));
                for (int x = 0; x < w; ++x)
                    dst[x] = src[x] | 0xff000000u;
            }
        }
    }
    ximage->data = nullptr;  // the segment is not the image's to free
    XDestroyImage(ximage);
    return out;
}

void setAllowed(bool allowed)
{
    g_allowed = allowed;
}

}  // namespace tessary::x11shm
