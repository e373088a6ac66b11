#pragma once

#include "core/settings/Folders.h"
#include "core/settings/Options.h"
#include "core/storage/Backups.h"
#include "core/storage/FileLock.h"

namespace kv {

// The backup policy the account options ask for, with "%KVRoot%" in the folder resolved.
TBackupPolicy BackupPolicyFrom(const TOptions& options, const TFolders& folders);

// The backup folder of the account file `accountFile`, as its settings file beside it names it
// (the default when it names none).
QString BackupFolderOf(const QString& accountFile, const TFolders& folders);

// The lock the open account's file is held with: exclusive when "LockAccountFiles" is set,
// otherwise others may read it.
TLockMode LockModeFrom(const TOptions& options);

} // namespace kv
