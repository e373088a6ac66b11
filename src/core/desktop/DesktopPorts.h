#pragma once

#include "core/autofill/AutoFillScript.h"
#include "core/settings/ShortCut.h"

#include <QRect>
#include <QString>

#include <functional>

namespace kv {

// A top-level window of another program (or of this one) as the window system reports it.
struct TWindowInfo {
    quint64 Id = 0;       // 0: no window
    QString Caption;      // the title the user sees
    QString ClassName;    // the program's window class ("firefox", "Zenity", ...)
    qint64 ProcessId = 0; // 0 when the window does not say
    QRect Frame;          // where it is on the screen, empty when unknown

    bool IsValid() const { return Id != 0; }
};

// The windows of the desktop: which one has the focus, and bringing one to the front.
class TWindowPort {
public:
    virtual ~TWindowPort() = default;
    // The window that has the keyboard focus now; an invalid one when there is none.
    virtual TWindowInfo Foreground() = 0;
    // Asks the window manager to activate the window as a user's click would.
    virtual void Activate(quint64 windowId) = 0;
};

// Key presses and typed text sent to whatever window has the focus, as if the user typed them.
class TKeyPort {
public:
    virtual ~TKeyPort() = default;
    // Presses one of a script's keys (down and up; "{Clear}" and "{Shift+Tab}" as sequences).
    virtual bool PressKey(TScriptKey key) = 0;
    // Presses Ctrl+V with the short waits between the steps that slow programs need.
    virtual bool PressPaste() = 0;
    // Types the text exactly, whatever the keyboard layout. Every character is checked first:
    // when one cannot be typed, nothing is sent and the answer is false.
    virtual bool TypeText(const QString& text) = 0;
    // Waits, at most `timeoutMs`, until the user has let go of every key (the modifiers of a
    // hot key in particular), so that typed text is not read with Ctrl or Super held. False
    // when keys were still held at the end.
    virtual bool WaitForKeysReleased(int timeoutMs) = 0;
};

// What reading a browser window's address gave.
struct TBrowserAddress {
    enum TResult {
        brRead,            // Url holds the address bar's text (empty for a new tab)
        brNoAccessibility, // no accessibility bus, or the browser is not on it
        brNoWindow,        // the browser is on the bus but this window is not (or not alone)
        brNoAddressBar,    // the window shows no address bar that can be read
        brTimedOut,        // the browser did not answer in time
    };
    TResult Result = brNoAccessibility;
    QString Url;
};

// Other programs' windows as the accessibility bus (AT-SPI) shows them: a browser's address
// bar, and the focused text field of a window.
class TAccessibilityPort {
public:
    virtual ~TAccessibilityPort() = default;
    // Asks the desktop's programs to show their windows on the bus (browsers then expose their
    // address bars); false when there is no accessibility bus.
    virtual bool Enable() = 0;
    // The address the browser window shows; only that window's own address bar is read.
    virtual TBrowserAddress ReadBrowserAddress(const TWindowInfo& window) = 0;
    // Sets the whole text of the window's focused editable field and puts the caret at its end;
    // false when the window has no such field on the bus.
    virtual bool SetFocusedText(const TWindowInfo& window, const QString& text) = 0;
};

// System-wide hot keys: combinations that reach this program while another one has the focus.
class THotKeyPort {
public:
    virtual ~THotKeyPort() = default;
    // Takes the combination for this program; false when the window system refused it
    // (another program holds it) or the key does not exist on this keyboard.
    virtual bool Grab(const TGlobalHotKey& hotKey) = 0;
    virtual void Ungrab(const TGlobalHotKey& hotKey) = 0;
    // Called on the user-interface thread for every press of a grabbed combination.
    std::function<void(const TGlobalHotKey&)> OnPressed;
    // True in a Wayland session, where grabs reach this program only while one of the
    // X11 (XWayland) windows has the focus.
    virtual bool LimitedToX11Windows() const { return false; }
};

} // namespace kv
