#pragma once

#include <QByteArray>

namespace kv {

// Overwrites the bytes of `secret` (when no other copy shares them) and empties it, so a
// master password or key does not linger in freed memory.
void WipeBytes(QByteArray& secret);

} // namespace kv
