/*
 * Small helpers over the xcb connection that Qt opened: finding it and its root window, caching
 * interned atoms, reading window properties and forcing a round trip. Each reply obtained from a
 * request here is released with free before returning.
 */
#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

namespace kv {

TX11Display QtDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    // Takes the first screen of the setup; a setup with no screens leaves Root as XCB_NONE.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return {connection, screen ? screen->root : xcb_window_t(XCB_NONE)};
}

xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name) {
    // The cache is keyed by name only and shared across threads. The lock is not held during the
    // server round trip, so two threads may intern the same name and both store the atom the
    // server returns for it.
    static QMutex mutex;
    static QHash<QByteArray, xcb_atom_t> atoms;
    const QByteArray key(name);
    {
        QMutexLocker lock(&mutex);
        if (const auto it = atoms.constFind(key); it != atoms.constEnd())
            return *it;
    }
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    // A failed request returns XCB_ATOM_NONE and is not cached, so a later call asks the server
    // again.
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    QMutexLocker lock(&mutex);
    atoms.insert(key, atom);
    return atom;
}

QByteArray X11Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                       quint32 maxLongs) {
    if (property == XCB_ATOM_NONE)
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, maxLongs), nullptr);
    if (!reply)
        return {};
    QByteArray value;
    // A reply of type NONE means the window has no such property.
    if (reply->type != XCB_ATOM_NONE)
        value =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

void X11Sync(xcb_connection_t* connection) {
    // GetInputFocus is used only because it has a reply; waiting for that reply means earlier
    // requests are handled. The reply is freed unread.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace kv
