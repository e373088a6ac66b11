#pragma once

#include "core/autofill/AutoFillRun.h"
#include "core/autofill/ClipboardGuard.h"
#include "core/desktop/DesktopPorts.h"

#include <functional>

namespace kv {

// How long the user may still hold the hot key's keys before the run types anyway.
inline constexpr int kKeyReleaseWaitMs = 3000;
// How long the target gets to fetch a pasted text before the clipboard is put back.
inline constexpr int kPasteFetchMs = 250;

// Sends a run's pieces to the desktop's foreground window through the ports: keys and typed
// text through the keyboard, and pasting through the clipboard (marked as a secret, its text
// put back after) only for a text that cannot be typed. The window in front when the run
// begins, or the one given, is the target; a piece is sent only while it keeps the focus.
class TPortAutoFillDesktop : public TAutoFillDesktop {
public:
    // `wait` waits while the program keeps answering; `target` 0 takes the foreground window
    // at the start of the run.
    TPortAutoFillDesktop(TWindowPort& windows, TKeyPort& keys, TClipboardPort& clipboard, std::function<void(int)> wait,
                         quint64 target = 0);

    void PressKey(TScriptKey key) override;
    // Through the accessibility bus, when there is one and the target is not a browser (pages
    // ignore a text set without its input events).
    bool SetFocusedText(const QString& text) override;
    bool TypeText(const QString& text) override;
    bool PasteText(const QString& text) override;
    void Wait(int ms) override;
    bool Begin() override;
    bool TargetInFront() override;

    quint64 Target() const { return FTarget; }
    // The accessibility bus, for setting the text of the target's focused field.
    void SetAccessibility(TAccessibilityPort* accessibility) { FAccessibility = accessibility; }

private:
    // The first key or text of the run goes out (traced for the benchmark).
    void FirstSend();

    TWindowPort& FWindows;
    TKeyPort& FKeys;
    TClipboardPort& FClipboard;
    std::function<void(int)> FWait;
    quint64 FTarget;
    TWindowInfo FTargetInfo;
    TAccessibilityPort* FAccessibility = nullptr;
    bool FSentAny = false;
    bool FSetRefused = false;
};

} // namespace kv
