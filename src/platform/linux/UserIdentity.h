#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace kv {

// The file name of the user's identity secret in the non-portable data folder.
inline constexpr char kIdentitySecretFile[] = "identity.secret";
inline constexpr int kIdentitySecretSize = 32;

// The user's random secret: read from `secretFile`, or created there once (O_EXCL, mode 0600)
// when it does not exist. Refused (nothing) when the file is not a regular file of `uid`, when
// other users have any access to it, or when it does not hold exactly kIdentitySecretSize bytes.
std::optional<QByteArray> LoadOrCreateIdentitySecret(const QString& secretFile, uid_t uid, QString* error = nullptr);

// The binary security identifier S-1-5-21-a-b-c-uid: revision 1, five sub-authorities, the
// authority 5 as six big-endian bytes, then the sub-authorities as little-endian 32-bit
// numbers. a, b and c are the first 12 bytes of a keyed BLAKE2b hash of the machine id under
// the secret, so another local user, who knows the machine id and the uid, cannot compute them.
QByteArray IdentityFromSecret(const QByteArray& machineId, const QByteArray& secret, quint32 uid);

// The identity of user `uid` on this machine: the machine id from `machineIdFile` (trimmed;
// nothing when missing or empty) and the secret in `secretFile`.
std::optional<QByteArray> ReadUserIdentity(const QString& machineIdFile, const QString& secretFile, uid_t uid,
                                           QString* error = nullptr);

} // namespace kv
