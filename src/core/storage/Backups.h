#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv {

// What a save does about backups; the account's settings fill it in.
struct TBackupPolicy {
    bool Enabled = true;
    QString Folder;  // expanded backup folder
    int Depth = 300; // backups kept per account; 0 keeps them all
};

// The dated name of a backup: "Home (2008.03.03_09-05-07).~pwd".
QString BackupFileName(const QString& accountName, const QDateTime& when);

// A file is a backup of `accountName` when its name begins with the account's name, followed
// after optional blanks by "(", and the rest up to ".~pwd" holds no further "(".
bool IsBackupOf(const QString& fileName, const QString& accountName);

// The account's backups in `folder`, oldest first (names sorted without extension, locale
// order without regard to case; the dated names sort by date).
QStringList ListBackups(const QString& folder, const QString& accountName);

// Keeps a copy of `accountFile` in `folder` under a new dated name, made as a hard link (or a
// copy where the folder lies on another file system), so the account file itself never goes
// missing; the folder is flushed, so the backup is on disk before the account is replaced. A
// name that is already taken is left alone (two saves in one second make one backup). When no
// file of the name exists afterwards, `report` gets "Can't create backup file "<path>"!" and
// the caller goes on. Returns the backup's path, empty when none was made.
QString MakeBackup(const QString& accountFile, const QString& folder, const QDateTime& when,
                   const std::function<void(const QString&)>& report);

// Deletes the oldest backups of the account beyond `keep` (nothing when keep <= 0). Files that
// cannot be deleted are skipped.
void PruneBackups(const QString& folder, const QString& accountName, int keep);

// Removes the temporary files that killed copies of the account's backups left in `folder`
// (RemoveAbandonedTempFiles of every backup name). Call it only after a successful save.
void RemoveAbandonedBackupCopies(const QString& folder, const QString& accountName);

} // namespace kv
