/*
 * Checks how the storage options turn into a backup policy and a file lock mode. With backups left
 * off, the folder is the default "Accounts/Backup/" under a portable Data folder and the depth is
 * 50. A custom folder gains a trailing slash and a depth of 0 is kept as it is.
 */
#include "core/settings/StorageSettings.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(StorageSettingsTest, BackupPolicyAndLockModeFollowTheOptions) {
    TFolders folders;
    folders.Program = QStringLiteral("/media/stick/Korvane/");
    folders.Data = folders.Program;
    folders.Portable = true;
    TOptions options(folders);
    TBackupPolicy policy = BackupPolicyFrom(options, folders);
    EXPECT_FALSE(policy.Enabled);
    EXPECT_EQ(policy.Folder, QStringLiteral("/media/stick/Korvane/Accounts/Backup/"));
    EXPECT_EQ(policy.Depth, 50);

    options.BackupEnabled = true;
    options.BackupDir = QStringLiteral("/srv/backups");
    options.BackupDeep = 0;
    policy = BackupPolicyFrom(options, folders);
    EXPECT_TRUE(policy.Enabled);
    EXPECT_EQ(policy.Folder, QStringLiteral("/srv/backups/"));
    EXPECT_EQ(policy.Depth, 0);

    // The lock mode stays lmDenyWrite until LockAccountFiles is set, which makes it lmExclusive.
    EXPECT_EQ(LockModeFrom(options), TLockMode::lmDenyWrite);
    options.LockAccountFiles = true;
    EXPECT_EQ(LockModeFrom(options), TLockMode::lmExclusive);
}

} // namespace
} // namespace kv
