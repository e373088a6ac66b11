#include "core/storage/BackupRestore.h"

#include "core/storage/Backups.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv {
namespace {

// A rename that reports the system's reason.
bool Move(const QString& from, const QString& to, QString& error) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool SameBytes(const QString& first, const QString& second) {
    QFile a(first), b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd())
        if (a.read(64 * 1024) != b.read(64 * 1024))
            return false;
    return true;
}

} // namespace

QString BackupDateText(const QString& fileName) {
    const qsizetype open = fileName.lastIndexOf(QLatin1Char('('));
    const qsizetype close = fileName.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return fileName.mid(open + 1, close - open - 1).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QList<TBackupEntry> AccountBackups(const QString& folder, const QString& accountName) {
    QList<TBackupEntry> entries;
    // Each one found goes to the top: the newest comes first.
    for (const QString& name : ListBackups(folder, accountName)) {
        const QFileInfo info(QDir(folder).filePath(name));
        entries.prepend({info.absoluteFilePath(), BackupDateText(name), info.size()});
    }
    return entries;
}

TRestoreOutcome RestoreBackup(TPluginHost& plugins, const QString& accountFile, const QString& backup,
                              const QByteArray& password, const QDateTime& now,
                              const std::function<bool()>& askOpenNewer) {
    TRestoreOutcome outcome;
    outcome.Check = CheckAccountBeforeOpen(plugins, backup, password, askOpenNewer);
    if (outcome.Check.Result != TOpenCheck::ocOk)
        return outcome;
    const QFileInfo account(accountFile);
    if (account.exists()) {
        const QString aside =
            QDir(QFileInfo(backup).absolutePath()).filePath(BackupFileName(account.completeBaseName(), now));
        // A name taken already (a save in the same second) is kept: when it holds the account
        // file's very bytes (a save's backup is a link to the file), the file is safe there;
        // anything else is never overwritten and the restore is refused.
        if (QFileInfo::exists(aside)) {
            if (!SameBytes(accountFile, aside)) {
                outcome.Error = QStringLiteral("\"%1\" exists already").arg(aside);
                return outcome;
            }
        } else {
            if (!Move(accountFile, aside, outcome.Error))
                return outcome;
            outcome.MovedAside = aside;
        }
    }
    QString error;
    if (!Move(backup, accountFile, error)) {
        outcome.Error = error;
        if (!outcome.MovedAside.isEmpty() && Move(outcome.MovedAside, accountFile, error))
            outcome.MovedAside.clear();
        return outcome;
    }
    outcome.Restored = QFileInfo::exists(accountFile);
    return outcome;
}

} // namespace kv
