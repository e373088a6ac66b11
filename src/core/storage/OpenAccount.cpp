/*
 * Holds the open account's identity, master password and file lock. TFileStamp records the stat
 * data of the account file, file paths are built from the folder and the name, and locking is
 * delegated to a single TFileLock. The password may be XOR-masked with a random pad from
 * libsodium; SetPassword and the destructor wipe both buffers, and FMasked makes masking and
 * unmasking do nothing when repeated.
 */
#include "core/storage/OpenAccount.h"

#include "core/storage/PluginHost.h"
#include "core/util/SecureMemory.h"

#include <QFile>

#include <sodium.h>

#include <sys/stat.h>

namespace kv {
namespace {

TFileStamp FromStat(const struct stat& st) {
    TFileStamp stamp;
    // Seconds and nanoseconds are merged into one count, so two writes within the same second
    // still give different stamps.
    stamp.ModifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    stamp.Size = st.st_size;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    return stamp;
}

} // namespace

TFileStamp TFileStamp::Of(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return FromStat(st);
}

TFileStamp TFileStamp::OfFd(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return {};
    return FromStat(st);
}

TOpenAccount::TOpenAccount()
    : FName(QStringLiteral("Default User")), FPassword(kInitialMasterPassword),
      FMethod(QLatin1String(kDefaultNoneMethod)) {}

TOpenAccount::~TOpenAccount() {
    WipeBytes(FPassword);
    WipeBytes(FPad);
}

void TOpenAccount::SetFolder(const QString& folder) {
    FFolder = folder;
    // The slash is added only to a non-empty folder, so an empty folder leaves AccountFile() a
    // bare relative name.
    if (!FFolder.isEmpty() && !FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
}

void TOpenAccount::SetPassword(const QByteArray& password) {
    WipeBytes(FPassword);
    WipeBytes(FPad);
    FMasked = false;
    FPassword = password;
}

void TOpenAccount::MaskPassword() {
    if (FMasked || FPassword.isEmpty())
        return;
    // Mask a private copy: another holder of the shared bytes keeps its own value.
    FPassword.detach();
    // The pad has one random byte per password byte; XOR with the same pad restores the byte. For
    // example, 0x41 ^ 0x9C = 0xDD, and 0xDD ^ 0x9C = 0x41.
    FPad.resize(FPassword.size());
    randombytes_buf(FPad.data(), size_t(FPad.size()));
    for (qsizetype i = 0; i < FPassword.size(); ++i)
        FPassword[i] = char(FPassword[i] ^ FPad[i]);
    FMasked = true;
}

void TOpenAccount::UnmaskPassword() {
    if (!FMasked)
        return;
    for (qsizetype i = 0; i < FPassword.size(); ++i)
        FPassword[i] = char(FPassword[i] ^ FPad[i]);
    WipeBytes(FPad);
    FMasked = false;
}

QString TOpenAccount::AccountFile() const {
    return FFolder + FName + QStringLiteral(".pwd");
}

QString TOpenAccount::SettingsFile() const {
    return FFolder + FName + QStringLiteral(".ini");
}

bool TOpenAccount::LockAccountFile(TLockMode mode) {
    if (mode == TLockMode::lmNone)
        return false;
    // A held lock of the same mode is kept only while it still sits on the file the path names;
    // after a save has renamed a new file over the path, this test fails and the lock is taken
    // anew.
    if (FLock.IsHeld() && FLockMode == mode && IsSameFile(FLock.Fd(), AccountFile()))
        return true;
    // Our own lock on another description would conflict with the new one.
    UnlockAccountFile();
    TFileLock lock;
    if (!lock.Acquire(AccountFile(), mode))
        return false;
    // The new lock replaces the old one only after it has been acquired, so a failed Acquire
    // leaves no lock held at all.
    FLock = std::move(lock);
    FLockMode = mode;
    return true;
}

bool TOpenAccount::UnlockAccountFile() {
    if (!FLock.IsHeld())
        return false;
    FLock.Release();
    FLockMode = TLockMode::lmNone;
    return true;
}

void TOpenAccount::AdoptLock(TFileLock&& lock, TLockMode mode) {
    // The move assignment releases any description FLock held before taking over the new one.
    FLock = std::move(lock);
    FLockMode = mode;
}

} // namespace kv
