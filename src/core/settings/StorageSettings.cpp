/*
 * Derives storage settings from account options: the backup policy with its folder resolved
 * against the program folder, the backup folder that an account file's own settings file names,
 * and the file lock mode.
 */
#include "core/settings/StorageSettings.h"

#include <QFileInfo>

namespace kv {

TBackupPolicy BackupPolicyFrom(const TOptions& options, const TFolders& folders) {
    TBackupPolicy policy;
    policy.Enabled = options.BackupEnabled;
    policy.Folder = ExpandRootPlaceholder(options.BackupDir, folders.Program);
    policy.Depth = options.BackupDeep;
    return policy;
}

QString BackupFolderOf(const QString& accountFile, const TFolders& folders) {
    const QFileInfo file(accountFile);
    TOptions options(folders);
    // The settings file is the account file's path up to its last dot, plus ".ini", so
    // "dir/a.b.pwd" reads "dir/a.b.ini".
    options.Load(file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".ini"));
    return BackupPolicyFrom(options, folders).Folder;
}

TLockMode LockModeFrom(const TOptions& options) {
    return options.LockAccountFiles ? TLockMode::lmExclusive : TLockMode::lmDenyWrite;
}

} // namespace kv
