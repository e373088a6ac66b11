#pragma once

#include "core/storage/AccountHeader.h"
#include "core/storage/Backups.h"
#include "core/storage/FileLock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace kv {

class TOpenAccount;
class TPluginHost;

// Free bytes available to this user on the file system that holds `path` (or, for a file that
// does not exist yet, its folder); -1 when it cannot be told.
qint64 FreeSpaceFor(const QString& path);

// The mount point of the file system that holds `path`, named in the free-space message.
QString MountPointOf(const QString& path);

// Everything a save needs besides the account's own values. The settings layer fills it in.
struct TStorageEnvironment {
    TPluginHost* Plugins = nullptr;
    // The open account: when the file written is its file and it holds the lock, the rewritten
    // file's descriptor becomes the new lock handle. May be null.
    TOpenAccount* Account = nullptr;
    TBackupPolicy Backup;
    // The mode "LockAccountFiles" chooses: exclusive when set, deny-write otherwise.
    TLockMode LockMode = TLockMode::lmDenyWrite;
    // Set by writers that must hold the account's lock from their read to the end of their
    // write: a save of a file that `Account` does not hold locked is refused.
    bool RequireOwnLock = false;
    std::function<qint64(const QString& path)> FreeSpace = FreeSpaceFor;
    // Asked while the free space is too small, with the mount point: true to look again,
    // false to give up (the save then writes nothing). Without it the save gives up at once.
    std::function<bool(const QString& mountPoint)> AskRetryFreeSpace;
    // Shown when a backup could not be made; the save goes on.
    std::function<void(const QString& text)> ReportBackupError;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
};

// The values an account file is written from.
struct TAccountFileContent {
    QByteArray Password; // the master password: the cipher's key and part of the seal
    QByteArray Payload;  // the tree payload, beginning with its own check value
    QString Method;      // encryption method
    QByteArray Trailer;  // enciphered attachment store, or empty
    TAccountType Type = atStandard;
    QString Hint; // stored only for atStandard accounts, cut to 40 bytes
};

// Writes a whole account file: compresses the payload (and proves it decompresses to the same
// bytes), seals it with the CRC-32 of the compressed bytes and the password, enciphers it with
// the method, checks the free space, and replaces the file atomically, keeping a dated backup
// of the previous file first when `makeBackup` is set and backups are enabled.
// After the write, temporary files that killed saves of the same file, and killed copies of its
// backups, left behind are removed (RemoveAbandonedTempFiles, RemoveAbandonedBackupCopies).
// Returns false when the user gave up for lack of space: nothing was written.
// Raises EStorageError: "Cannot UnLock PWD file!" when another program holds a lock on the
// file, "The account file is not locked ..." when RequireOwnLock is set and the lock is not
// held, "Can't encrypt string using <method>", "Convert to 256 error!", or an I/O failure
// text; in each case the previous file is untouched.
bool WriteAccountFile(TStorageEnvironment& env, const QString& fileName, const TAccountFileContent& content,
                      bool makeBackup);

// The payload of a new, empty account: the check value of an empty body.
QByteArray EmptyAccountPayload();

// The whole file; raises EStorageError when it cannot be read. The program's own lock stays
// held: locks are advisory, so reading never needs to release it.
QByteArray ReadAccountFileBytes(const QString& fileName);

// One field of the file's header; empty / 0 when the file cannot be read or is too short.
QString ReadAccountMethod(const QString& fileName);
TAccountType ReadAccountType(const QString& fileName);
QString ReadAccountHint(const QString& fileName);

bool IsAccountFile(const QString& fileName);
// True when the file was written by a newer format version than this program's (2.900).
bool IsNewerAccountFile(const QString& fileName);

// True when `password` opens the file with `method`: the deciphered block's seal matches.
// A wrong password gives false, never an exception; a failing plug-in raises EStorageError.
bool VerifyAccountPassword(TPluginHost& plugins, const QByteArray& password, const QString& fileName,
                           const QString& method);

// The same on the bytes of a whole file.
bool VerifyAccountPasswordBytes(TPluginHost& plugins, const QByteArray& password, const QByteArray& bytes,
                                const QString& method);

// What the tree's load gets from an account file.
struct TAccountContent {
    QByteArray Body;    // the payload without its check value
    QByteArray Trailer; // the enciphered attachment store, held unopened; may be empty
    TAccountFileHeader Header;
    // True when the payload's key derivation costs less than what new files get now.
    bool KeyCostBelowCurrent = false;
};

// Deciphers and decompresses the bytes of a whole account file and checks the payload's own
// check value; raises as OpenAccountContent does.
TAccountContent OpenAccountBytes(TPluginHost& plugins, QByteArray bytes, const QByteArray& password,
                                 const QString& method);

// The file-level half of loading an account: remembers the file's stamp, takes the method,
// type and hint into `account`, deciphers and decompresses the block and checks the payload's
// own check value. Raises EPayloadCheckFailed when that check fails, ECorruptFile for a
// broken stream, EStorageError for unreadable or malformed files and plug-in failures.
TAccountContent OpenAccountContent(TPluginHost& plugins, TOpenAccount& account, const QString& fileName,
                                   const QByteArray& password, const QString& method);

} // namespace kv
