/*
 * Reads the focused window and asks for another one through the EWMH root properties on Qt's X
 * display. Foreground reads _NET_ACTIVE_WINDOW from the root, then that window's caption, class,
 * process id and frame on screen; a missing property leaves its field empty or 0. Activate sends
 * the same _NET_ACTIVE_WINDOW client message to the root that the window manager acts on.
 */
#include "platform/linux/X11Windows.h"

#include "platform/linux/X11Connection.h"

#include <QList>

#include <cstdlib>
#include <cstring>

namespace kv {
namespace {

// First 32-bit value of a property in host byte order; 0 when fewer than four bytes came back, so
// a missing property reads as XCB_NONE or pid 0.
quint32 FirstLong(const QByteArray& bytes) {
    quint32 value = 0;
    if (bytes.size() >= 4)
        std::memcpy(&value, bytes.constData(), 4);
    return value;
}

QString Caption(xcb_connection_t* c, xcb_window_t window) {
    const QByteArray utf8 = X11Property(c, window, X11Atom(c, "_NET_WM_NAME"), X11Atom(c, "UTF8_STRING"));
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    // WM_NAME is Latin-1 text (or compound text, read as Latin-1 here).
    return QString::fromLatin1(X11Property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
}

// WM_CLASS holds the instance name and the class name, each ended by a NUL.
QString ClassName(xcb_connection_t* c, xcb_window_t window) {
    const QByteArray bytes = X11Property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // "app\0App\0" splits into "app", "App" and an empty last part; the second part is the class.
    const QList<QByteArray> parts = bytes.split('\0');
    return parts.size() >= 2 ? QString::fromLocal8Bit(parts[1]) : QString();
}

QRect Frame(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return {};
    // The geometry gives only the size that counts here; translating the window's origin to the
    // root gives its place on screen. If the translation fails, the frame keeps its size at 0,0.
    QRect frame(0, 0, geometry->width, geometry->height);
    std::free(geometry);
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (origin) {
        frame.moveTo(origin->dst_x, origin->dst_y);
        std::free(origin);
    }
    return frame;
}

} // namespace

TWindowInfo TX11Windows::Foreground() {
    const TX11Display display = QtDisplay();
    if (!display)
        return {};
    xcb_connection_t* c = display.Connection;
    const xcb_window_t active =
        FirstLong(X11Property(c, display.Root, X11Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1));
    // No active window, or no hint at all, gives an empty info.
    if (active == XCB_NONE)
        return {};
    TWindowInfo info;
    info.Id = active;
    info.Caption = Caption(c, active);
    info.ClassName = ClassName(c, active);
    info.ProcessId = FirstLong(X11Property(c, active, X11Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1));
    info.Frame = Frame(c, display.Root, active);
    return info;
}

void TX11Windows::Activate(quint64 windowId) {
    const TX11Display display = QtDisplay();
    if (!display || windowId == 0)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(windowId);
    event.type = X11Atom(display.Connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // source indication: a pager, i.e. the user's request
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(display.Connection, 0, display.Root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(display.Connection);
}

} // namespace kv
