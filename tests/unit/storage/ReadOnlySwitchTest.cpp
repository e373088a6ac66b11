/*
 * Tests LeaveReadOnly and EnterReadOnly on a real account file in a temporary folder.
 * LeaveReadOnly must find the file free of other locks, take the requested lock and call the
 * reload callback only when the file's stamp differs from the one recorded at load; a refused
 * switch or a failed reload leaves the session read-only with no lock held. EnterReadOnly writes
 * the settings, sets ReadOnly and gives the lock back. Other parties' locks come from
 * kvtest::TLockHolder, and the read-only folder case runs unprivileged.
 */
#include "core/storage/ReadOnlySwitch.h"

#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace kv {
namespace {

// An account "Home" opened read-only: its file exists, was loaded (stamp remembered) and no
// lock of this copy is held.
class ReadOnlySwitchTest : public ::testing::Test {
protected:
    // The stamp taken right after writing is what LeaveReadOnly compares against, so an untouched
    // file needs no reload.
    ReadOnlySwitchTest() {
        FAccount.SetFolder(FDir.path());
        FAccount.SetName(QStringLiteral("Home"));
        kvtest::WriteAll(FAccount.AccountFile(), "KV02.900 version one");
        FAccount.SetLoadedStamp(TFileStamp::Of(FAccount.AccountFile()));
        FOptions.ReadOnly = true;
    }
    // Counts the reloads and answers them with `reloadWorks`.
    std::function<bool()> Reload() {
        // Each call counts in FReloads; on success it records the file's present stamp as loaded,
        // so a later LeaveReadOnly sees the file as unchanged.
        return [this] {
            ++FReloads;
            if (FReloadWorks)
                FAccount.SetLoadedStamp(TFileStamp::Of(FAccount.AccountFile()));
            return FReloadWorks;
        };
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    // FOptions is built from FFolders, so FFolders must be declared first to be constructed first.
    TOptions FOptions{FFolders};
    TOpenAccount FAccount;
    int FReloads = 0;
    bool FReloadWorks = true;
};

TEST_F(ReadOnlySwitchTest, LeavingNeedsAFreeFileThenTakesTheLock) {
    struct TCase {
        const char* Holder; // "", "read", "write"
        TLeaveReadOnly Outcome;
        const char* Key;
    };
    const TCase cases[] = {
        {"read", TLeaveReadOnly::lrRefused, "msgCannotExitFromReadOnlyMode"},
        {"write", TLeaveReadOnly::lrRefused, "msgCannotExitFromReadOnlyMode"},
        {"", TLeaveReadOnly::lrLeft, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Holder);
        FOptions.ReadOnly = true;
        // Each case starts read-only and unlocked, because a case that leaves holds the lock
        // afterwards.
        FAccount.UnlockAccountFile();
        std::unique_ptr<kvtest::TLockHolder> holder;
        // An empty Holder means no foreign lock; "write" makes TLockHolder take a writer's lock
        // and "read" a reader's, and either refuses the switch with the same message key.
        if (*c.Holder) {
            holder = std::make_unique<kvtest::TLockHolder>(FAccount.AccountFile(), QByteArray(c.Holder) == "write");
            ASSERT_TRUE(holder->Locked());
        }
        const TLeaveReadOnlyResult result = LeaveReadOnly(FAccount, FOptions, TLockMode::lmExclusive, Reload());
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.MessageKey, QLatin1String(c.Key));
        const bool left = c.Outcome == TLeaveReadOnly::lrLeft;
        EXPECT_EQ(FOptions.ReadOnly, !left);
        EXPECT_EQ(FAccount.IsAccountFileLocked(), left);
        EXPECT_EQ(FReloads, 0) << "an unchanged file is not loaded again";
    }
    // The lock taken last is the account's mode: nobody else may open the file now.
    EXPECT_EQ(FAccount.LockMode(), TLockMode::lmExclusive);
    // A second party's read lock is refused, which shows the exclusive mode was applied.
    kvtest::TLockHolder reader(FAccount.AccountFile(), false);
    EXPECT_FALSE(reader.Locked());
}

TEST_F(ReadOnlySwitchTest, ReadOnlyFolderRefusesWithTheSecondText) {
    // Mode 0555 removes write permission on the folder; the check runs unprivileged because a
    // privileged process could write anyway, returns 1 only if all three conditions hold, and 0700
    // is restored so the folder can be removed.
    chmod(QFile::encodeName(FDir.path()).constData(), 0555);
    const int outcome = kvtest::RunUnprivileged([&] {
        const TLeaveReadOnlyResult result = LeaveReadOnly(FAccount, FOptions, TLockMode::lmDenyWrite, Reload());
        return result.MessageKey == QLatin1String("msgCannotExitFromReadOnlyMode2") && FOptions.ReadOnly &&
                       !FAccount.IsAccountFileLocked()
                   ? 1
                   : 0;
    });
    chmod(QFile::encodeName(FDir.path()).constData(), 0700);
    EXPECT_EQ(outcome, 1);
}

TEST_F(ReadOnlySwitchTest, FileSavedByAnotherCopyIsLoadedAgainBeforeEditing) {
    // Another copy saved meanwhile: a new file renamed over the old one.
    const QString replacement = FDir.filePath(QStringLiteral("new.tmp"));
    kvtest::WriteAll(replacement, "KV02.900 version two, longer");
    ASSERT_TRUE(QFile::remove(FAccount.AccountFile()));
    ASSERT_TRUE(QFile::rename(replacement, FAccount.AccountFile()));

    FReloadWorks = false;
    // The reload fails: the outcome says so, the callback ran once, and the lock taken during the
    // check is given back.
    TLeaveReadOnlyResult result = LeaveReadOnly(FAccount, FOptions, TLockMode::lmDenyWrite, Reload());
    EXPECT_EQ(result.Outcome, TLeaveReadOnly::lrReloadFailed);
    EXPECT_EQ(FReloads, 1);
    EXPECT_TRUE(FOptions.ReadOnly) << "a file that does not load keeps the session read-only";
    EXPECT_FALSE(FAccount.IsAccountFileLocked());
    EXPECT_EQ(AccountFileAccessState(FAccount.AccountFile()), asFree) << "the lock was given back";

    FReloadWorks = true;
    // The retry reloads again, two calls in all, then leaves read-only with Reloaded set and the
    // lock held.
    result = LeaveReadOnly(FAccount, FOptions, TLockMode::lmDenyWrite, Reload());
    EXPECT_EQ(result.Outcome, TLeaveReadOnly::lrLeft);
    EXPECT_TRUE(result.Reloaded);
    EXPECT_EQ(FReloads, 2);
    EXPECT_FALSE(FOptions.ReadOnly);
    EXPECT_TRUE(FAccount.IsAccountFileLocked());

    // Without a way to reload, a changed file is never taken for writing.
    EnterReadOnly(FAccount, FOptions);
    kvtest::WriteAll(FAccount.AccountFile(), "KV02.900 version three, rewritten in place");
    // With no callback, a file rewritten in place is reported as a failed reload instead of being
    // locked for writing.
    result = LeaveReadOnly(FAccount, FOptions, TLockMode::lmDenyWrite, nullptr);
    EXPECT_EQ(result.Outcome, TLeaveReadOnly::lrReloadFailed);
    EXPECT_TRUE(FOptions.ReadOnly);
}

TEST_F(ReadOnlySwitchTest, EnteringStoresTheOptionsAndReleasesTheLock) {
    FOptions.ReadOnly = false;
    FOptions.LockAccountFiles = true;
    // The settings must be written while the options still hold the writable session's values, so
    // the stored LockAccountFiles is true.
    ASSERT_TRUE(FAccount.LockAccountFile(TLockMode::lmExclusive));
    EnterReadOnly(FAccount, FOptions);
    EXPECT_TRUE(FOptions.ReadOnly);
    EXPECT_FALSE(FAccount.IsAccountFileLocked());
    EXPECT_EQ(AccountFileAccessState(FAccount.AccountFile()), asFree);
    TOptions stored{FFolders};
    ASSERT_TRUE(stored.Load(FAccount.SettingsFile())) << "stored before the mode changed";
    EXPECT_TRUE(stored.LockAccountFiles);
}

} // namespace
} // namespace kv
