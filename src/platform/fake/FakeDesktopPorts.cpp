/*
 * Test doubles for the desktop ports. Each method records what the program asked for in public
 * lists or counters, and answers from fields the test set beforehand. TFakeWindows returns Front
 * and moves it on Activate. TFakeKeys turns keys and texts into readable lines. TFakeAccessibility
 * answers per window id. TFakeHotKeys delivers a press only for a combination that Grab accepted.
 */
#include "platform/fake/FakeDesktopPorts.h"

namespace kv {

TWindowInfo TFakeWindows::Foreground() {
    // The count is raised before OnLook sees it, so the first look passes 1. Any change OnLook
    // makes to Front is what this call returns.
    if (OnLook)
        OnLook(++Looks);
    else
        ++Looks;
    return Front;
}

void TFakeWindows::Activate(quint64 windowId) {
    Activated.append(windowId);
    // An id missing from Known is still recorded in Activated but leaves Front as it was; with
    // duplicate ids the last match wins.
    for (const TWindowInfo& window : Known)
        if (window.Id == windowId)
            Front = window;
}

QString ScriptKeyName(TScriptKey key) {
    switch (key) {
    case skTab:
        return QStringLiteral("Tab");
    case skEnter:
        return QStringLiteral("Enter");
    case skEsc:
        return QStringLiteral("Esc");
    case skClear:
        return QStringLiteral("Clear");
    case skDown:
        return QStringLiteral("Down");
    case skRight:
        return QStringLiteral("Right");
    case skUp:
        return QStringLiteral("Up");
    case skSpace:
        return QStringLiteral("Space");
    case skShiftTab:
        return QStringLiteral("Shift+Tab");
    }
    // Reached only for a value outside the enum; the recorded line is then "key:".
    return {};
}

bool TFakeKeys::PressKey(TScriptKey key) {
    Sent.append(QStringLiteral("key:") + ScriptKeyName(key));
    return true;
}

bool TFakeKeys::PressPaste() {
    Sent.append(QStringLiteral("paste"));
    return true;
}

bool TFakeKeys::TypeText(const QString& text) {
    // One untypable character refuses the whole text and records nothing, so Sent never holds part
    // of a text.
    for (QChar c : text)
        if (Untypable.contains(c))
            return false;
    Sent.append(QStringLiteral("text:") + text);
    return true;
}

bool TFakeKeys::WaitForKeysReleased(int timeoutMs) {
    ++Waits;
    // The hold applies to one wait only: with HeldForMs 500, a 200 ms wait fails and the next wait
    // succeeds.
    const bool released = HeldForMs <= timeoutMs;
    HeldForMs = 0;
    return released;
}

TBrowserAddress TFakeAccessibility::ReadBrowserAddress(const TWindowInfo& window) {
    ++Reads;
    if (!Bus)
        return {};
    // Without a bus every read gives a default address; a window with no address set reads as
    // brNoWindow.
    return Addresses.value(window.Id, {TBrowserAddress::brNoWindow, QString()});
}

bool TFakeAccessibility::SetFocusedText(const TWindowInfo& window, const QString& text) {
    if (!Bus || !Settable.contains(window.Id))
        return false;
    Set.append(QStringLiteral("set:") + text);
    return true;
}

bool TFakeHotKeys::Grab(const TGlobalHotKey& hotKey) {
    // An empty combination or one held elsewhere is refused and not added to Grabbed.
    if (hotKey.IsEmpty() || TakenElsewhere.contains(hotKey))
        return false;
    Grabbed.append(hotKey);
    return true;
}

void TFakeHotKeys::Ungrab(const TGlobalHotKey& hotKey) {
    Grabbed.removeOne(hotKey);
}

bool TFakeHotKeys::Press(const TGlobalHotKey& hotKey) {
    if (!Grabbed.contains(hotKey))
        return false;
    if (OnPressed)
        OnPressed(hotKey);
    return true;
}

} // namespace kv
