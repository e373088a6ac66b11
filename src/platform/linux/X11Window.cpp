/*
 * Asks the window manager to bring a window to the front by sending a _NET_ACTIVE_WINDOW client
 * message to the first screen's root on Qt's X connection; without an X11 Qt application, for
 * window 0 or when the atom fails, nothing is sent.
 */
#include "platform/linux/LinuxPlatform.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace kv {

void ActivateX11Window(quint64 windowId) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || windowId == 0)
        return;
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!atom)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(windowId);
    event.type = atom->atom;
    event.data.data32[0] = 2; // source indication: a pager, i.e. the user's request
    event.data.data32[1] = XCB_CURRENT_TIME;
    std::free(atom);
    // With propagate 0 and these masks the message goes to the client selecting substructure
    // redirect on the root, the window manager.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

} // namespace kv
