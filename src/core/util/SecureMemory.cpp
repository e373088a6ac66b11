#include "core/util/SecureMemory.h"

#include <sodium.h>

namespace kv {

void WipeBytes(QByteArray& secret) {
    // A shared buffer still belongs to another copy; wiping it would change that copy's value.
    if (secret.isDetached() && !secret.isEmpty())
        sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}

void WipeText(QString& secret) {
    if (secret.isDetached() && !secret.isEmpty())
        sodium_memzero(secret.data(), static_cast<size_t>(secret.size()) * sizeof(QChar));
    secret.clear();
}

} // namespace kv
