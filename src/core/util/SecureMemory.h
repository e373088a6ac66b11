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

} // namespace kv
