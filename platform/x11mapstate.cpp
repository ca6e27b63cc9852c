#include "platform/x11mapstate.h"

#include "platform/qtx11.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace tessary::x11mapstate {

namespace {

std::optional<bool> unmapped(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!attrs)
        return std::nullopt;
    const bool off = attrs->map_state == XCB_MAP_STATE_UNMAPPED;
    std::free(attrs);
    return off;
}

}  // namespace

std::optional<bool> offScreen(quint64 window)
{
    xcb_connection_t* c = qtx11::connection();
    if (!c || window == 0)
        return std::nullopt;
    const std::optional<bool> self = unmapped(c, xcb_window_t(window));
    if (!self || !*self)
        return self;
    // A reparenting window manager keeps its frame, and the frame's own
    // pixels, up until it has handled the unmap: the frame is the topmost
    // window below the root.
    xcb_window_t top = xcb_window_t(window);
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return std::nullopt;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        top = parent;
    }
    return top == xcb_window_t(window) ? true : unmapped(c, top);
}

}  // namespace tessary::x11mapstate
