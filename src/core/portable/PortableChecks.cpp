/*
 * Checks a destination folder for a portable copy in a fixed order and returns the first failure,
 * which DestinationMessageKey maps to a language key. Free space and the write test look at the
 * nearest existing ancestor, since the destination may not exist yet; account files are judged by
 * their lock state.
 */
#include "core/portable/PortableChecks.h"

#include "core/storage/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace kv {

QString DestinationMessageKey(TDestinationProblem problem) {
    switch (problem) {
    case dpNone:
        break;
    case dpIncorrectPath:
        return QStringLiteral("msgIncorrectPath");
    case dpNotEnoughFreeSpace:
        return QStringLiteral("msgNotEnoughFreeSpace");
    case dpWriteProtected:
        return QStringLiteral("msgDriveIsWriteProtected");
    case dpCannotMoveAccounts:
        return QStringLiteral("msgImpossibleToMoveAccounts");
    }
    return QString();
}

bool IsValidDestinationPath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

QString ExistingBase(const QString& path) {
    // Climbs one level per turn; e.g. "/media/stick/new/sub" with only "/media/stick" existing
    // returns "/media/stick". "/" ends the loop even when it does not exist.
    QString current = QDir::cleanPath(path);
    while (!QFileInfo::exists(current) && current != QLatin1String("/"))
        current = QFileInfo(current).path();
    return current;
}

qint64 FreeBytes(const QString& path) {
    std::error_code error;
    const std::filesystem::space_info space =
        std::filesystem::space(QFile::encodeName(ExistingBase(path)).toStdString(), error);
    if (error)
        return -1;
    return qint64(space.available);
}

bool CanWriteTo(const QString& folder) {
    const QString base = ExistingBase(folder);
    if (!QFileInfo(base).isDir())
        return false;
    // A name collision (EEXIST) tries a new name, up to eight times; any other error, such as a
    // read-only medium or no permission, answers false at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name =
            QStringLiteral(".kv-write-test-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(QDir(base).filePath(name));
        // O_EXCL makes creation fail instead of opening an existing file, so the unlink below only
        // ever removes the file made here.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.constData());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool CanMoveAccounts(const QStringList& accountFiles) {
    for (const QString& file : accountFiles) {
        if (AccountFileAccessState(file) != asFree)
            return false;
    }
    return true;
}

TDestinationProblem CheckDestination(const QString& destination, qint64 requiredBytes, bool moveAccounts,
                                     const QStringList& accountFiles) {
    if (!IsValidDestinationPath(destination))
        return dpIncorrectPath;
    const qint64 free = FreeBytes(destination);
    // Unknown free space (-1) refuses the destination just like too little space; a requiredBytes
    // of 0 passes any known amount.
    if (free < 0 || free < requiredBytes)
        return dpNotEnoughFreeSpace;
    if (!CanWriteTo(destination))
        return dpWriteProtected;
    // Lock states are checked only when moving; a plain copy leaves the accounts in place.
    if (moveAccounts && !CanMoveAccounts(accountFiles))
        return dpCannotMoveAccounts;
    return dpNone;
}

} // namespace kv
