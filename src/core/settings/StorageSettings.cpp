#include "core/settings/StorageSettings.h"

namespace kv {

TBackupPolicy BackupPolicyFrom(const TOptions& options, const TFolders& folders) {
    TBackupPolicy policy;
    policy.Enabled = options.BackupEnabled;
    policy.Folder = ExpandRootPlaceholder(options.BackupDir, folders.Program);
    policy.Depth = options.BackupDeep;
    return policy;
}

TLockMode LockModeFrom(const TOptions& options) {
    return options.LockAccountFiles ? TLockMode::lmExclusive : TLockMode::lmDenyWrite;
}

} // namespace kv
