/*
 * Checks what CheckAccountBeforeOpen decides before an account is opened. The fixture writes a
 * real account file "Home.pwd" with the password "pw" and the "Default-None" method. Each test
 * then checks it as it is, locks it from another holder, or patches its bytes in place. An
 * optional ask callback stands for the user's consent to open a newer file.
 */
#include "core/storage/AccountChecks.h"

#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "unit/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

class AccountChecksTest : public ::testing::Test {
protected:
    AccountChecksTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        FFile = FDir.filePath(QStringLiteral("Home.pwd"));
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        TAccountFileContent content;
        content.Password = "pw";
        content.Payload = EmptyAccountPayload();
        content.Method = QStringLiteral("Default-None");
        WriteAccountFile(env, FFile, content, false);
    }

    // A check with an empty ask means no one can be asked.
    TOpenCheckResult Check(const QByteArray& password, const std::function<bool()>& ask = {}) {
        return CheckAccountBeforeOpen(FPlugins, FFile, password, ask);
    }

    // Overwrites bytes.size() bytes at offset and leaves the rest of the file as it was.
    void Patch(int offset, const QByteArray& bytes) {
        QByteArray file = kvtest::ReadAll(FFile);
        file.replace(offset, bytes.size(), bytes);
        kvtest::WriteAll(FFile, file);
    }

    QTemporaryDir FDir;
    TPluginHost FPlugins;
    QString FFile;
};

TEST_F(AccountChecksTest, PassesAGoodAccount) {
    const TOpenCheckResult result = Check("pw");
    EXPECT_EQ(result.Result, TOpenCheck::ocOk);
    EXPECT_EQ(result.Method, QStringLiteral("Default-None"));
    EXPECT_FALSE(result.ReadOnly);
    EXPECT_TRUE(result.MessageKey().isEmpty());
}

TEST_F(AccountChecksTest, RefusalsInTheirOrder) {
    // Each refusal below leaves the earlier changes in place. The later keys show which check
    // comes first.
    EXPECT_EQ(Check("wrong").MessageKey(), QStringLiteral("msgIncorrectPassword"));
    {
        kvtest::TLockHolder other(FFile, true);
        ASSERT_TRUE(other.Locked());
        EXPECT_EQ(Check("pw").MessageKey(), QStringLiteral("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked"));
        // The program's own lock would count as "elsewhere", so a caller holding it skips the test.
        EXPECT_EQ(CheckAccountBeforeOpen(FPlugins, FFile, "pw", {}, true).Result, TOpenCheck::ocOk);
    }
    {
        // A shared lock held elsewhere still lets the account open, but read-only.
        kvtest::TLockHolder reader(FFile, false);
        const TOpenCheckResult shared = Check("pw");
        EXPECT_EQ(shared.Result, TOpenCheck::ocOk);
        EXPECT_TRUE(shared.ReadOnly);
        EXPECT_EQ(shared.Access, asReadOnlyInUse);
    }
    // Replaces 21 bytes at offset 8. As the Method expectation shows, this is where the method
    // name is read from.
    Patch(8, QByteArray("NoSuchMethod\0\0\0\0\0\0\0\0\0", 21));
    const TOpenCheckResult missing = Check("pw");
    EXPECT_EQ(missing.MessageKey(), QStringLiteral("msgEncryptionPluginNotFound"));
    EXPECT_EQ(missing.Method, QStringLiteral("NoSuchMethod"));
    // The method name is still unknown here, yet the key is msgIncorrectAccount, so the header is
    // checked before the plugin lookup.
    Patch(0, "XX");
    EXPECT_EQ(Check("pw").MessageKey(), QStringLiteral("msgIncorrectAccount"));
    QFile::remove(FFile);
    EXPECT_EQ(Check("pw").MessageKey(), QStringLiteral("msgAccountNotExists"));
}

TEST_F(AccountChecksTest, NewerFilesNeedConsentAndGetABakCopy) {
    // A header the check reads as coming from a newer file, as ocNewerDeclined below shows.
    Patch(0, "KV02.901");
    const QString bak = FDir.filePath(QStringLiteral("Home.bak"));
    EXPECT_EQ(Check("pw").Result, TOpenCheck::ocNewerDeclined) << "no one to ask: refused";
    EXPECT_EQ(Check("pw", [] { return false; }).Result, TOpenCheck::ocNewerDeclined);
    // A refusal leaves no backup copy behind.
    EXPECT_FALSE(QFileInfo::exists(bak));

    kvtest::WriteAll(bak, "an older copy that is overwritten");
    // With consent, the existing .bak is replaced with a byte-for-byte copy of the account file,
    // and its path is returned.
    const TOpenCheckResult result = Check("pw", [] { return true; });
    EXPECT_EQ(result.Result, TOpenCheck::ocOk);
    EXPECT_EQ(result.BackupCopy, bak);
    EXPECT_EQ(kvtest::ReadAll(bak), kvtest::ReadAll(FFile));
}

} // namespace
} // namespace kv
