#pragma once

#include "core/desktop/DesktopPorts.h"

#include <QList>

#include <functional>

namespace kv {

// The program's system-wide hot keys over the desktop's grabs. It remembers what it holds,
// drops a press that comes less than 250 ms after the last one it passed on (key repeat), and
// one that comes while the handler of the previous press still runs (auto-fill keeps the
// event loop turning while it waits).
class TQXHotKeyManager {
public:
    // `nowMs` is a monotonic clock in milliseconds; the steady clock by default.
    explicit TQXHotKeyManager(THotKeyPort* port, std::function<qint64()> nowMs = {});
    ~TQXHotKeyManager();
    TQXHotKeyManager(const TQXHotKeyManager&) = delete;
    TQXHotKeyManager& operator=(const TQXHotKeyManager&) = delete;

    // Takes the combination; its number (from 1), or 0 when it could not be taken (no desktop,
    // no such key, held by another program, or held by this one already).
    int Register(const TGlobalHotKey& hotKey);
    // Lets go of every combination, the last taken first.
    void UnregisterAll();
    // Whether the combination could be taken right now: not held by this program, and a trial
    // grab succeeds (and is let go at once).
    bool TestHotKey(const TGlobalHotKey& hotKey);
    bool IsRegistered(const TGlobalHotKey& hotKey) const;

    // Raised for each press that passes the repeat filter and the busy flag.
    std::function<void(const TGlobalHotKey&)> OnHotKeyPressed;

    static constexpr int kRepeatFilterMs = 250;

private:
    void Pressed(const TGlobalHotKey& hotKey);

    THotKeyPort* FPort;
    std::function<qint64()> FNowMs;
    QList<TGlobalHotKey> FRegistered;
    int FNextId = 1;
    qint64 FLastAcceptedMs = 0;
    bool FAccepted = false;
    bool FBusy = false;
};

} // namespace kv
