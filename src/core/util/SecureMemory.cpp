/*
 * Wipes Qt buffers with libsodium's memzero and keeps held secrets XOR-masked with a random pad;
 * Set, Unmasked and Clear work on the same two equal-length buffers.
 */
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

void TMaskedBytes::Set(const QByteArray& secret) {
    Clear();
    FMasked.resize(secret.size());
    FPad.resize(secret.size());
    // Each Set draws a fresh pad; masked byte i is secret[i] XOR pad[i], and Unmasked XORs with
    // the pad again to get the byte back.
    randombytes_buf(FPad.data(), size_t(FPad.size()));
    for (qsizetype i = 0; i < secret.size(); ++i)
        FMasked[i] = char(secret[i] ^ FPad[i]);
}

QByteArray TMaskedBytes::Unmasked() const {
    QByteArray plain(FMasked.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < FMasked.size(); ++i)
        plain[i] = char(FMasked[i] ^ FPad[i]);
    return plain;
}

void TMaskedBytes::Clear() {
    WipeBytes(FMasked);
    WipeBytes(FPad);
}

} // namespace kv
