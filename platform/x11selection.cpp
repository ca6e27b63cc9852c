#include "platform/x11selection.h"

#include "platform/qtx11.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tessary::x11selection {

std::optional<bool> ownsClipboard()
{
    xcb_connection_t* c = qtx11::connection();
    if (!c)
        return std::nullopt;
    static const char kName[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(kName), kName), nullptr);
    if (!atom)
        return std::nullopt;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;  // never interned: nobody has owned it
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    if (owner == XCB_NONE)
        return false;
    // The server hands each client ids under one base: every window this
    // client made carries it in the bits outside the mask.
    const xcb_setup_t* setup = xcb_get_setup(c);
    return (owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

}  // namespace tessary::x11selection
