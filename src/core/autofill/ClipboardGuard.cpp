#include "core/autofill/ClipboardGuard.h"

#include "core/util/SecureMemory.h"

namespace kv {

TKVClipboard::TKVClipboard(TClipboardPort& port, TClipboardTimer& timer) : FPort(port), FTimer(timer) {}

TKVClipboard::~TKVClipboard() {
    if (ClearOnDestroy)
        ClearIfOwn();
    FTimer.Stop();
    Forget();
}

void TKVClipboard::PutText(const QString& value, std::uint16_t clearAfterSeconds) {
    if (FTimer.IsActive())
        FTimer.Stop();
    Forget();
    FValue = value;
    FPort.SetText(value);
    if (clearAfterSeconds != 0)
        FTimer.Start(int(clearAfterSeconds) * 1000);
}

void TKVClipboard::Tick() {
    if (FPort.Text() == FValue) {
        ClearIfOwn();
        FTimer.Stop();
    }
}

void TKVClipboard::ClearIfOwn() {
    if (FValue.isEmpty())
        return;
    if (FPort.Text() == FValue)
        FPort.Clear();
    FTimer.Stop();
    // Either way the text is of no more use here; a secret is not kept for nothing.
    Forget();
}

void TKVClipboard::ClearAll() {
    FPort.Clear();
    // With the clipboard empty nothing of ours is there to clear later.
    FTimer.Stop();
    Forget();
}

void TKVClipboard::Forget() {
    // The remembered text is usually a password: overwrite it before the buffer is released.
    WipeText(FValue);
}

} // namespace kv
