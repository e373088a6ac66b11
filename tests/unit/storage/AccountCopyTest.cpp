/*
 * Checks that CopyAccountFiles copies an account's password file and settings file into a target
 * folder. The fixture makes an account "Home" with a 70000-byte password file and a settings file,
 * and points the target at a nested folder that does not exist yet. The tests check where the
 * files arrive, the copy's permissions, that the own lock stays held, the failures reported per
 * source file, and the effect of locks held by others.
 */
#include "core/storage/AccountCopy.h"

#include "core/storage/OpenAccount.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::ReadAll;

// The account "Home" with its settings file; the copy goes to a folder that does not exist yet.
class AccountCopyTest : public ::testing::Test {
protected:
    AccountCopyTest() {
        FAccount.SetFolder(FDir.filePath(QStringLiteral("accounts")));
        FAccount.SetName(QStringLiteral("Home"));
        QDir().mkpath(FAccount.Folder());
        // Larger than one copy block, with zero bytes, so a short or text-mode copy shows.
        for (int i = 0; i < 70000; ++i)
            FBytes.append(char(i * 7));
        kvtest::WriteAll(FAccount.AccountFile(), FBytes);
        kvtest::WriteAll(FAccount.SettingsFile(), "[Common]\nLanguage=eng.lng\n");
        // The copy has to create every folder on this path.
        FTarget = FDir.filePath(QStringLiteral("stick/new folder/deeper"));
    }
    QString Target(const char* name) const { return FTarget + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir FDir;
    TOpenAccount FAccount;
    QByteArray FBytes;
    QString FTarget;
};

TEST_F(AccountCopyTest, BothFilesArriveWhileTheOwnLockStaysHeld) {
    ASSERT_TRUE(FAccount.LockAccountFile(TLockMode::lmExclusive));
    // Keeps the descriptor, to show after the copy that the same lock is still in place.
    const int fd = FAccount.LockFd();
    // An older, read-only copy in the target is replaced whole.
    QDir().mkpath(FTarget);
    kvtest::WriteAll(Target("Home.pwd"), "old");
    // A read-only file already in the target, which the copy must replace.
    QFile::setPermissions(Target("Home.pwd"), QFileDevice::ReadOwner);

    const TAccountCopyResult result = CopyAccountFiles(FAccount, FTarget);
    EXPECT_EQ(result.Outcome, TAccountCopyOutcome::acCopied);
    EXPECT_TRUE(result.FailedSources.isEmpty());
    EXPECT_EQ(ReadAll(Target("Home.pwd")), FBytes);
    EXPECT_EQ(ReadAll(Target("Home.ini")), ReadAll(FAccount.SettingsFile()));
    // The copy gets the same permissions as the source.
    EXPECT_EQ(QFileInfo(Target("Home.pwd")).permissions(), QFileInfo(FAccount.AccountFile()).permissions());
    EXPECT_EQ(FAccount.LockFd(), fd) << "the lock was never released";
    // The file still counts as locked from outside, so the exclusive lock stayed in place through
    // the copy.
    EXPECT_EQ(AccountFileAccessState(FAccount.AccountFile()), asLockedElsewhere);
    EXPECT_EQ(QDir(FTarget).entryList(QDir::Files),
              (QStringList{QStringLiteral("Home.ini"), QStringLiteral("Home.pwd")}))
        << "no temporary file is left";
}

TEST_F(AccountCopyTest, FailuresNameEachSourceAndLeaveTheFilesAlone) {
    struct TCase {
        const char* Name;
        std::function<QString()> Prepare; // gives the target folder
        QStringList Failed;
    };
    const QString pwd = FAccount.AccountFile();
    const QString ini = FAccount.SettingsFile();
    // Each Prepare makes its own state and returns the target folder. Failed lists the sources
    // expected to fail, in order.
    const TCase cases[] = {
        {"onto the source itself", [&] { return FAccount.Folder(); }, {pwd, ini}},
        {"the same folder by another path",
         [&] { return FAccount.Folder() + QStringLiteral("../accounts/."); },
         {pwd, ini}},
        {"a file stands where a folder must be",
         [&] {
             kvtest::WriteAll(FDir.filePath(QStringLiteral("blocker")), "x");
             return FDir.filePath(QStringLiteral("blocker/sub"));
         },
         {pwd, ini}},
        {"the settings file is a folder here",
         [&] {
             const QString target = FDir.filePath(QStringLiteral("half"));
             // A folder where Home.ini must go makes only the settings file fail. The outcome is
             // still acFailed.
             QDir().mkpath(target + QStringLiteral("/Home.ini/inside"));
             return target;
         },
         {ini}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAccountCopyResult result = CopyAccountFiles(FAccount, c.Prepare());
        EXPECT_EQ(result.Outcome, TAccountCopyOutcome::acFailed);
        // The sources that failed are compared, in order, with the ones the case expects.
        EXPECT_EQ(result.FailedSources, c.Failed);
        EXPECT_EQ(ReadAll(pwd), FBytes) << "the source is never touched";
    }
}

TEST_F(AccountCopyTest, ExclusiveLockElsewhereCopiesNothingAMissingSettingsFileIsNoFailure) {
    {
        kvtest::TLockHolder other(FAccount.AccountFile(), true);
        ASSERT_TRUE(other.Locked());
        // With an exclusive lock held elsewhere nothing is copied, and the target folder is not
        // even created.
        EXPECT_EQ(CopyAccountFiles(FAccount, FTarget).Outcome, TAccountCopyOutcome::acLockedElsewhere);
        EXPECT_FALSE(QFileInfo::exists(FTarget));
    }
    {
        // A reader elsewhere does not stop the copy.
        kvtest::TLockHolder reader(FAccount.AccountFile(), false);
        ASSERT_TRUE(reader.Locked());
        // A missing settings file is skipped without making the copy fail.
        QFile::remove(FAccount.SettingsFile());
        const TAccountCopyResult result = CopyAccountFiles(FAccount, FTarget);
        EXPECT_EQ(result.Outcome, TAccountCopyOutcome::acCopied);
        EXPECT_EQ(ReadAll(Target("Home.pwd")), FBytes);
        EXPECT_FALSE(QFileInfo::exists(Target("Home.ini")));
    }
}

} // namespace
} // namespace kv
