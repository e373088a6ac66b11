/*
 * Derives a per-user binary identifier from the machine id and a random 32-byte secret kept in a
 * file that only the user can access. ReadUserIdentity reads the machine id.
 * LoadOrCreateIdentitySecret reads the secret through ReadSecret or creates it. IdentityFromSecret
 * then hashes both into a security-identifier layout ending in the uid. Secret bytes are wiped
 * with sodium_memzero when a read or write fails and after the hash is computed.
 */
#include "platform/linux/UserIdentity.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

// Least significant byte first, so 21 becomes the bytes 15 00 00 00 in hex.
void AppendLittleEndian(QByteArray& out, quint32 value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

quint32 ReadLittleEndian(const unsigned char* p) {
    // The inverse of AppendLittleEndian, independent of the host's byte order.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// LoadOrCreateIdentitySecret retries only rrShort; rrMissing leads to creating the file.
enum class TReadResult { rrOk, rrMissing, rrShort, rrRefused };

TReadResult ReadSecret(const QByteArray& path, uid_t uid, QByteArray& secret, QString& why) {
    // O_NOFOLLOW makes a symlink fail to open, and since errno is then not ENOENT the result is
    // rrRefused.
    const int fd = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return errno == ENOENT ? TReadResult::rrMissing : TReadResult::rrRefused;
    }
    struct stat info {};
    TReadResult result = TReadResult::rrOk;
    // Checked with fstat on the opened descriptor, so the file judged is the one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid) {
        why = QStringLiteral("not a file of this user");
        result = TReadResult::rrRefused;
    } else if ((info.st_mode & 077) != 0) {
        why = QStringLiteral("other users may read it");
        result = TReadResult::rrRefused;
    } else {
        // Asks for one byte more than the size so that a longer file shows up. A 40-byte file
        // reads 33 bytes and is refused, a 10-byte file is rrShort, and a read error (-1) is
        // refused.
        secret.resize(kIdentitySecretSize + 1);
        const ssize_t got = read(fd, secret.data(), secret.size());
        if (got != kIdentitySecretSize) {
            why = QStringLiteral("wrong size");
            result = got >= 0 && got < kIdentitySecretSize ? TReadResult::rrShort : TReadResult::rrRefused;
        }
        // Trimmed back to 32 bytes in every case, so the extra byte never reaches the caller.
        secret.resize(kIdentitySecretSize);
    }
    close(fd);
    if (result != TReadResult::rrOk)
        sodium_memzero(secret.data(), secret.size());
    return result;
}

} // namespace

std::optional<QByteArray> LoadOrCreateIdentitySecret(const QString& secretFile, uid_t uid, QString* error) {
    const QByteArray path = QFile::encodeName(secretFile);
    QByteArray secret;
    QString why;
    // A copy starting at the same moment may be writing the file: a short file is read again
    // for a while before it counts as broken.
    for (int attempt = 0; attempt < 20; ++attempt) {
        switch (ReadSecret(path, uid, secret, why)) {
        case TReadResult::rrOk:
            return secret;
        case TReadResult::rrShort:
            QThread::msleep(50);
            continue;
        case TReadResult::rrRefused:
            attempt = 20;
            continue;
        case TReadResult::rrMissing:
            break;
        }
        // O_EXCL lets only one creator win. A copy that gets EEXIST goes back to reading what the
        // winner writes, so both end with the same secret.
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            why = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        // sodium_init may be called repeatedly, and it must succeed before randombytes_buf is
        // used.
        if (sodium_init() < 0) {
            close(fd);
            why = QStringLiteral("no random source");
            break;
        }
        secret.resize(kIdentitySecretSize);
        randombytes_buf(secret.data(), secret.size());
        // fsync makes sure the secret is on disk before it is returned. A failed write is unlinked
        // so a later call creates the file afresh instead of finding a truncated one.
        const bool written = write(fd, secret.constData(), secret.size()) == kIdentitySecretSize && fsync(fd) == 0;
        close(fd);
        if (written)
            return secret;
        sodium_memzero(secret.data(), secret.size());
        unlink(path.constData());
        why = QStringLiteral("cannot write it");
        break;
    }
    if (error)
        *error = secretFile + QStringLiteral(": ") + why;
    return std::nullopt;
}

QByteArray IdentityFromSecret(const QByteArray& machineId, const QByteArray& secret, quint32 uid) {
    // crypto_generichash_BYTES_MIN is 16 bytes; only the first 12 become the three
    // sub-authorities.
    unsigned char hash[crypto_generichash_BYTES_MIN];
    static_assert(sizeof(hash) >= 12);
    // The secret is the BLAKE2b key and the machine id is the message.
    crypto_generichash(hash, sizeof(hash), reinterpret_cast<const unsigned char*>(machineId.constData()),
                       machineId.size(), reinterpret_cast<const unsigned char*>(secret.constData()), secret.size());
    QByteArray sid;
    sid += char(1);                                    // revision
    sid += char(5);                                    // sub-authorities
    sid += QByteArray::fromRawData("\0\0\0\0\0\5", 6); // the authority, big-endian
    AppendLittleEndian(sid, 21);
    for (int i = 0; i < 3; ++i)
        AppendLittleEndian(sid, ReadLittleEndian(hash + 4 * i));
    AppendLittleEndian(sid, uid);
    sodium_memzero(hash, sizeof(hash));
    return sid;
}

std::optional<QByteArray> ReadUserIdentity(const QString& machineIdFile, const QString& secretFile, uid_t uid,
                                           QString* error) {
    QFile file(machineIdFile);
    // Reads at most 4096 bytes and trims the trailing newline; an unreadable or blank file counts
    // as no machine id.
    const QByteArray machineId = file.open(QIODevice::ReadOnly) ? file.read(4096).trimmed() : QByteArray();
    if (machineId.isEmpty()) {
        if (error)
            *error = machineIdFile + QStringLiteral(": no machine id");
        return std::nullopt;
    }
    std::optional<QByteArray> secret = LoadOrCreateIdentitySecret(secretFile, uid, error);
    if (!secret)
        return std::nullopt;
    const QByteArray identity = IdentityFromSecret(machineId, *secret, uid);
    // The identity holds only hash-derived bytes, so the secret copy is wiped once it has been
    // used.
    sodium_memzero(secret->data(), secret->size());
    return identity;
}

} // namespace kv
