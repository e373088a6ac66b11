/*
 * Types keys and text into whatever window has the focus by sending fake key events through the
 * XTest extension on Qt's own X connection. Each public entry (PressKey, PressPaste, TypeText)
 * first reloads the core keymap with Load, which also records the layout group, the Caps Lock
 * state and the spare keycodes. StrokeOf and KeyOf then find a keycode for a keysym, and
 * SpareKeyFor writes any keysym the keymap lacks onto a spare keycode. Remapped keycodes are kept
 * in FRemapped with the time of their last use, and the single-shot FRestoreTimer, restarted after
 * every run that remapped, empties them again through RestoreSpareKeys.
 */
#include "platform/linux/X11Keyboard.h"

#include "platform/linux/X11Connection.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdlib>
#include <unordered_map>

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon.h>

namespace kv {
namespace {

// Keysyms as the X protocol numbers them; kNoSymbol is what an empty column of the keymap holds.
constexpr quint32 kNoSymbol = 0;
constexpr quint32 kShiftL = 0xffe1;
constexpr quint32 kControlL = 0xffe3;
constexpr quint32 kCapsLock = 0xffe5;
constexpr quint32 kTab = 0xff09;
constexpr quint32 kReturn = 0xff0d;
constexpr quint32 kEscape = 0xff1b;
constexpr quint32 kHome = 0xff50;
constexpr quint32 kUp = 0xff52;
constexpr quint32 kRight = 0xff53;
constexpr quint32 kDown = 0xff54;
constexpr quint32 kEnd = 0xff57;
constexpr quint32 kDelete = 0xffff;
constexpr quint32 kSpace = 0x20;
constexpr quint32 kLetterV = 0x76;

// The waits of a Ctrl+V that slow programs still see as one.
constexpr int kPasteStepMs = 50;
// The pauses in PressPaste: after Control goes down, after the V tap, and once more after Control
// goes up before returning.
constexpr int kPasteEndMs = 60;
// How often the held keys are looked at while waiting for the user to let go.
constexpr int kReleasePollMs = 10;

// Keys of the number pad change with Num Lock: never used for typing.
bool IsKeypadSym(quint32 sym) {
    return sym >= 0xff80 && sym <= 0xffbd;
}

} // namespace

quint32 KeysymOfCharacter(char32_t character) {
    // C0 controls below 0x20 and DEL with the C1 range 0x7f to 0x9f get no keysym; a tab (U+0009)
    // gives 0, so TypeText refuses any text holding one.
    if (character < 0x20 || (character >= 0x7f && character < 0xa0))
        return kNoSymbol;
    // Any 0 that xkb_utf32_to_keysym gives also makes TypeText refuse the whole text.
    return xkb_utf32_to_keysym(character);
}

quint32 TX11Keys::TKeymap::At(quint8 code, int column) const {
    // Out-of-range codes and columns past PerCode read as NoSymbol, so group 1's columns may be
    // asked for on a narrow keymap. Rows are PerCode wide: with MinCode 8 and PerCode 4, code 10
    // column 1 is Syms[(10 - 8) * 4 + 1] = Syms[9].
    if (code < MinCode || code > MaxCode || column >= PerCode)
        return kNoSymbol;
    return Syms[size_t(code - MinCode) * PerCode + column];
}

TX11Keys::TX11Keys() {
    // Fires once, kRemapHoldMs after the last run that remapped a key; each such run restarts it,
    // so spare keys are emptied only after their last use.
    FRestoreTimer.setSingleShot(true);
    connect(&FRestoreTimer, &QTimer::timeout, this, [this] { RestoreSpareKeys(); });
}

TX11Keys::~TX11Keys() {
    // Leaves no spare key holding a character once this object is gone.
    RestoreSpareKeys();
}

// The keymap is read fresh for every run, since the layout or the mapping may have changed since
// the last one. Fails when there is no Qt X display, no reply, or fewer keysyms than the code
// range times PerCode.
bool TX11Keys::Load() {
    const TX11Display display = QtDisplay();
    if (!display)
        return false;
    xcb_connection_t* c = display.Connection;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
    if (!mapping)
        return false;
    FMap.MinCode = setup->min_keycode;
    FMap.MaxCode = setup->max_keycode;
    FMap.PerCode = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    FMap.Syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    std::free(mapping);
    if (FMap.Syms.size() < size_t(FMap.MaxCode - FMap.MinCode + 1) * FMap.PerCode)
        return false;
    // The core state carries the layout group in bits 13 and 14.
    if (xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, display.Root), nullptr)) {
        FMap.Group = (pointer->mask >> 13) & 3;
        // If the pointer query fails, Group and CapsLock keep the values of the previous Load.
        FMap.CapsLock = pointer->mask & XCB_MOD_MASK_LOCK;
        std::free(pointer);
    }
    // Keys without any symbol can carry a character for a while; ours count as spare too.
    FSpare.clear();
    for (int code = FMap.MinCode; code <= FMap.MaxCode; ++code) {
        bool empty = true;
        for (int column = 0; column < FMap.PerCode && empty; ++column)
            empty = FMap.At(quint8(code), column) == kNoSymbol;
        // A key remapped here holds the character in every column, so it would not look empty; it
        // stays in FSpare so it can be reused.
        if (empty || FRemapped.count(quint8(code)))
            FSpare.push_back(quint8(code));
    }
    return true;
}

// Looks for a key giving the keysym in the current group: level 0 across all codes first, then
// level 1 with Shift. Group 0 reads columns 0 and 1, group 1 columns 2 and 3; a keysym found only
// in column 1 comes back with Shift set.
std::optional<TX11Keys::TStroke> TX11Keys::StrokeOf(quint32 keysym) const {
    // Only the first two groups have both levels in the core keymap.
    if (FMap.Group > 1)
        return std::nullopt;
    for (int level = 0; level < 2; ++level)
        for (int code = FMap.MinCode; code <= FMap.MaxCode; ++code) {
            // Remapped spare keys are skipped so their characters keep going through SpareKeyFor,
            // which refreshes their time of last use.
            if (FRemapped.count(quint8(code)))
                continue;
            quint32 sym = FMap.At(quint8(code), FMap.Group * 2 + level);
            if (sym == keysym && !IsKeypadSym(sym))
                return TStroke{quint8(code), level == 1};
        }
    return std::nullopt;
}

// First match by code order in any column, always without Shift: for keys such as Control, Tab or
// Home whose level does not matter. Unlike StrokeOf it also matches keypad and remapped keys.
std::optional<TX11Keys::TStroke> TX11Keys::KeyOf(quint32 keysym) const {
    for (int code = FMap.MinCode; code <= FMap.MaxCode; ++code)
        for (int column = 0; column < FMap.PerCode; ++column)
            if (FMap.At(quint8(code), column) == keysym)
                return TStroke{quint8(code), false};
    return std::nullopt;
}

std::optional<quint8> TX11Keys::SpareKeyFor(quint32 keysym) {
    // A spare key already showing this keysym is reused at once, with no wait and no new remap.
    for (auto& [code, remap] : FRemapped)
        if (remap.Sym == keysym) {
            remap.LastUse.start();
            return code;
        }
    // A key that holds nothing, else the one unused the longest once it has been held long enough.
    std::optional<quint8> chosen;
    qint64 oldest = -1;
    for (quint8 code : FSpare) {
        const auto it = FRemapped.find(code);
        if (it == FRemapped.end()) {
            chosen = code;
            break;
        }
        // Among remapped spares the one with the largest elapsed time wins; oldest starts at -1 so
        // the first candidate is always taken.
        if (it->second.LastUse.elapsed() > oldest) {
            oldest = it->second.LastUse.elapsed();
            chosen = code;
        }
    }
    if (!chosen)
        return std::nullopt;
    // A key used less than kRemapHoldMs ago is waited out on the calling thread: last used 50 ms
    // ago, the call sleeps 150 ms before overwriting it.
    if (const auto it = FRemapped.find(*chosen); it != FRemapped.end() && it->second.LastUse.elapsed() < kRemapHoldMs)
        QThread::msleep(kRemapHoldMs - it->second.LastUse.elapsed());
    const TX11Display display = QtDisplay();
    // Every column, so the character comes whatever the group and level.
    const std::vector<xcb_keysym_t> row(size_t(FMap.PerCode), keysym);
    xcb_change_keyboard_mapping(display.Connection, 1, *chosen, quint8(FMap.PerCode), row.data());
    // X11Sync runs before the remap is recorded and before any press that needs it.
    X11Sync(display.Connection);
    TRemap& remap = FRemapped[*chosen];
    remap.Sym = keysym;
    remap.LastUse.start();
    return chosen;
}

void TX11Keys::Press(quint8 code, bool down) {
    const TX11Display display = QtDisplay();
    // No delay and time CurrentTime; the request stays queued on the connection until Flush.
    xcb_test_fake_input(display.Connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
}

void TX11Keys::Tap(const TStroke& stroke) {
    // When no key carries Shift_L, the key goes out without Shift.
    const std::optional<TStroke> shift = stroke.Shift ? KeyOf(kShiftL) : std::nullopt;
    if (shift)
        Press(shift->Code, true);
    Press(stroke.Code, true);
    Press(stroke.Code, false);
    if (shift)
        Press(shift->Code, false);
    // Each tap is flushed on its own, so keys leave in the order typed.
    Flush();
}

bool TX11Keys::TapSym(quint32 keysym) {
    // The group-aware lookup comes first; KeyOf is the fallback, for instance in a group above 1
    // where StrokeOf finds nothing.
    if (const std::optional<TStroke> stroke = StrokeOf(keysym)) {
        Tap(*stroke);
        return true;
    }
    if (const std::optional<TStroke> key = KeyOf(keysym)) {
        Tap(*key);
        return true;
    }
    return false;
}

void TX11Keys::Flush() {
    if (const TX11Display display = QtDisplay())
        xcb_flush(display.Connection);
}

bool TX11Keys::PressKey(TScriptKey key) {
    if (!Load())
        return false;
    switch (key) {
    case skTab:
        return TapSym(kTab);
    case skEnter:
        return TapSym(kReturn);
    case skEsc:
        return TapSym(kEscape);
    case skDown:
        return TapSym(kDown);
    case skRight:
        return TapSym(kRight);
    case skUp:
        return TapSym(kUp);
    case skSpace:
        return TapSym(kSpace);
    // Home, then End with Shift, then Delete: in fields where Shift+End selects to the line's end
    // this empties the line. Nothing is sent when any of the three keys is missing.
    case skClear: {
        const std::optional<TStroke> home = KeyOf(kHome), end = KeyOf(kEnd), del = KeyOf(kDelete);
        if (!home || !end || !del)
            return false;
        Tap(*home);
        Tap({end->Code, true});
        Tap(*del);
        return true;
    }
    case skShiftTab: {
        const std::optional<TStroke> tab = KeyOf(kTab);
        if (!tab)
            return false;
        // Shift+Tab from the Tab key, whatever column Tab sits in.
        Tap({tab->Code, true});
        return true;
    }
    }
    return false;
}

bool TX11Keys::PressPaste() {
    if (!Load())
        return false;
    // Control may sit in any column; V must give v in the current group, else it goes on a spare
    // key.
    const std::optional<TStroke> control = KeyOf(kControlL);
    std::optional<TStroke> v = StrokeOf(kLetterV);
    if (!v)
        if (const std::optional<quint8> spare = SpareKeyFor(kLetterV))
            v = TStroke{*spare, false};
    if (!control || !v)
        return false;
    // Each step is flushed and followed by a pause, so slow programs see Control held across the
    // whole V tap.
    Press(control->Code, true);
    Flush();
    QThread::msleep(kPasteStepMs);
    Press(v->Code, true);
    Press(v->Code, false);
    Flush();
    QThread::msleep(kPasteStepMs);
    Press(control->Code, false);
    Flush();
    QThread::msleep(kPasteEndMs);
    // Restarted only when spare keys hold something, so they are emptied kRemapHoldMs after this
    // paste.
    if (!FRemapped.empty())
        FRestoreTimer.start(kRemapHoldMs);
    return true;
}

// Empty text succeeds without loading the keymap.
bool TX11Keys::TypeText(const QString& text) {
    if (text.isEmpty())
        return true;
    if (!Load())
        return false;
    // Every character is placed before the first key goes out: all or nothing.
    const QList<uint> characters = text.toUcs4();
    std::vector<quint32> syms;
    syms.reserve(characters.size());
    size_t missing = 0;
    std::unordered_map<quint32, bool> seenMissing;
    for (uint character : characters) {
        const quint32 sym = KeysymOfCharacter(char32_t(character));
        if (sym == kNoSymbol)
            return false;
        syms.push_back(sym);
        // Only whether any keysym lacks a key matters below: one spare key is enough, because
        // SpareKeyFor reuses spares after their hold time.
        if (!StrokeOf(sym) && !seenMissing.count(sym)) {
            seenMissing[sym] = true;
            ++missing;
        }
    }
    if (missing > 0 && FSpare.empty())
        return false;
    // With Caps Lock on, it is tapped off before the text and on again after, so letters keep the
    // case StrokeOf chose.
    const std::optional<TStroke> caps = FMap.CapsLock ? KeyOf(kCapsLock) : std::nullopt;
    if (caps)
        Tap(*caps);
    for (quint32 sym : syms) {
        // Looked up again at typing time; a character not on the keymap goes on a spare key and is
        // tapped without Shift, since every column holds it.
        if (const std::optional<TStroke> stroke = StrokeOf(sym)) {
            Tap(*stroke);
            continue;
        }
        const std::optional<quint8> spare = SpareKeyFor(sym);
        if (!spare)
            break; // cannot happen: spare keys exist and are reused after their hold time
        Tap({*spare, false});
    }
    if (caps)
        Tap(*caps);
    if (const TX11Display display = QtDisplay())
        X11Sync(display.Connection);
    if (!FRemapped.empty())
        FRestoreTimer.start(kRemapHoldMs);
    return true;
}

// Polls the server's bitmap of pressed keys every kReleasePollMs: true once no bit is set, false
// once timeoutMs has passed. A failed query counts as nothing held.
bool TX11Keys::WaitForKeysReleased(int timeoutMs) {
    const TX11Display display = QtDisplay();
    if (!display)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        bool held = false;
        if (xcb_query_keymap_reply_t* keymap =
                xcb_query_keymap_reply(display.Connection, xcb_query_keymap(display.Connection), nullptr)) {
            for (quint8 byte : keymap->keys)
                held = held || byte != 0;
            std::free(keymap);
        }
        if (!held)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kReleasePollMs);
    }
}

void TX11Keys::RestoreSpareKeys() {
    // Stopping first keeps a pending timeout from running again after a direct call.
    FRestoreTimer.stop();
    if (FRemapped.empty())
        return;
    const TX11Display display = QtDisplay();
    if (display && FMap.PerCode > 0) {
        // Every column of each remapped key goes back to NoSymbol, as Load found the spare keys;
        // without a display or a loaded keymap the map is only forgotten.
        const std::vector<xcb_keysym_t> empty(size_t(FMap.PerCode), kNoSymbol);
        for (const auto& [code, remap] : FRemapped)
            xcb_change_keyboard_mapping(display.Connection, 1, code, quint8(FMap.PerCode), empty.data());
        xcb_flush(display.Connection);
    }
    FRemapped.clear();
}

} // namespace kv
