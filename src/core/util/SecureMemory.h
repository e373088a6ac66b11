#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// Overwrites the bytes of `secret` (when no other copy shares them) and empties it, so a
// master password or key does not linger in freed memory.
void WipeBytes(QByteArray& secret);
// The same for a text (a value on its way to the clipboard or another window).
void WipeText(QString& secret);

// Wipes a buffer when the scope ends, also when an exception leaves it: for the deciphered and
// decompressed texts of a load or save.
class TWipeOnExit {
public:
    explicit TWipeOnExit(QByteArray& secret) : FSecret(secret) {}
    ~TWipeOnExit() { WipeBytes(FSecret); }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    QByteArray& FSecret;
};

// A secret held for later (the account to open again after another one was viewed): its bytes
// stay masked with a random pad of the same length, so no plain copy lies in memory meanwhile.
class TMaskedBytes {
public:
    TMaskedBytes() = default;
    ~TMaskedBytes() { Clear(); }
    TMaskedBytes(const TMaskedBytes&) = delete;
    TMaskedBytes& operator=(const TMaskedBytes&) = delete;

    void Set(const QByteArray& secret);
    // The secret in the clear (the caller wipes it); the masked copy is kept.
    QByteArray Unmasked() const;
    void Clear();
    bool IsEmpty() const { return FMasked.isEmpty(); }

private:
    QByteArray FMasked;
    QByteArray FPad;
};

} // namespace kv
