/*
 * Tests how account-file locks are reported and taken. AccountFileAccessState classifies a path as
 * free, read-only in use, locked elsewhere or on a read-only medium. TOpenAccount::LockAccountFile
 * takes, fails or switches its own lock. IsLockedByOthers ignores the descriptor it is given. Each
 * test writes a small account file into a fresh temporary folder. Locks held by
 * kvtest::TLockHolder last only for its scope, so each block starts from a free file.
 */
#include "core/storage/FileLock.h"

#include "core/storage/OpenAccount.h"
#include "unit/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kv {
namespace {

class FileLockTest : public ::testing::Test {
protected:
    FileLockTest() {
        FFile = FDir.filePath(QStringLiteral("Home.pwd"));
        kvtest::WriteAll(FFile, "KV02.900 some account");
    }
    QTemporaryDir FDir;
    QString FFile;
};

TEST_F(FileLockTest, AccessStateFollowsOtherHoldersLocks) {
    EXPECT_EQ(AccountFileAccessState(FFile), asFree);
    EXPECT_EQ(AccountFileAccessState(FDir.filePath(QStringLiteral("missing.pwd"))), asFree);
    {
        // False asks for a shared read lock, which the state asReadOnlyInUse below confirms.
        kvtest::TLockHolder reader(FFile, false);
        ASSERT_TRUE(reader.Locked());
        EXPECT_EQ(AccountFileAccessState(FFile), asReadOnlyInUse);
        EXPECT_TRUE(IsLockedByOthers(FFile, -1));
        // A second copy may share the read lock but cannot take the file exclusively.
        TOpenAccount account;
        account.SetFolder(FDir.path());
        account.SetName(QStringLiteral("Home"));
        EXPECT_TRUE(account.LockAccountFile(TLockMode::lmDenyWrite));
        EXPECT_TRUE(IsLockedByOthers(FFile, account.LockFd())) << "the other reader still counts";
        // The exclusive request fails against the other reader, and the next line shows the failed
        // attempt leaves this account holding no lock, not even the deny-write lock it just had.
        EXPECT_FALSE(account.LockAccountFile(TLockMode::lmExclusive));
        EXPECT_FALSE(account.IsAccountFileLocked());
    }
    {
        kvtest::TLockHolder writer(FFile, true);
        ASSERT_TRUE(writer.Locked());
        EXPECT_EQ(AccountFileAccessState(FFile), asLockedElsewhere);
        TOpenAccount account;
        account.SetFolder(FDir.path());
        account.SetName(QStringLiteral("Home"));
        // A writer's lock refuses even the shared deny-write lock.
        EXPECT_FALSE(account.LockAccountFile(TLockMode::lmDenyWrite));
    }
    EXPECT_EQ(AccountFileAccessState(FFile), asFree) << "locks end with their holder";
}

TEST_F(FileLockTest, OwnLockIsNotAnotherHolder) {
    TOpenAccount account;
    account.SetFolder(FDir.path());
    account.SetName(QStringLiteral("Home"));
    // Mode lmNone takes no lock and reports false.
    EXPECT_FALSE(account.LockAccountFile(TLockMode::lmNone));
    ASSERT_TRUE(account.LockAccountFile(TLockMode::lmExclusive));
    EXPECT_FALSE(IsLockedByOthers(FFile, account.LockFd()));
    EXPECT_EQ(AccountFileAccessState(FFile), asLockedElsewhere) << "a fresh open sees our own lock";
    // Switching the mode replaces our own lock instead of conflicting with it.
    ASSERT_TRUE(account.LockAccountFile(TLockMode::lmDenyWrite));
    EXPECT_EQ(AccountFileAccessState(FFile), asReadOnlyInUse);
    kvtest::TLockHolder reader(FFile, false);
    EXPECT_TRUE(reader.Locked()) << "deny-write lets others read";
}

TEST_F(FileLockTest, ReadOnlyFolderMakesStateThreeWithoutTouchingPermissions) {
    // The folder loses write permission while the file keeps 0644, so only the folder makes the
    // medium read-only.
    chmod(QFile::encodeName(FDir.path()).constData(), 0555);
    chmod(QFile::encodeName(FFile).constData(), 0644);
    struct stat before {};
    stat(QFile::encodeName(FFile).constData(), &before);
    // Run unprivileged, since a superuser's access ignores these mode bits; the mode is compared
    // before and after to show the check changed nothing.
    const int state = kvtest::RunUnprivileged([&] { return int(AccountFileAccessState(FFile)); });
    struct stat after {};
    stat(QFile::encodeName(FFile).constData(), &after);
    chmod(QFile::encodeName(FDir.path()).constData(), 0700);
    EXPECT_EQ(state, asReadOnlyMedium);
    EXPECT_EQ(before.st_mode, after.st_mode);
}

TEST_F(FileLockTest, AFileWithoutWritePermissionOpensReadOnlyNotAsInUse) {
    // The folder is writable, the file is not: the exclusive lock, which needs the file open
    // for writing, cannot be had, yet nobody else holds the file.
    chmod(QFile::encodeName(FDir.path()).constData(), 0777);
    chmod(QFile::encodeName(FFile).constData(), 0444);
    const int result = kvtest::RunUnprivileged([&] {
        TFileLock shared;
        // Two results are packed into one int, state times ten plus one if the shared lock was
        // had, and are split again with divide and remainder below.
        return int(AccountFileAccessState(FFile)) * 10 + (shared.Acquire(FFile, TLockMode::lmDenyWrite) ? 1 : 0);
    });
    // The folder's permissions are restored before the expectations are checked.
    chmod(QFile::encodeName(FDir.path()).constData(), 0700);
    EXPECT_EQ(result / 10, asReadOnlyMedium);
    EXPECT_EQ(result % 10, 1) << "a reader still opens it";
    EXPECT_EQ(AccountFileAccessState(FDir.filePath(QStringLiteral("new.pwd"))), asFree) << "a file to be made";
}

} // namespace
} // namespace kv
