#pragma once

#include "core/desktop/DesktopPorts.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kv {

// The foreground window a test sets, and the activations the program asked for.
class TFakeWindows : public TWindowPort {
public:
    TWindowInfo Foreground() override;
    void Activate(quint64 windowId) override;

    TWindowInfo Front;
    // Each activation also makes that window the foreground one (with the caption it had).
    QList<TWindowInfo> Known;
    QList<quint64> Activated;
    // Called at each look at the foreground window, so a test can change it mid-run.
    std::function<void(int lookCount)> OnLook;
    int Looks = 0;
};

// Every key and text sent, in order, as readable lines: "key:Tab", "text:abc", "paste".
class TFakeKeys : public TKeyPort {
public:
    bool PressKey(TScriptKey key) override;
    bool PressPaste() override;
    bool TypeText(const QString& text) override;
    bool WaitForKeysReleased(int timeoutMs) override;

    // The lines sent so far.
    QStringList Sent;
    // Characters that cannot be typed (as if missing from the keymap with no spare key).
    QString Untypable;
    // The user still holds keys for this long at the next wait.
    int HeldForMs = 0;
    int Waits = 0;
};

// Grabs kept in a list; a test presses a grabbed combination with Press.
class TFakeHotKeys : public THotKeyPort {
public:
    bool Grab(const TGlobalHotKey& hotKey) override;
    void Ungrab(const TGlobalHotKey& hotKey) override;
    bool LimitedToX11Windows() const override { return Wayland; }

    // Delivers a press as the window system would: only for a grabbed combination.
    bool Press(const TGlobalHotKey& hotKey);

    QList<TGlobalHotKey> Grabbed;
    // Combinations another program holds.
    QList<TGlobalHotKey> TakenElsewhere;
    bool Wayland = false;
};

// Addresses a test sets per window; texts set into focused fields are recorded.
class TFakeAccessibility : public TAccessibilityPort {
public:
    bool Enable() override {
        ++Enables;
        return Bus;
    }
    TBrowserAddress ReadBrowserAddress(const TWindowInfo& window) override;
    bool SetFocusedText(const TWindowInfo& window, const QString& text) override;

    bool Bus = true;
    int Enables = 0;
    QMap<quint64, TBrowserAddress> Addresses;
    // Windows whose focused field takes a text; each set is recorded as "set:<text>".
    QList<quint64> Settable;
    QStringList Set;
    int Reads = 0;
};

// A script key's name as the fake records it ("Tab", "Shift+Tab", "Clear", ...).
QString ScriptKeyName(TScriptKey key);

} // namespace kv
