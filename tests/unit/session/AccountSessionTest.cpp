#include "core/session/AccountSession.h"

#include "unit/TestSupport.h"
#include "core/settings/Folders.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/Crc32.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

class TYes : public TTreeQuestions {
public:
    bool AskYesNo(const QString&, const QString&) override { return true; }
};

const QByteArray kContent("attached\0bytes | # \r\n of a file", 31);

// The account "Home" (strong cipher, so the attachment store really depends on the password)
// with one record and one attached file, open in a session.
class AccountSessionTest : public ::testing::Test {
protected:
    AccountSessionTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)), FOptions(FFolders) {
        FFolders.Data = FDir.path() + QLatin1Char('/');
        FOptions.BackupEnabled = false;
        FAccount.SetFolder(FDir.path());
        FAccount.SetName(QStringLiteral("Home"));
        FAccount.SetPassword("old master");
        FAccount.SetMethod(QString::fromLatin1(kStrongMethod));
        WriteAccountWithAttachment();
        EXPECT_TRUE(FAccount.LockAccountFile(TLockMode::lmDenyWrite));
    }

    void WriteAccountWithAttachment() {
        TKVTree tree;
        const TNodeId g = kvtest::AddTestGroup(tree, "Files", {{"Login", ftLogin}, {"Scan", ftFile}});
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Passport";
        record.Fields[1] = "scan.pdf" + Mark() + "abc";
        tree.InsertNode(g, -1, record);
        AddAttachment(tree.Attachments(), Key(FAccount.Password()), "scan.pdf", "abc", kContent);
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        env.Backup.Enabled = false;
        ASSERT_TRUE(SaveTree(tree, FAccount, env, false));
    }

    TStoreKey Key(const QByteArray& password) { return {&FPlugins, password, QString::fromLatin1(kStrongMethod)}; }

    // The attachment as a fresh copy of the program finds it in the file.
    QByteArray ExtractFromFile(const QByteArray& password) {
        TOpenAccount other;
        other.SetFolder(FAccount.Folder());
        other.SetName(FAccount.Name());
        other.SetPassword(password);
        other.SetMethod(QString::fromLatin1(kStrongMethod));
        TKVTree tree;
        LoadTree(tree, other, FPlugins);
        bool found = false;
        return FindAttachment(tree.Attachments(), Key(password), "scan.pdf", "abc", found);
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    TPluginHost FPlugins;
    TOptions FOptions;
    TOpenAccount FAccount;
    TYes FYes;
    TAccountSession FSession{FAccount, FPlugins, FOptions, FFolders, FYes};
};

// Every change of the password re-seals the attachment store in the same write; a write that
// fails changes nothing, in the file or in memory.
TEST_F(AccountSessionTest, APasswordChangeKeepsEveryAttachmentReadable) {
    ASSERT_TRUE(FSession.Load());
    ASSERT_TRUE(FSession.ChangePassword("new master", true));
    EXPECT_EQ(FAccount.Password(), "new master");
    EXPECT_EQ(ExtractFromFile("new master"), kContent);
    bool found = false;
    EXPECT_EQ(FindAttachment(FSession.Tree().Attachments(), FSession.StoreKey(), "scan.pdf", "abc", found), kContent);
    EXPECT_TRUE(found) << "the session's own key follows the file";

    // A disk without space: the user gives up, nothing is written, nothing switches.
    const QByteArray before = kvtest::ReadAll(FAccount.AccountFile());
    FSession.FreeSpace = [](const QString&) { return qint64(0); };
    FSession.AskRetryFreeSpace = [](const QString&) { return false; };
    QString error;
    EXPECT_FALSE(FSession.ChangeAccountSecret("newest", atAutoLogon, FAccount.Method(), true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(kvtest::ReadAll(FAccount.AccountFile()), before);
    EXPECT_EQ(FAccount.Password(), "new master");
    EXPECT_EQ(FAccount.Type(), atStandard);
    EXPECT_EQ(FindAttachment(FSession.Tree().Attachments(), FSession.StoreKey(), "scan.pdf", "abc", found), kContent);
    EXPECT_EQ(ExtractFromFile("new master"), kContent);
}

// A file whose tree cannot be loaded never becomes a session: the reason is told, the lock
// goes, nothing is written.
TEST_F(AccountSessionTest, AnAccountThatDoesNotLoadIsNeverOpened) {
    const auto body = [](const QByteArray& text) { return CheckValueText(Crc32(text)) + text; };
    const struct {
        const char* Name;
        QByteArray Payload;
        QByteArray Trailer;
        const char* Error;
    } cases[] = {
        {"wrong check value", "DEADBEEF0000000", {}, "Error loading file. CRC check failed!"},
        {"refused body", body("0000000\rx##0##Web"), {}, nullptr},
        {"store that does not open", body("0000000"), QByteArray(64, 'z'), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAccountFileContent content;
        content.Password = FAccount.Password();
        content.Payload = c.Payload;
        content.Method = FAccount.Method();
        content.Trailer = c.Trailer;
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        env.Account = &FAccount;
        env.Backup.Enabled = false;
        ASSERT_TRUE(WriteAccountFile(env, FAccount.AccountFile(), content, false));
        ASSERT_TRUE(FAccount.LockAccountFile(TLockMode::lmDenyWrite));
        const QByteArray before = kvtest::ReadAll(FAccount.AccountFile());

        QString error;
        EXPECT_FALSE(FSession.Load(&error));
        if (c.Error) {
            EXPECT_EQ(error, QLatin1String(c.Error));
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(FSession.IsOpen());
        EXPECT_FALSE(FAccount.IsAccountFileLocked());
        EXPECT_EQ(FSession.Tree().NodeCount(), 0);
        // Whatever the caller tries, the file stays as it was.
        FSession.Saver().Schedule(true);
        EXPECT_FALSE(FSession.FlushPending());
        EXPECT_FALSE(FSession.Save(true));
        EXPECT_EQ(kvtest::ReadAll(FAccount.AccountFile()), before);
        FSession.Saver().Cancel();
    }
}

// A save that fails keeps the changes pending and says why; while locked the saying waits for
// the unlock, and the password is held masked, but a save still writes the right one.
TEST_F(AccountSessionTest, FailedSavesStayPendingAndLockedSavesStillWrite) {
    ASSERT_TRUE(FSession.Load());
    QStringList reported;
    FSession.ReportSaveError = [&](const QString& text) { reported.append(text); };
    // Another program holds a lock the save cannot take over.
    FAccount.UnlockAccountFile();
    {
        kvtest::TLockHolder other(FAccount.AccountFile(), true);
        ASSERT_TRUE(other.Locked());
        FSession.Saver().Schedule(false);
        EXPECT_FALSE(FSession.FlushPending());
        EXPECT_TRUE(FSession.HasPendingChanges());
        ASSERT_EQ(reported.size(), 1);

        // Locked: the error waits, the password is not held in the clear.
        FSession.Lock();
        EXPECT_NE(FAccount.Password(), "old master");
        EXPECT_FALSE(FSession.FlushPending());
        EXPECT_EQ(reported.size(), 1);
    }
    // The other program is gone: a save while still locked writes under the real password.
    EXPECT_TRUE(FSession.FlushPending());
    EXPECT_FALSE(FSession.HasPendingChanges());
    EXPECT_NE(FAccount.Password(), "old master") << "masked again after the save";
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, "old master", FAccount.AccountFile(), FAccount.Method()));
    FSession.Unlock();
    EXPECT_EQ(FAccount.Password(), "old master");
    EXPECT_EQ(FSession.TakeDeferredErrors().size(), 1);
    EXPECT_EQ(ExtractFromFile("old master"), kContent);
}

} // namespace
} // namespace kv
