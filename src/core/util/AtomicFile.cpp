/*
 * Writes a file through a temporary file beside it and a rename, so the target holds either its
 * old contents or its new ones. Create makes the temporary and marks it with an OFD write lock.
 * Write and then Commit (rename, replacing the target) or CommitNoReplace (hard link, failing when
 * the target exists) finish the write. Abort or the destructor remove a temporary that was not
 * committed. RemoveAbandonedTempFiles deletes temporaries that match the name pattern and that no
 * one holds a lock on.
 */
#include "core/util/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

constexpr char kTempInfix[] = ".tmp-";
constexpr qsizetype kTempSuffixLength = 6; // the "XXXXXX" mkostemp replaces

// mkostemp fills the six places with letters and digits, so "a.tmp-Ab3xYz" passes and
// "a.tmp-ab.cd1" fails on the dot.
bool IsTempSuffix(const QByteArray& suffix) {
    if (suffix.size() != kTempSuffixLength)
        return false;
    for (const char c : suffix) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// True when some open file description holds a lock on the file behind `fd`; also true when
// the file system cannot tell, so that nothing is removed on a guess.
bool AnyoneHoldsLock(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return true;
    // OFD locks conflict across open file descriptions even within this process, so a temporary
    // this program is still writing shows as locked too.
    return probe.l_type != F_UNLCK;
}

} // namespace

TAtomicFile::~TAtomicFile() {
    Abort();
}

bool TAtomicFile::Fail(const QString& what) {
    // errno is read here, so Fail must come straight after the failing call, before anything else
    // can change it.
    FError = QStringLiteral("%1 \"%2\": %3").arg(what, FTarget, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool TAtomicFile::Create(const QString& target) {
    // Reusing the object first drops its earlier descriptor and any uncommitted temporary.
    Abort();
    FTarget = target;
    FCommitted = false;
    // Keeping the temporary in the target's folder keeps both on one file system, which rename
    // needs to be atomic.
    FTempPath = QFile::encodeName(target) + ".tmp-XXXXXX";
    // mkostemp writes the real name over the XXXXXX in FTempPath's buffer, so FTempPath names the
    // created file from here on.
    FFd = mkostemp(FTempPath.data(), O_CLOEXEC);
    if (FFd < 0) {
        FTempPath.clear();
        return Fail(QStringLiteral("Cannot create a file beside"));
    }
    // Marks the file as being written. A file system without locks refuses this; the write goes
    // on, and the clean-up there leaves every temporary file alone.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    fcntl(FFd, F_OFD_SETLK, &lock);
    // Keep the permissions of the file being replaced; new files stay private (0600).
    struct stat old {};
    if (stat(QFile::encodeName(target).constData(), &old) == 0)
        fchmod(FFd, old.st_mode & 07777);
    return true;
}

bool TAtomicFile::Write(const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // write may store fewer bytes than asked; the loop goes on from where it stopped and retries
    // after EINTR.
    while (left > 0) {
        const ssize_t n = write(FFd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(QStringLiteral("Cannot write"));
        }
        p += n;
        left -= n;
    }
    return true;
}

bool TAtomicFile::Sync() {
    if (fsync(FFd) != 0)
        return Fail(QStringLiteral("Cannot flush"));
    return true;
}

void SyncFolder(const QString& folder) {
    const int dir = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

bool TAtomicFile::Commit() {
    if (!Sync())
        return false;
    // The data is synced first, so the target name never leads to contents that are not yet on
    // disk.
    if (rename(FTempPath.constData(), QFile::encodeName(FTarget).constData()) != 0)
        return Fail(QStringLiteral("Cannot replace"));
    // Set after the rename, so Abort does not unlink the temporary's former name.
    FCommitted = true;
    // The folder is synced so that the rename, a change to the folder's entries, outlasts a crash.
    SyncFolder(QFileInfo(FTarget).absolutePath());
    return true;
}

bool TAtomicFile::CommitNoReplace() {
    if (!Sync())
        return false;
    // link fails when the target already exists, so an existing file is never overwritten.
    if (link(FTempPath.constData(), QFile::encodeName(FTarget).constData()) != 0)
        return Fail(QStringLiteral("Cannot create"));
    unlink(FTempPath.constData());
    FCommitted = true;
    SyncFolder(QFileInfo(FTarget).absolutePath());
    return true;
}

void TAtomicFile::Abort() {
    // The descriptor is closed here even after a commit; Release is the way to keep it.
    if (FFd >= 0) {
        close(FFd);
        FFd = -1;
    }
    if (!FCommitted && !FTempPath.isEmpty())
        unlink(FTempPath.constData());
    FTempPath.clear();
}

int TAtomicFile::Release() {
    return std::exchange(FFd, -1);
}

void RemoveAbandonedTempFiles(const QString& target) {
    const QFileInfo info(target);
    const QString name = info.fileName();
    RemoveAbandonedTempFiles(info.absolutePath(), [&name](const QString& fileName) { return fileName == name; });
}

void RemoveAbandonedTempFiles(const QString& folder, const std::function<bool(const QString& fileName)>& isTarget) {
    const int dir = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // ".tmp-" is 5 characters (sizeof counts the terminating zero) plus the 6 of the suffix, 11 in
    // all: "data.tmp-a1B2c3" gives the base "data".
    constexpr qsizetype kTailLength = sizeof kTempInfix - 1 + kTempSuffixLength;
    // closedir closes the descriptor it was given, so a duplicate is passed and dir stays open for
    // openat and unlinkat.
    DIR* listing = fdopendir(dup(dir));
    QList<QByteArray> names;
    if (listing) {
        while (const dirent* entry = readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name.size() > kTailLength && name.mid(name.size() - kTailLength).startsWith(kTempInfix) &&
                IsTempSuffix(name.right(kTempSuffixLength)) &&
                isTarget(QFile::decodeName(name.left(name.size() - kTailLength))))
                names << name;
        }
        closedir(listing);
    }
    for (const QByteArray& name : names) {
        // O_NOFOLLOW makes a symlink fail to open so it is skipped; O_NONBLOCK keeps a FIFO from
        // blocking the open.
        const int fd = openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Removed only while the name still leads to the file whose locks were looked at.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && !AnyoneHoldsLock(fd) &&
            fstatat(dir, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            unlinkat(dir, name.constData(), 0);
        close(fd);
    }
    close(dir);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    TAtomicFile file;
    // Each step runs only after the one before succeeds; on failure the destructor's Abort removes
    // the temporary.
    const bool ok = file.Create(path) && file.Write(bytes) && file.Commit();
    if (!ok && error)
        *error = file.ErrorText();
    return ok;
}

} // namespace kv
