#include "core/storage/AccountFile.h"

#include "core/storage/Crc32.h"
#include "core/storage/LzhCodec.h"
#include "core/storage/NumberCodec.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/util/AtomicFile.h"
#include "core/util/SecureMemory.h"
#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kv {
namespace {

// Account files hold at most what the 32-bit trailer position can point past.
constexpr qint64 kMaxAccountFileSize = std::numeric_limits<std::int32_t>::max();

QString ExistingFolderOf(const QString& path) {
    QFileInfo info(path);
    QString folder = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo::exists(folder) && folder != QLatin1String("/"))
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

std::optional<TAccountFileHeader> ReadHeader(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ParseAccountHeader(file.read(kAccountHeaderSize));
}

// The header and cipher block, without the trailer.
// The enciphered block between the header and the trailer, without a copy: valid while `bytes`
// is (a large account's file need not be held twice).
QByteArray CipherBlockOf(const QByteArray& bytes) {
    const std::int32_t trailer = DecodeNumber(bytes.mid(29, 4));
    const qsizetype end = trailer > 0 ? std::min<qsizetype>(trailer - 1, bytes.size()) : bytes.size();
    if (end <= kAccountHeaderSize)
        return QByteArray();
    return QByteArray::fromRawData(bytes.constData() + kAccountHeaderSize, end - kAccountHeaderSize);
}

} // namespace

qint64 FreeSpaceFor(const QString& path) {
    if (path.isEmpty())
        return -1;
    struct statvfs vfs {};
    if (statvfs(QFile::encodeName(ExistingFolderOf(path)).constData(), &vfs) != 0)
        return -1;
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

QString MountPointOf(const QString& path) {
    QString current = ExistingFolderOf(path);
    struct stat st {};
    if (stat(QFile::encodeName(current).constData(), &st) != 0)
        return current;
    const dev_t device = st.st_dev;
    while (current != QLatin1String("/")) {
        const QString parent = QFileInfo(current).absolutePath();
        if (stat(QFile::encodeName(parent).constData(), &st) != 0 || st.st_dev != device)
            break;
        current = parent;
    }
    return current;
}

QByteArray EmptyAccountPayload() {
    return CheckValueText(Crc32(QByteArray()));
}

bool WriteAccountFile(TStorageEnvironment& env, const QString& fileName, const TAccountFileContent& content,
                      bool makeBackup) {
    if (fileName.isEmpty())
        throw EStorageError("The account file has no name");
    if (!env.Plugins)
        throw EStorageError("No encryption plug-in host");
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    if (!MakeOwnFolder(QFileInfo(absolute).absolutePath()))
        throw EStorageError(QStringLiteral("Cannot create the folder of \"%1\"").arg(absolute).toStdString());

    // A codec fault must never reach the disk: prove the compressed text decodes back first.
    QByteArray compressed = CompressText(content.Payload);
    const TWipeOnExit wipeCompressed(compressed);
    {
        QByteArray proof = DecompressText(compressed);
        const TWipeOnExit wipeProof(proof);
        if (proof != content.Payload)
            throw EStorageError("Compressed data failed its check; nothing was written");
    }
    const QByteArray cipher = env.Plugins->SealAndEncrypt(content.Password, compressed, content.Method, true);

    // The space check: ask the user to make room, or give up without writing anything. When
    // the free space cannot be told, the write itself decides.
    for (;;) {
        const qint64 free = env.FreeSpace ? env.FreeSpace(absolute) : -1;
        if (free < 0 || static_cast<double>(cipher.size()) * 1.5 <= static_cast<double>(free))
            break;
        if (!env.AskRetryFreeSpace || !env.AskRetryFreeSpace(MountPointOf(absolute)))
            return false;
    }

    const qint64 trailerPosition = content.Trailer.isEmpty() ? 0 : cipher.size() + kAccountHeaderSize + 1;
    if (trailerPosition > kMaxAccountFileSize ||
        kAccountHeaderSize + qint64{cipher.size()} + content.Trailer.size() > kMaxAccountFileSize)
        throw EStorageError("Convert to 256 error!");
    const QByteArray bytes =
        BuildAccountHeader(content.Method, static_cast<std::int32_t>(trailerPosition), content.Type, content.Hint) +
        cipher + content.Trailer;

    // Another program's lock means it relies on the file staying as it is: leave it alone.
    const bool ownsLock =
        env.Account && env.Account->IsAccountFileLocked() && IsSameFile(env.Account->LockFd(), absolute);
    if (IsLockedByOthers(absolute, ownsLock ? env.Account->LockFd() : -1))
        throw EStorageError("Cannot UnLock PWD file!");
    if (env.RequireOwnLock && !ownsLock)
        throw EStorageError("The account file is not locked; nothing was written");

    TAtomicFile file;
    if (!file.Create(absolute) || !file.Write(bytes) || !file.Sync())
        throw EStorageError(file.ErrorText().toStdString());

    // The new file is locked before it takes the account's name, so there is no moment in
    // which the account file is unlocked.
    TFileLock newLock;
    const TLockMode mode = env.LockMode == TLockMode::lmNone ? TLockMode::lmDenyWrite : env.LockMode;
    if (ownsLock) {
        const int fd = dup(file.Fd());
        if (fd < 0 || !newLock.AcquireOn(fd, mode))
            throw EStorageError("Cannot lock the account file");
    }

    const bool backup = makeBackup && env.Backup.Enabled && !env.Backup.Folder.isEmpty();
    if (backup)
        MakeBackup(absolute, env.Backup.Folder, env.Now ? env.Now() : QDateTime::currentDateTime(),
                   env.ReportBackupError);

    if (!file.Commit())
        throw EStorageError(file.ErrorText().toStdString());

    if (backup)
        PruneBackups(env.Backup.Folder, QFileInfo(absolute).completeBaseName(), env.Backup.Depth);

    if (env.Account && QFileInfo(env.Account->AccountFile()).absoluteFilePath() == absolute) {
        if (ownsLock)
            env.Account->AdoptLock(std::move(newLock), mode);
        env.Account->SetLoadedStamp(TFileStamp::Of(absolute));
    }
    // Only a save that got through clears up after killed ones: until then a leftover may be
    // the newest copy of the account there is. Killed backup copies leave theirs beside the
    // backups, also when this save made none.
    RemoveAbandonedTempFiles(absolute);
    if (env.Backup.Enabled && !env.Backup.Folder.isEmpty())
        RemoveAbandonedBackupCopies(env.Backup.Folder, QFileInfo(absolute).completeBaseName());
    return true;
}

QByteArray ReadAccountFileBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStorageError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    if (file.size() > kMaxAccountFileSize)
        throw EStorageError(QStringLiteral("\"%1\" is too large to be an account file").arg(fileName).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw EStorageError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    return bytes;
}

QString ReadAccountMethod(const QString& fileName) {
    const auto header = ReadHeader(fileName);
    return header ? header->Method : QString();
}

TAccountType ReadAccountType(const QString& fileName) {
    const auto header = ReadHeader(fileName);
    return header ? static_cast<TAccountType>(header->AccountType) : atStandard;
}

QString ReadAccountHint(const QString& fileName) {
    const auto header = ReadHeader(fileName);
    return header ? header->Hint : QString();
}

bool IsAccountFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kMinAccountFileSize)
        return false;
    // The trailer position is checked against the whole length, so read only the header.
    const QByteArray header = file.read(kAccountHeaderSize);
    if (!header.startsWith("KV"))
        return false;
    const std::int32_t trailer = DecodeNumber(header.mid(29, 4));
    return trailer == 0 || (trailer > kAccountHeaderSize + 1 && trailer <= file.size());
}

bool IsNewerAccountFile(const QString& fileName) {
    const auto header = ReadHeader(fileName);
    return header && AccountFileVersion(header->Magic) > kAccountFormatVersion;
}

bool VerifyAccountPasswordBytes(TPluginHost& plugins, const QByteArray& password, const QByteArray& bytes,
                                const QString& method) {
    if (!IsAccountFileBytes(bytes))
        return false;
    QByteArray plain;
    const TWipeOnExit wipePlain(plain);
    const bool sealed = plugins.DecryptAndCheck(password, CipherBlockOf(bytes), method, true, plain);
    // The seal is 8 digits followed by at least one byte of compressed text.
    return sealed && !plain.isEmpty();
}

bool VerifyAccountPassword(TPluginHost& plugins, const QByteArray& password, const QString& fileName,
                           const QString& method) {
    return VerifyAccountPasswordBytes(plugins, password, ReadAccountFileBytes(fileName), method);
}

TAccountContent OpenAccountBytes(TPluginHost& plugins, QByteArray bytes, const QByteArray& password,
                                 const QString& method) {
    if (!IsAccountFileBytes(bytes))
        throw EStorageError("The file is not an account file");
    TAccountContent content;
    content.Header = *ParseAccountHeader(bytes);
    if (content.Header.TrailerPosition > 0)
        content.Trailer = bytes.mid(content.Header.TrailerPosition - 1);
    // A large account is held in up to three forms on its way in (file, deciphered, decompressed):
    // each goes as soon as the next exists, so the peak stays near the largest two.
    QByteArray payload;
    const TWipeOnExit wipePayload(payload);
    {
        QByteArray compressed;
        const TWipeOnExit wipeCompressed(compressed);
        // The seal's outcome is not consulted here: the caller verified the password before.
        const QByteArray block = CipherBlockOf(bytes);
        plugins.DecryptAndCheck(password, block, method, true, compressed);
        const std::uint32_t cost = plugins.KeyDerivationCostOf(block, method);
        content.KeyCostBelowCurrent = cost != 0 && cost < plugins.CurrentKeyDerivationCost(method);
        bytes = QByteArray();
        payload = DecompressText(compressed);
    }
    if (payload.size() < 8 ||
        payload.left(8) != CheckValueText(Crc32(payload.constData() + 8, static_cast<std::size_t>(payload.size() - 8))))
        throw EPayloadCheckFailed();
    // The caller wipes the body once the tree is built from it; the body keeps the payload's
    // storage rather than a copy of it.
    content.Body = std::move(payload);
    content.Body.remove(0, 8);
    return content;
}

TAccountContent OpenAccountContent(TPluginHost& plugins, TOpenAccount& account, const QString& fileName,
                                   const QByteArray& password, const QString& method) {
    account.SetLoadedStamp(TFileStamp::Of(fileName));
    account.SetMethod(method);
    TAccountContent content = OpenAccountBytes(plugins, ReadAccountFileBytes(fileName), password, method);
    account.SetType(static_cast<TAccountType>(content.Header.AccountType));
    account.SetHint(content.Header.Hint);
    account.SetKeyCostBelowCurrent(content.KeyCostBelowCurrent);
    return content;
}

} // namespace kv
