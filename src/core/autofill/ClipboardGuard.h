#pragma once

#include <QString>

#include <cstdint>

namespace kv {

// The desktop clipboard as the guard sees it: plain text only. The implementation marks every
// text it places as a secret, so clipboard managers leave it out of their history.
class TClipboardPort {
public:
    virtual ~TClipboardPort() = default;
    // The clipboard's plain text; empty when it holds no text.
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // Empties the clipboard.
    virtual void Clear() = 0;
};

// The guard's clear timer: a repeating timer that calls TKVClipboard::Tick each period.
class TClipboardTimer {
public:
    virtual ~TClipboardTimer() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// Every record value the main window copies goes through one guard. It remembers the text it
// placed and empties the clipboard again after the account's interval, or when the program
// ends, but only while the clipboard still holds that same text: text the user copied later
// in another program is left alone.
class TKVClipboard {
public:
    TKVClipboard(TClipboardPort& port, TClipboardTimer& timer);
    // Runs ClearIfOwn when ClearOnDestroy is set.
    ~TKVClipboard();
    TKVClipboard(const TKVClipboard&) = delete;
    TKVClipboard& operator=(const TKVClipboard&) = delete;

    // Places `value` and remembers it; a pending clear is cancelled. With `clearAfterSeconds`
    // above 0 the timer is armed again with that period; with 0 nothing is cleared by time.
    void PutText(const QString& value, std::uint16_t clearAfterSeconds);
    // The timer's period has passed: when the clipboard still holds the remembered text it is
    // emptied and the timer stops; otherwise the timer keeps checking each period.
    void Tick();
    // Empties the clipboard when it holds the remembered text; the text is forgotten (wiped)
    // in any case.
    void ClearIfOwn();
    // Empties the clipboard whatever it holds, stops the timer and forgets the text.
    void ClearAll();

    bool ClearOnDestroy = true;
    bool IsArmed() const { return FTimer.IsActive(); }
    bool HoldsValue() const { return !FValue.isEmpty(); }

private:
    void Forget();

    TClipboardPort& FPort;
    TClipboardTimer& FTimer;
    QString FValue;
};

} // namespace kv
