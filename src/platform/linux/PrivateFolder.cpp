#include "platform/linux/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace kv {

std::optional<QString> PrivateRuntimeFolder(const QString& runtimeDir, uid_t uid, QString* error) {
    const QString folder =
        runtimeDir.isEmpty() ? QStringLiteral("/tmp/korvane-%1").arg(uid) : runtimeDir + QStringLiteral("/korvane");
    const auto refuse = [&](const QString& why) -> std::optional<QString> {
        if (error)
            *error = folder + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    const QByteArray path = folder.toLocal8Bit();
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    if (lstat(path.constData(), &info) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("not a directory"));
    if (info.st_uid != uid)
        return refuse(QStringLiteral("owned by another user"));
    if ((info.st_mode & 077) != 0)
        return refuse(QStringLiteral("open to other users"));
    return folder + QLatin1Char('/');
}

} // namespace kv
