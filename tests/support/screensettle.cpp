#include "tests/support/screensettle.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tessary::test {

void syncWithServer()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    // A request with a reply: the server answers it after all that came before.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void paintedOnServer(QWidget* w)
{
    if (w)
        w->repaint();
    syncWithServer();
}

}  // namespace tessary::test
