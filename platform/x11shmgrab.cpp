#include "platform/x11shmgrab.h"
#include "platform/qtx11.h"

#include "core/logging.h"

#include <QGuiApplication>
#include <QMutex>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <vector>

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

struct Segment {
    XShmSegmentInfo info{};
    size_t size = 0;
};

// A segment of `bytes`, attached to the server; null with the reason in
// `why` when shared memory cannot be used.
Segment* createSegment(Display* dpy, size_t bytes, const char** why)
{
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        *why = "shmget failed";
        return nullptr;
    }
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        *why = "shmat failed";
        return nullptr;
    }
    // The pages made in one call rather than one fault each; a kernel
    // without it faults them in as they are written.
#ifdef MADV_POPULATE_WRITE
    madvise(addr, bytes, MADV_POPULATE_WRITE);
#endif
    auto* s = new Segment;
    s->info.shmid = id;
    s->info.shmaddr = static_cast<char*>(addr);
    s->info.readOnly = False;
    s->size = bytes;
    // A server on another machine (a forwarded display) answers the
    // extension query but cannot attach: that is an X error, caught.
    const bool attached = withoutXErrors(dpy, [&] { return XShmAttach(dpy, &s->info) != 0; });
    // Marked for removal at once: it goes when both sides have let go,
    // however this process ends.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(addr);
        delete s;
        *why = "the server could not attach the segment";
        return nullptr;
    }
    return s;
}

// The segments, attached to the server, that grabbed images live in: an
// image holds its segment (no copy out of it) and hands it back when it
// goes, from whatever thread, for the next grab. A recording grabs ten
// times a second into the same one or two, whose pages are then already
// there on both sides; two seconds after the last grab the free ones are
// let go, so an idle tray holds none. Xlib is called on the GUI thread only.
class Pool {
public:
    Segment* take(Display* dpy, size_t bytes)
    {
        collectReturned();
        for (auto it = m_free.begin(); it != m_free.end(); ++it) {
            if ((*it)->size >= bytes) {
                Segment* s = *it;
                m_free.erase(it);
                return s;
            }
        }
        releaseFree(dpy);
        return create(dpy, bytes);
    }

    // Called by an image's cleanup, on any thread.
    void giveBack(Segment* s)
    {
        QMutexLocker lock(&m_returnedLock);
        m_returned.push_back(s);
    }

    void armIdleRelease(Display* dpy)
    {
        if (!m_idle) {
            m_idle = new QTimer(qApp);
            m_idle->setSingleShot(true);
            m_idle->setInterval(2000);
            QObject::connect(m_idle, &QTimer::timeout, qApp, [this, dpy] {
                collectReturned();
                releaseFree(dpy);
            });
        }
        m_idle->start();
    }

    bool broken() const { return m_broken; }

    void giveUp(const char* why)
    {
        m_broken = true;
        qCInfo(txService) << "Screen grab · shared memory not usable (" << why << ") · plain GetImage";
    }

private:
    Segment* create(Display* dpy, size_t bytes)
    {
        const char* why = nullptr;
        Segment* s = createSegment(dpy, bytes, &why);
        if (!s)
            giveUp(why);
        return s;
    }

    void collectReturned()
    {
        QMutexLocker lock(&m_returnedLock);
        m_free.insert(m_free.end(), m_returned.begin(), m_returned.end());
        m_returned.clear();
    }

    void releaseFree(Display* dpy)
    {
        if (m_free.empty())
            return;
        for (Segment* s : m_free)
            XShmDetach(dpy, &s->info);
        XSync(dpy, False);
        for (Segment* s : m_free) {
            shmdt(s->info.shmaddr);
            delete s;
        }
        m_free.clear();
    }

    std::vector<Segment*> m_free;
    QMutex m_returnedLock;
    std::vector<Segment*> m_returned;
    QTimer* m_idle = nullptr;
    bool m_broken = false;
};

// Never destroyed: an image may hand its segment back during the exit.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

void returnSegment(void* segment)
{
    pool().giveBack(static_cast<Segment*>(segment));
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

bool offersSharedMemory(Display* dpy)
{
    int major = 0, minor = 0;
    Bool pixmaps = False;
    return XShmQueryVersion(dpy, &major, &minor, &pixmaps) == True;
}

// Reads the rectangle into a segment that `take` hands out, and makes the
// image the segment itself; `back` has it when the grab fails or the image
// goes. Null when the rectangle or the screen's layout does not suit.
template <typename Take>
QImage grabInto(Display* dpy, const QRect& deviceRect, Take take, QImageCleanupFunction back)
{
    const int screen = DefaultScreen(dpy);
    const QRect root(0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen));
    if (deviceRect.isEmpty() || !root.contains(deviceRect))
        return QImage();
    XShmSegmentInfo probe{};
    XImage* ximage = XShmCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)),
                                     ZPixmap, nullptr, &probe, unsigned(deviceRect.width()),
                                     unsigned(deviceRect.height()));
    if (!ximage)
        return QImage();
    if (!commonLayout(dpy, ximage)) {
        XDestroyImage(ximage);
        return QImage();
    }
    const int stride = ximage->bytes_per_line;
    Segment* segment = take(size_t(stride) * size_t(ximage->height));
    if (!segment) {
        XDestroyImage(ximage);
        return QImage();
    }
    ximage->obdata = reinterpret_cast<char*>(&segment->info);
    ximage->data = segment->info.shmaddr;
    const bool ok = withoutXErrors(dpy, [&] {
        return XShmGetImage(dpy, RootWindow(dpy, screen), ximage, deviceRect.x(), deviceRect.y(),
                            AllPlanes) != 0;
    });
    ximage->data = nullptr;  // the segment is not the XImage's to free
    XDestroyImage(ximage);
    if (!ok) {
        back(segment);
        return QImage();
    }
    // The image is the segment itself; only the unused top byte is set, as
    // RGB32 wants it opaque.
    auto* bits = reinterpret_cast<uchar*>(segment->info.shmaddr);
    const int w = deviceRect.width();
    for (int y = 0; y < deviceRect.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(bits + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x)
            row[x] |= 0xff000000u;
    }
    return QImage(bits, w, deviceRect.height(), stride, QImage::Format_RGB32, back, segment);
}

// A segment of a connection of the process's own is not pooled: the image
// maps it until it goes, and the server lets go with the connection.
void dropSegment(void* segment)
{
    auto* s = static_cast<Segment*>(segment);
    shmdt(s->info.shmaddr);
    delete s;
}

}  // namespace

QImage grabRoot(const QRect& deviceRect)
{
    if (!g_allowed || deviceRect.isEmpty() || pool().broken())
        return QImage();
    Display* dpy = qtx11::display();
    if (!dpy)
        return QImage();
    static const bool s_offered = offersSharedMemory(dpy);
    if (!s_offered)
        return QImage();
    const QImage image = grabInto(
        dpy, deviceRect, [dpy](size_t bytes) { return pool().take(dpy, bytes); }, returnSegment);
    pool().armIdleRelease(dpy);
    return image;
}

DirectDisplay::DirectDisplay() : m_dpy(XOpenDisplay(nullptr)) {}

DirectDisplay::~DirectDisplay()
{
    if (m_dpy)
        XCloseDisplay(m_dpy);
}

QList<QRect> DirectDisplay::monitors() const
{
    QList<QRect> out;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!m_dpy || !XRRQueryExtension(m_dpy, &event, &error) || !XRRQueryVersion(m_dpy, &major, &minor) ||
        major * 100 + minor < 105)
        return out;
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(m_dpy, DefaultRootWindow(m_dpy), True, &count);
    for (int i = 0; i < count; ++i) {
        const QRect r(list[i].x, list[i].y, list[i].width, list[i].height);
        if (list[i].primary)
            out.prepend(r);
        else
            out.append(r);
    }
    if (list)
        XRRFreeMonitors(list);
    return out;
}

QPoint DirectDisplay::pointer() const
{
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!m_dpy || !XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &x, &y, &wx, &wy, &mask))
        return QPoint(-1, -1);
    return QPoint(x, y);
}

QImage DirectDisplay::grabRoot(const QRect& deviceRect) const
{
    if (!g_allowed || !m_dpy || !offersSharedMemory(m_dpy))
        return QImage();
    return grabInto(
        m_dpy, deviceRect,
        [this](size_t bytes) {
            const char* why = nullptr;
            return createSegment(m_dpy, bytes, &why);
        },
        dropSegment);
}

void setAllowed(bool allowed)
{
    g_allowed = allowed;
}

}  // namespace tessary::x11shm
