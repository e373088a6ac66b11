#pragma once

#include "core/storage/AccountChecks.h"

#include <QDateTime>
#include <QList>
#include <QTemporaryDir>
#include <QString>

#include <functional>
#include <memory>

namespace kv {

class TPluginHost;

// One backup of an account as the restore dialog and the command line list it.
struct TBackupEntry {
    QString Path;
    QString DateText; // "2008.03.03 09-05-07": the part between the parentheses, "_" as a blank
    qint64 Size = 0;
};

// The account's backups in `folder`, the newest first.
QList<TBackupEntry> AccountBackups(const QString& folder, const QString& accountName);

// The date part of a backup's name, "_" replaced by a blank; empty when it has none.
QString BackupDateText(const QString& fileName);

// How putting a backup back went.
struct TRestoreOutcome {
    // The checks of an opening, run on the backup with the given password; nothing is moved
    // unless they pass.
    TOpenCheckResult Check;
    bool Restored = false;
    // The backup the replaced account file was kept as (empty when there was none, or when a
    // backup of the same second already held its bytes).
    QString MovedAside;
    // A failed move: the system's text; the files are as they were.
    QString Error;
};

// Puts `backup` back as `accountFile`. The backup first passes every check of an opening with
// `password` (a file of a newer version only when `askOpenNewer` agrees); `beforeMove` runs once
// they have passed, before anything is moved (the session writes its pending changes there).
// Then the account file, when there is one, is kept in the backup's folder under a new dated
// name (as of `now`; when a save of the same second took that name with other bytes, the next
// free second's), and the backup replaces the account file in one step (across file systems: a
// synced copy renamed over it), so there is no moment without an account file. On a failure
// the files are as they were. Advisory locks do not stop this.
TRestoreOutcome RestoreBackup(TPluginHost& plugins, const QString& accountFile, const QString& backup,
                              const QByteArray& password, const QDateTime& now,
                              const std::function<bool()>& askOpenNewer = {},
                              const std::function<void()>& beforeMove = {});

// A backup opened read-only: a copy of it under its own name with ".pwd", beside a copy of its
// account's settings, in a folder of its own (mode 0700) inside `privateFolder`; the files are
// mode 0600. The folder and everything in it (a ".bak" made on opening included) go when the
// object does. The backup itself is only read.
class TBackupViewCopy {
public:
    // The copy, or nothing with `error` set (the system's text).
    static std::unique_ptr<TBackupViewCopy> Make(const QString& privateFolder, const QString& backup,
                                                 const QString& accountSettingsFile, QString* error);
    // The account file to open.
    const QString& AccountFile() const { return FAccountFile; }

private:
    explicit TBackupViewCopy(const QString& folderTemplate) : FFolder(folderTemplate) {}
    QTemporaryDir FFolder;
    QString FAccountFile;
};

} // namespace kv
