#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace kv {

bool MakeOwnFolder(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !MakeOwnFolder(parent))
        return false;
    const QByteArray name = QFile::encodeName(absolute);
    const bool made = ::mkdir(name.constData(), 0700) == 0;
    if (!made && errno != EEXIST)
        return false;
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // mkdir takes the umask off the mode: a umask that takes from 0700 is put right on the folder
    // just made (one that appeared meanwhile is not ours to change).
    if (made && (info.st_mode & 07777) != 0700)
        ::chmod(name.constData(), 0700);
    return true;
}

} // namespace kv
