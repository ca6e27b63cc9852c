/*
 * Asks the X server directly, over the connection Qt itself uses, what it has done with this
 * program's requests and windows. Without an application on X11, connection() gives null: syncing
 * then returns at once, the pointer check says false and the frame is a null rectangle.
 */
#include "tests/support/screensettle.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessary::test {

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

void syncWithServer()
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // A request with a reply: the server answers it after all that came before.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void paintedOnServer(QWidget* w)
{
    // repaint() paints before it returns, where update() would only queue the painting and the
    // round trip would come too early.
    if (w)
        w->repaint();
    syncWithServer();
}

bool pointerUngrabbed()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        c, xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                            XCB_CURRENT_TIME),
        nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    // A successful probe now holds the pointer itself. The round trip ensures the server has let
    // go before the caller goes on.
    if (free) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        syncWithServer();
    }
    return free;
}

}  // namespace tessary::test

namespace tessary::test {

QRect placedFrame(const QWidget* w)
{
    xcb_connection_t* c = connection();
    // Without the check for a created window, winId() would make one as a side effect.
    if (!c || !w || !w->testAttribute(Qt::WA_WState_Created))
        return QRect();
    const xcb_window_t window = xcb_window_t(w->winId());
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool mapped = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    xcb_get_geometry_reply_t* geo = mapped ? xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr) : nullptr;
    if (!geo)
        return QRect();
    // Geometry is relative to the parent, which may be the manager's frame, so the window's own
    // origin is translated to the root.
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, geo->root, 0, 0), nullptr);
    if (!at) {
        std::free(geo);
        return QRect();
    }
    QRect placed(at->dst_x, at->dst_y, geo->width, geo->height);
    std::free(at);
    std::free(geo);
    // left, right, top, bottom
    static const char kName[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(kName)), kName), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (prop && prop->format == 32 && xcb_get_property_value_length(prop) == 16) {
            const auto* e = static_cast<const quint32*>(xcb_get_property_value(prop));
            // Extents 2, 2, 30, 4 around a 400x300 window at (100, 130) give 404x334 at (98, 100).
            placed.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        }
        std::free(prop);
    }
    std::free(atom);
    const qreal dpr = w->devicePixelRatioF();
    if (dpr == 1.0)
        return placed;
    // Rounds outward so no covered pixel is lost: at 1.5, x 101 and width 300 become 67 up to 268.
    // QRect's corner is inclusive, hence the one taken off below.
    const QPoint topLeft(int(std::floor(placed.x() / dpr)), int(std::floor(placed.y() / dpr)));
    const QPoint bottomRight(int(std::ceil((placed.x() + placed.width()) / dpr)),
                             int(std::ceil((placed.y() + placed.height()) / dpr)));
    return QRect(topLeft, bottomRight - QPoint(1, 1));
}

}  // namespace tessary::test
