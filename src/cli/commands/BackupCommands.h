#pragma once

#include <QStringList>

namespace kv::cli {

// An account's backups: listed, one put back, and the master password changed.
struct TBackupCommands {
    // backups FILE.pwd: date, size and path of each backup, the newest first.
    static int List(const QStringList& arguments);
    // restore-backup FILE.pwd BACKUP: the backup, opened with its password (standard input),
    // replaces the account file, which is kept as a backup of its own.
    static int Restore(const QStringList& arguments);
    // passwd FILE.pwd: the old password, then the new one twice.
    static int ChangePassword(const QStringList& arguments);
};

} // namespace kv::cli
