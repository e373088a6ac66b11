/*
 * Keeps a list of the global hot keys grabbed through a THotKeyPort and routes the port's press
 * callback through Pressed to OnHotKeyPressed. Pressed drops unregistered keys, repeats within
 * kRepeatFilterMs, and presses arriving while a handler runs.
 */
#include "core/desktop/HotKeyManager.h"

#include <chrono>

namespace kv {

TQXHotKeyManager::TQXHotKeyManager(THotKeyPort* port, std::function<qint64()> nowMs)
    : FPort(port), FNowMs(std::move(nowMs)) {
    // With no clock given, the steady clock's milliseconds are used.
    if (!FNowMs)
        FNowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    if (FPort)
        FPort->OnPressed = [this](const TGlobalHotKey& hotKey) { Pressed(hotKey); };
}

TQXHotKeyManager::~TQXHotKeyManager() {
    UnregisterAll();
    if (FPort)
        FPort->OnPressed = nullptr;
}

int TQXHotKeyManager::Register(const TGlobalHotKey& hotKey) {
    // Grab is tried only after the cheap checks, so a combination this manager already holds
    // returns 0 without a second grab.
    if (!FPort || hotKey.IsEmpty() || IsRegistered(hotKey) || !FPort->Grab(hotKey))
        return 0;
    FRegistered.append(hotKey);
    // Numbers count successful registrations only, starting at 1; 0 stays free to mean failure.
    return FNextId++;
}

void TQXHotKeyManager::UnregisterAll() {
    while (!FRegistered.isEmpty()) {
        if (FPort)
            FPort->Ungrab(FRegistered.last());
        FRegistered.removeLast();
    }
}

bool TQXHotKeyManager::TestHotKey(const TGlobalHotKey& hotKey) {
    // The window system lets a program take its own combination twice without complaint.
    if (!FPort || hotKey.IsEmpty() || IsRegistered(hotKey))
        return false;
    // A trial grab that is released at once, so nothing stays held.
    if (!FPort->Grab(hotKey))
        return false;
    FPort->Ungrab(hotKey);
    return true;
}

bool TQXHotKeyManager::IsRegistered(const TGlobalHotKey& hotKey) const {
    return FRegistered.contains(hotKey);
}

void TQXHotKeyManager::Pressed(const TGlobalHotKey& hotKey) {
    if (!OnHotKeyPressed || !IsRegistered(hotKey))
        return;
    const qint64 now = FNowMs();
    // After a press accepted at 1000 ms, one at 1200 is dropped while one at 1250 passes, since
    // 250 is not below 250. FAccepted lets the very first press through whatever the clock reads.
    if (FBusy || (FAccepted && now - FLastAcceptedMs < kRepeatFilterMs))
        return;
    FLastAcceptedMs = now;
    FAccepted = true;
    FBusy = true;
    try {
        OnHotKeyPressed(hotKey);
    } catch (...) {
        // The busy flag is cleared before rethrowing, otherwise every later press would be
        // dropped.
        FBusy = false;
        throw;
    }
    FBusy = false;
}

} // namespace kv
