#include "core/storage/FileLock.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kv {
namespace {

std::function<void(const QString&)>& WarningHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

std::atomic<bool> gWarnedNoLocks{false};

void WarnNoLocks() {
    if (gWarnedNoLocks.exchange(true))
        return;
    const QString text = QStringLiteral(
        "The file system of the account does not support file locks; the account is not protected against "
        "being changed by two programs at once.");
    if (WarningHandler())
        WarningHandler()(text);
}

bool RefusesLocks(int error) {
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP;
}

struct flock WholeFile(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fl;
}

// The strongest lock other descriptions hold on the file behind `fd`: F_UNLCK, F_RDLCK or
// F_WRLCK. -1 when the file system cannot tell.
int ConflictingLock(int fd) {
    struct flock probe = WholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return -1;
    if (probe.l_type == F_UNLCK)
        return F_UNLCK;
    probe = WholeFile(F_RDLCK);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return -1;
    return probe.l_type == F_UNLCK ? F_RDLCK : F_WRLCK;
}

// Whether new files can be made in the file's folder: a read-only mount, or a folder this
// user cannot write, makes the account read-only. Permissions are only looked at, never changed.
bool FolderIsWritable(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct statvfs vfs {};
    if (statvfs(folder.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return false;
    return access(folder.constData(), W_OK) == 0;
}

// A file this user may not write (its mode, an immutable flag) cannot take the exclusive lock,
// which needs the file open for writing: it opens read-only like a file in a read-only folder,
// not as one in use. A file that does not exist yet is writable.
bool FileIsWritable(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return access(name.constData(), F_OK) != 0 || access(name.constData(), W_OK) == 0;
}

} // namespace

TFileLock::~TFileLock() {
    Release();
}

TFileLock::TFileLock(TFileLock&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}

TFileLock& TFileLock::operator=(TFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        FFd = std::exchange(other.FFd, -1);
    }
    return *this;
}

bool TFileLock::Acquire(const QString& path, TLockMode mode) {
    Release();
    if (mode == TLockMode::lmNone)
        return false;
    const int flags = (mode == TLockMode::lmExclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    // A save renames a new file over the path, and its old file's lock ends with it: a lock
    // taken on the old file in that moment guards nothing, so it is taken again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = open(QFile::encodeName(path).constData(), flags);
        if (fd < 0 || !AcquireOn(fd, mode))
            return false;
        if (IsSameFile(FFd, path))
            return true;
        Release();
    }
    return false;
}

bool TFileLock::AcquireOn(int fd, TLockMode mode) {
    Release();
    struct flock fl = WholeFile(mode == TLockMode::lmExclusive ? F_WRLCK : F_RDLCK);
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int error = errno;
        if (!RefusesLocks(error)) {
            close(fd);
            return false;
        }
        // Some network file systems refuse locks: keep the description as the handle, so the
        // session still works, and say once that it is unprotected.
        WarnNoLocks();
    }
    FFd = fd;
    return true;
}

void TFileLock::Release() {
    if (FFd >= 0) {
        close(FFd);
        FFd = -1;
    }
}

TAccessState AccountFileAccessState(const QString& path) {
    const TAccessState base = FolderIsWritable(path) && FileIsWritable(path) ? asFree : asReadOnlyMedium;
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return base;
    const int held = ConflictingLock(fd);
    close(fd);
    if (held == -1) {
        WarnNoLocks();
        return base;
    }
    if (held == F_UNLCK)
        return base;
    if (held == F_RDLCK)
        return base == asReadOnlyMedium ? asReadOnlyMedium : asReadOnlyInUse;
    return asLockedElsewhere;
}

bool IsLockedByOthers(const QString& path, int ownFd) {
    // Asked through our own description, our own lock does not count as a conflict.
    if (ownFd >= 0 && IsSameFile(ownFd, path)) {
        const int held = ConflictingLock(ownFd);
        return held == F_RDLCK || held == F_WRLCK;
    }
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int held = ConflictingLock(fd);
    close(fd);
    return held == F_RDLCK || held == F_WRLCK;
}

bool IsSameFile(int fd, const QString& path) {
    struct stat a {};
    struct stat b {};
    if (fstat(fd, &a) != 0 || stat(QFile::encodeName(path).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsSameFile(const QString& first, const QString& second) {
    if (QFileInfo(first).absoluteFilePath() == QFileInfo(second).absoluteFilePath())
        return true;
    struct stat a {};
    struct stat b {};
    if (stat(QFile::encodeName(first).constData(), &a) != 0 || stat(QFile::encodeName(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void SetLockWarningHandler(std::function<void(const QString&)> handler) {
    WarningHandler() = std::move(handler);
}

} // namespace kv
