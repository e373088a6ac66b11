#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

namespace kv {

// The display connection Qt opened, and its first screen's root window.
struct TX11Display {
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = XCB_NONE;
    explicit operator bool() const { return Connection != nullptr; }
};

// Qt's own connection when the program runs on the xcb platform; empty otherwise (offscreen,
// Wayland without XWayland, no application object).
TX11Display QtDisplay();

// The atom of a name, asked once per name.
xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name);

// A window property's bytes (32-bit items as they arrive); empty when it is missing.
QByteArray X11Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                       quint32 maxLongs = 1024);

// A round trip: every request sent before it has been processed when it returns.
void X11Sync(xcb_connection_t* connection);

} // namespace kv
