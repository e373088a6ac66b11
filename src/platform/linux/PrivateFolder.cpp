/*
 * Creates or checks the per-user runtime folder and accepts it only after a series of lstat
 * checks, reporting the first one that fails.
 */
#include "platform/linux/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace kv {

std::optional<QString> PrivateRuntimeFolder(const QString& runtimeDir, uid_t uid, TPrivateFolderRefusal* refusal) {
    // For example, uid 1000 with no runtime dir gives /tmp/korvane-1000, and /run/user/1000 gives
    // /run/user/1000/korvane.
    const QString folder =
        runtimeDir.isEmpty() ? QStringLiteral("/tmp/korvane-%1").arg(uid) : runtimeDir + QStringLiteral("/korvane");
    const auto refuse = [&](TPrivateFolderFault fault, const QString& systemError = QString()) {
        if (refusal)
            *refusal = {fault, folder, systemError};
        return std::optional<QString>();
    };
    const QByteArray path = folder.toLocal8Bit();
    // EEXIST is accepted because an existing folder then goes through the same checks as a new
    // one; the 0700 mode is further limited by the umask.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(pffCannotCreate, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    // lstat, not stat, so a symlink at the path is seen as a link and refused rather than
    // followed.
    if (lstat(path.constData(), &info) != 0)
        return refuse(pffCannotCreate, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return refuse(pffLink);
    if (!S_ISDIR(info.st_mode))
        return refuse(pffNotFolder);
    if (info.st_uid != uid)
        return refuse(pffOtherOwner);
    // Any group or other permission bit refuses the folder, so mode 0750 fails while 0700 passes.
    if ((info.st_mode & 077) != 0)
        return refuse(pffOpenToOthers);
    return folder + QLatin1Char('/');
}

} // namespace kv
