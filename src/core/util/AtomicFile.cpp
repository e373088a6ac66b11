#include "core/util/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

TAtomicFile::~TAtomicFile() {
    Abort();
}

bool TAtomicFile::Fail(const QString& what) {
    FError = QStringLiteral("%1 \"%2\": %3").arg(what, FTarget, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool TAtomicFile::Create(const QString& target) {
    Abort();
    FTarget = target;
    FCommitted = false;
    FTempPath = QFile::encodeName(target) + ".tmp-XXXXXX";
    FFd = mkostemp(FTempPath.data(), O_CLOEXEC);
    if (FFd < 0) {
        FTempPath.clear();
        return Fail(QStringLiteral("Cannot create a file beside"));
    }
    // Keep the permissions of the file being replaced; new files stay private (0600).
    struct stat old {};
    if (stat(QFile::encodeName(target).constData(), &old) == 0)
        fchmod(FFd, old.st_mode & 07777);
    return true;
}

bool TAtomicFile::Write(const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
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

void TAtomicFile::SyncFolder() {
    const QByteArray folder = QFile::encodeName(QFileInfo(FTarget).absolutePath());
    const int dir = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

bool TAtomicFile::Commit() {
    if (!Sync())
        return false;
    if (rename(FTempPath.constData(), QFile::encodeName(FTarget).constData()) != 0)
        return Fail(QStringLiteral("Cannot replace"));
    FCommitted = true;
    SyncFolder();
    return true;
}

bool TAtomicFile::CommitNoReplace() {
    if (!Sync())
        return false;
    if (link(FTempPath.constData(), QFile::encodeName(FTarget).constData()) != 0)
        return Fail(QStringLiteral("Cannot create"));
    unlink(FTempPath.constData());
    FCommitted = true;
    SyncFolder();
    return true;
}

void TAtomicFile::Abort() {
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

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    TAtomicFile file;
    const bool ok = file.Create(path) && file.Write(bytes) && file.Commit();
    if (!ok && error)
        *error = file.ErrorText();
    return ok;
}

} // namespace kv
