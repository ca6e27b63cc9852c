#include "platform/qtx11.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace tessary::qtx11 {

namespace {

QNativeInterface::QX11Application* x11()
{
    // A program with only a core application has no native interface.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

}  // namespace

xcb_connection_t* connection()
{
    QNativeInterface::QX11Application* native = x11();
    xcb_connection_t* c = native ? native->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

Display* display()
{
    QNativeInterface::QX11Application* native = x11();
    return native ? native->display() : nullptr;
}

}  // namespace tessary::qtx11
