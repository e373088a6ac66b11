/*
 * Registers global hot keys as passive key grabs on the root window of Qt's X11 connection and
 * reports their presses through OnPressed. Grab turns the hot key's virtual-key code into a keysym
 * and finds a keycode for it in the current keymap, falling back to a fixed position for letters
 * and digits. It then grabs that keycode once per Caps Lock and Num Lock combination so the locks
 * do not stop it from firing. Successful grabs are recorded in FGrabs, which Ungrab and the
 * destructor walk to release them and nativeEventFilter matches against key presses. The event
 * filter is installed on the first successful grab.
 */
#include "platform/linux/X11HotKeys.h"

#include "platform/linux/X11Connection.h"

#include <QCoreApplication>

#include <cstdlib>
#include <vector>

namespace kv {
namespace {

constexpr quint32 kNumLockSym = 0xff7f;
constexpr quint8 kBadAccess = 10;
// The modifiers a hot key is made of; the locks and the layout group are ignored.
constexpr quint16 kHotKeyModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Maps the shortcut's Shift, Ctrl and Alt bits and the Win flag onto core masks, Alt onto Mod1 and
// Win onto Mod4, so Ctrl+Alt gives CONTROL|MOD_1.
quint16 X11Modifiers(const TGlobalHotKey& hotKey) {
    quint16 modifiers = 0;
    const quint16 bits = hotKey.ShortCut.Modifiers();
    if (bits & TShortCut::scShift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (bits & TShortCut::scCtrl)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (bits & TShortCut::scAlt)
        modifiers |= XCB_MOD_MASK_1;
    if (hotKey.Win)
        modifiers |= XCB_MOD_MASK_4;
    return modifiers;
}

// The keymap's keycodes of a keysym (any column), and the modifier bit of Num Lock.
struct TKeyLookup {
    std::vector<quint8> Codes;
    quint16 NumLockMask = 0;
};

TKeyLookup LookUp(xcb_connection_t* c, quint32 keysym) {
    TKeyLookup lookup;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Asks for the whole keycode range in one request, so codes 8..255 give a count of 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    if (!mapping)
        return lookup;
    const int per = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
    std::vector<quint8> numLockCodes;
    for (int i = 0; i < length && per > 0; ++i) {
        // Keysyms come as `per` columns for each keycode, so index i belongs to keycode min + i /
        // per; with per 7, index 14 belongs to min + 2.
        const quint8 code = quint8(setup->min_keycode + i / per);
        // A keycode is added once even when the keysym fills several of its columns, since its
        // columns are adjacent and only the last pushed code is compared.
        if (syms[i] == keysym && (lookup.Codes.empty() || lookup.Codes.back() != code))
            lookup.Codes.push_back(code);
        if (syms[i] == kNumLockSym)
            numLockCodes.push_back(code);
    }
    std::free(mapping);
    if (xcb_get_modifier_mapping_reply_t* modifiers =
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int per = modifiers->keycodes_per_modifier;
        // Scans all eight modifier rows for a Num Lock keycode, and the row index becomes the mask
        // bit, so row 4 gives 1 << 4. When several rows match, the last one wins.
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < per; ++k)
                for (quint8 numLock : numLockCodes)
                    if (codes[modifier * per + k] == numLock)
                        lookup.NumLockMask = quint16(1u << modifier);
        std::free(modifiers);
    }
    return lookup;
}

// Where letters and digits sit on a PC keyboard (evdev keycodes of the QWERTY positions): a hot
// key names the key as Windows does, so Win+A stays the key labelled A on a layout without Latin
// letters (Russian, Greek, ...).
quint8 PhysicalKeyOf(quint32 keysym) {
    static const quint8 kLetters[26] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                        57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};
    if (keysym >= 'a' && keysym <= 'z')
        return kLetters[keysym - 'a'];
    // Digits 1..9 sit on consecutive codes, so '5' gives 10 + 4 = 14, and 0 follows 9.
    if (keysym >= '1' && keysym <= '9')
        return quint8(10 + keysym - '1');
    if (keysym == '0')
        return 19;
    // Other keysyms have no fallback, and Grab gives up on a 0.
    return 0;
}

std::vector<quint16> LockVariants(quint16 numLockMask) {
    // Without a Num Lock modifier only the plain and Caps Lock variants are grabbed, two in all;
    // with it, there are four.
    std::vector<quint16> variants = {0, XCB_MOD_MASK_LOCK};
    if (numLockMask) {
        variants.push_back(numLockMask);
        variants.push_back(quint16(numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

} // namespace

quint32 KeysymOfVirtualKey(quint8 vk) {
    // Digits and the lowercase letter keysyms share ASCII values, so 0x41 gives 0x61. Keypad
    // digits and function keys are offsets into consecutive keysym ranges, so 0x72 gives 0xffbe +
    // 2.
    if (vk >= 0x30 && vk <= 0x39)
        return vk; // '0'..'9'
    if (vk >= 0x41 && vk <= 0x5A)
        return vk + 0x20; // 'a'..'z'
    if (vk >= 0x60 && vk <= 0x69)
        return 0xffb0 + (vk - 0x60); // KP_0..KP_9
    if (vk >= 0x70 && vk <= 0x87)
        return 0xffbe + (vk - 0x70); // F1..F24
    switch (vk) {
    case 0x08:
        return 0xff08; // BackSpace
    case 0x09:
        return 0xff09; // Tab
    case 0x0D:
        return 0xff0d; // Return
    case 0x13:
        return 0xff13; // Pause
    case 0x1B:
        return 0xff1b; // Escape
    case 0x20:
        return 0x0020; // space
    case 0x21:
        return 0xff55; // Prior
    case 0x22:
        return 0xff56; // Next
    case 0x23:
        return 0xff57; // End
    case 0x24:
        return 0xff50; // Home
    case 0x25:
        return 0xff51; // Left
    case 0x26:
        return 0xff52; // Up
    case 0x27:
        return 0xff53; // Right
    case 0x28:
        return 0xff54; // Down
    case 0x2C:
        return 0xff61; // Print
    case 0x2D:
        return 0xff63; // Insert
    case 0x2E:
        return 0xffff; // Delete
    case 0x6A:
        return 0xffaa; // KP_Multiply
    case 0x6B:
        return 0xffab; // KP_Add
    case 0x6D:
        return 0xffad; // KP_Subtract
    case 0x6E:
        return 0xffae; // KP_Decimal
    case 0x6F:
        return 0xffaf; // KP_Divide
    case 0x90:
        return 0xff7f; // Num_Lock
    case 0x91:
        return 0xff14; // Scroll_Lock
    case 0xBA:
        return 0x003b; // semicolon
    case 0xBB:
        return 0x003d; // equal
    case 0xBC:
        return 0x002c; // comma
    case 0xBD:
        return 0x002d; // minus
    case 0xBE:
        return 0x002e; // period
    case 0xBF:
        return 0x002f; // slash
    case 0xC0:
        return 0x0060; // grave
    case 0xDB:
        return 0x005b; // bracketleft
    case 0xDC:
        return 0x005c; // backslash
    case 0xDD:
        return 0x005d; // bracketright
    case 0xDE:
        return 0x0027; // apostrophe
    // Unlisted codes return 0, which Grab refuses.
    default:
        return 0;
    }
}

TX11HotKeys::TX11HotKeys() = default;

TX11HotKeys::~TX11HotKeys() {
    // Ungrab removes every entry matching the last one, so the list shrinks on each pass and the
    // loop ends.
    while (!FGrabs.isEmpty())
        Ungrab(FGrabs.last().HotKey);
    // The filter is removed only if it was installed and the application object still exists.
    if (FFilterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TX11HotKeys::Grab(const TGlobalHotKey& hotKey) {
    const TX11Display display = QtDisplay();
    const quint32 keysym = KeysymOfVirtualKey(hotKey.ShortCut.Key());
    // Fails without an X11 connection, for a key with no keysym, or for an empty hot key.
    if (!display || keysym == 0 || hotKey.IsEmpty())
        return false;
    xcb_connection_t* c = display.Connection;
    const TKeyLookup lookup = LookUp(c, keysym);
    // The first keycode in the keymap wins. The fixed position is used only when the keysym is in
    // no column, such as a Latin letter on a layout without one.
    const quint8 code = lookup.Codes.empty() ? PhysicalKeyOf(keysym) : lookup.Codes.front();
    if (code == 0)
        return false;
    const quint16 modifiers = X11Modifiers(hotKey);
    std::vector<xcb_void_cookie_t> cookies;
    for (quint16 variant : LockVariants(lookup.NumLockMask))
        cookies.push_back(xcb_grab_key_checked(c, 1, display.Root, quint16(modifiers | variant), code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            // Any error reply counts as a refusal, BadAccess included.
            refused = refused || error->error_code == kBadAccess || error->error_code != 0;
            std::free(error);
        }
    if (refused) {
        // Another program holds some of the variants: let go of those this one got.
        for (quint16 variant : LockVariants(lookup.NumLockMask))
            xcb_ungrab_key(c, code, display.Root, quint16(modifiers | variant));
        // Flushed because no later reply here would push the ungrab requests out.
        xcb_flush(c);
        return false;
    }
    // Installed once, after the first grab that succeeds; refused grabs never install it.
    if (!FFilterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        FFilterInstalled = true;
    }
    // The Num Lock mask is stored with the grab so Ungrab releases the same variants even if the
    // keymap changes later.
    FGrabs.append({hotKey, code, modifiers, lookup.NumLockMask});
    return true;
}

void TX11HotKeys::Ungrab(const TGlobalHotKey& hotKey) {
    const TX11Display display = QtDisplay();
    // Walks backwards so removeAt does not skip entries; every entry equal to the hot key is
    // released, duplicates included.
    for (qsizetype i = FGrabs.size() - 1; i >= 0; --i) {
        if (!(FGrabs[i].HotKey == hotKey))
            continue;
        // Without a connection the grabs are only dropped from the list.
        if (display) {
            for (quint16 variant : LockVariants(FGrabs[i].NumLockMask))
                xcb_ungrab_key(display.Connection, FGrabs[i].Code, display.Root,
                               quint16(FGrabs[i].Modifiers | variant));
            xcb_flush(display.Connection);
        }
        FGrabs.removeAt(i);
    }
}

bool TX11HotKeys::LimitedToX11Windows() const {
    // Either sign of a Wayland session is enough: XDG_SESSION_TYPE equal to wayland in any letter
    // case, or a non-empty WAYLAND_DISPLAY.
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool TX11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || FGrabs.isEmpty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client. It is masked off so such key presses match
    // too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Lock and group bits in the state are cleared, so Ctrl+A still matches with Caps Lock or Num
    // Lock on, as the lock variants of the grab allow.
    const quint16 modifiers = press->state & kHotKeyModifiers;
    for (const TGrab& grab : FGrabs)
        if (grab.Code == press->detail && grab.Modifiers == modifiers) {
            // Handled from the event loop, not inside the display connection's event reading.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, hotKey = grab.HotKey] {
                    if (OnPressed)
                        OnPressed(hotKey);
                },
                Qt::QueuedConnection);
            // Returning true consumes the press, so Qt does not deliver it any further.
            return true;
        }
    return false;
}

} // namespace kv
