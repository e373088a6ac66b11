/*
 * Creates a uniquely named file of mode 0600 beside a target through mkostemp, then renames it
 * over the target or deletes it. Create first removes any earlier file it made. Commit clears the
 * path, so the destructor's Remove leaves the renamed file alone.
 */
#include "core/exchange/PrivateTempFile.h"

#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

TPrivateTempFile::~TPrivateTempFile() {
    Remove();
}

bool TPrivateTempFile::Create(const QString& target) {
    Remove();
    FTarget = target;
    FError.clear();
    QByteArray path = QFile::encodeName(target) + ".tmp-XXXXXX";
    // mkostemp fills in the XXXXXX of the buffer in place, and O_CLOEXEC keeps the descriptor out
    // of child processes.
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0 || fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        if (fd >= 0) {
            close(fd);
            unlink(path.constData());
        }
        FError = QStringLiteral("Can't create file ") + target;
        return false;
    }
    close(fd);
    FPath = QFile::decodeName(path);
    return true;
}

bool TPrivateTempFile::Commit() {
    const QByteArray path = QFile::encodeName(FPath);
    struct stat info {};
    // lstat refuses a path that is now a link or not a regular file before the mode is reset and
    // the rename replaces the target.
    if (FPath.isEmpty() || lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 ||
        std::rename(path.constData(), QFile::encodeName(FTarget).constData()) != 0) {
        FError = QStringLiteral("Can't create file ") + FTarget;
        return false;
    }
    FPath.clear();
    return true;
}

void TPrivateTempFile::Remove() {
    if (!FPath.isEmpty())
        unlink(QFile::encodeName(FPath).constData());
    FPath.clear();
}

} // namespace kv
