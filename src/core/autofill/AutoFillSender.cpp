#include "core/autofill/AutoFillSender.h"

#include "core/autofill/AutoFillMatch.h"
#include "core/util/SecureMemory.h"
#include "core/util/Trace.h"

namespace kv {

TPortAutoFillDesktop::TPortAutoFillDesktop(TWindowPort& windows, TKeyPort& keys, TClipboardPort& clipboard,
                                           std::function<void(int)> wait, quint64 target)
    : FWindows(windows), FKeys(keys), FClipboard(clipboard), FWait(std::move(wait)), FTarget(target) {}

void TPortAutoFillDesktop::FirstSend() {
    if (!FSentAny)
        TraceEvent("autofill-first-key");
    FSentAny = true;
}

void TPortAutoFillDesktop::PressKey(TScriptKey key) {
    FirstSend();
    FKeys.PressKey(key);
}

bool TPortAutoFillDesktop::SetFocusedText(const QString& text) {
    if (!FAccessibility || FSetRefused || IsBrowserWindow(FTargetInfo.Caption, FTargetInfo.ClassName))
        return false;
    // A window that did not take one text directly takes no other in this run either: its
    // later texts are typed without asking the bus again.
    if (!FAccessibility->SetFocusedText(FTargetInfo, text)) {
        FSetRefused = true;
        return false;
    }
    FirstSend();
    // The caret is at the end of the new text, as after typing it.
    return true;
}

bool TPortAutoFillDesktop::TypeText(const QString& text) {
    FirstSend();
    return FKeys.TypeText(text);
}

bool TPortAutoFillDesktop::PasteText(const QString& text) {
    if (text.isEmpty())
        return true;
    QString saved = FClipboard.Text();
    const auto giveBack = [this, &saved] {
        if (saved.isEmpty())
            FClipboard.Clear();
        else
            FClipboard.SetText(saved);
        WipeText(saved);
    };
    FClipboard.SetText(text);
    QString placed = FClipboard.Text();
    const bool onClipboard = placed == text;
    WipeText(placed);
    // Without the text on the clipboard, Ctrl+V would paste whatever is there instead.
    if (onClipboard)
        FirstSend();
    if (!onClipboard || !TargetInFront() || !FKeys.PressPaste()) {
        giveBack();
        return false;
    }
    // The target asks for the text only when it handles Ctrl+V; it must get it before the
    // clipboard's own text comes back.
    Wait(kPasteFetchMs);
    giveBack();
    return true;
}

void TPortAutoFillDesktop::Wait(int ms) {
    if (ms > 0 && FWait)
        FWait(ms);
}

bool TPortAutoFillDesktop::Begin() {
    TraceEvent("autofill-wait-keys");
    FKeys.WaitForKeysReleased(kKeyReleaseWaitMs);
    TraceEvent("autofill-keys-released");
    const TWindowInfo front = FWindows.Foreground();
    if (FTarget == 0)
        FTarget = front.Id;
    FTargetInfo = front;
    return FTarget != 0 && front.Id == FTarget;
}

bool TPortAutoFillDesktop::TargetInFront() {
    return FTarget != 0 && FWindows.Foreground().Id == FTarget;
}

} // namespace kv
