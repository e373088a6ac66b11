/*
 * Names, finds, makes and prunes dated backups of an account file, each named "<account>
 * (yyyy.MM.dd_HH-mm-ss).~pwd". ListBackups picks names of that shape and sorts them by name.
 * Because the date is fixed-width, that order runs oldest first, so PruneBackups deletes from the
 * front. MakeBackup hard-links the account file under a backup name, copies it when linking fails,
 * and never overwrites a name already taken.
 */
#include "core/storage/Backups.h"

#include "core/util/AtomicFile.h"
#include "core/util/OwnFolder.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace kv {
namespace {

constexpr char kBackupExtension[] = ".~pwd";

QString BaseWithoutExtension(const QString& fileName) {
    // sizeof counts the terminator, hence the minus one. This drops the last 5 characters and is
    // meant only for names already known to end in ".~pwd".
    return fileName.left(fileName.size() - int(sizeof kBackupExtension - 1));
}

bool CopyIntoPlace(const QString& source, const QString& target) {
    // Copy to a private temporary beside the target, then link it in: link() never replaces an
    // existing name, so a taken name stays untouched and no partial backup ever carries it.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    TAtomicFile copy;
    if (!copy.Create(target))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return false;
        if (!copy.Write(chunk))
            return false;
    }
    return copy.CommitNoReplace();
}

} // namespace

QString BackupFileName(const QString& accountName, const QDateTime& when) {
    return accountName + QStringLiteral(" (") + when.toString(QStringLiteral("yyyy.MM.dd_HH-mm-ss")) +
           QStringLiteral(")") + QLatin1String(kBackupExtension);
}

bool IsBackupOf(const QString& fileName, const QString& accountName) {
    if (!fileName.endsWith(QLatin1String(kBackupExtension), Qt::CaseInsensitive))
        return false;
    if (!fileName.startsWith(accountName, Qt::CaseInsensitive))
        return false;
    const QString rest = BaseWithoutExtension(fileName).mid(accountName.size());
    // After the account name, only blanks may come before "(". For account "Work", "Worker
    // (…).~pwd" fails here, since "e" follows.
    int i = 0;
    while (i < rest.size() && rest[i] == QLatin1Char(' '))
        ++i;
    if (i >= rest.size() || rest[i] != QLatin1Char('('))
        return false;
    // A second "(" rejects the name, as in "Work (a) (b).~pwd".
    return !rest.mid(i + 1).contains(QLatin1Char('('));
}

QStringList ListBackups(const QString& folder, const QString& accountName) {
    QStringList backups;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (IsBackupOf(entry, accountName))
            backups << entry;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(backups.begin(), backups.end(), [&](const QString& a, const QString& b) {
        // Case-insensitive comparison without the extension; the fixed-width date makes this order
        // chronological for one account.
        return collator.compare(BaseWithoutExtension(a), BaseWithoutExtension(b)) < 0;
    });
    return backups;
}

QString MakeBackup(const QString& accountFile, const QString& folder, const QDateTime& when,
                   const std::function<void(const QString&)>& report) {
    const QFileInfo account(accountFile);
    if (!account.exists())
        return QString();
    MakeOwnFolder(folder);
    const QString target = QDir(folder).filePath(BackupFileName(account.completeBaseName(), when));
    // A name already taken is left as it is, and nothing is reported.
    if (QFileInfo::exists(target))
        return QString();
    const QByteArray from = QFile::encodeName(accountFile);
    const QByteArray to = QFile::encodeName(target);
    // When the name appeared between the check and the link (EEXIST), nothing is copied; the
    // existing target is then returned below.
    if (link(from.constData(), to.constData()) == 0)
        SyncFolder(folder);
    else if (errno != EEXIST)
        CopyIntoPlace(accountFile, target);
    // Both a failed copy and a failed open end here with the report.
    if (!QFileInfo::exists(target)) {
        if (report)
            report(QStringLiteral("Can't create backup file \"%1\"!").arg(target));
        return QString();
    }
    return target;
}

void PruneBackups(const QString& folder, const QString& accountName, int keep) {
    if (keep <= 0)
        return;
    const QStringList backups = ListBackups(folder, accountName);
    // All but the last `keep` entries go. With 7 backups and keep 5, entries 0 and 1 are removed;
    // keep 0 or below removes nothing.
    for (qsizetype i = 0; i + keep < backups.size(); ++i)
        QFile::remove(QDir(folder).filePath(backups[i]));
}

void RemoveAbandonedBackupCopies(const QString& folder, const QString& accountName) {
    // IsBackupOf decides which leftover temporaries in the folder belong to this account's
    // backups.
    RemoveAbandonedTempFiles(folder, [&accountName](const QString& name) { return IsBackupOf(name, accountName); });
}

} // namespace kv
