#pragma once

#include <QByteArray>

namespace kv {

// Overwrites the bytes of `secret` (when no other copy shares them) and empties it, so a
// master password or key does not linger in freed memory.
void WipeBytes(QByteArray& secret);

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
