/*
 * Checks what happens when an account is opened. The open account takes the file, name and
 * password, and the account's options load from the .ini beside it. Only a file in a known account
 * folder, opened with the last argument false, becomes the remembered last account. The fixture
 * derives its folders from a program path and a home folder inside a temporary directory. It
 * writes one account file in the data account folder and one outside any account folder.
 */
#include "core/settings/OpenAccountSetup.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "unit/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

class OpenAccountSetupTest : public ::testing::Test {
protected:
    OpenAccountSetupTest()
        : FFolders(TFolders::ForExecutable(FDir.filePath(QStringLiteral("opt/korvex")), QString(),
                                           FDir.filePath(QStringLiteral("home")), QString())),
          FGlobal(FFolders), FOptions(FFolders) {
        FKnown = FFolders.Data + QStringLiteral("Accounts/Home.pwd");
        FOther = FDir.filePath(QStringLiteral("elsewhere/Loose.pwd"));
        for (const QString& file : {FKnown, FOther}) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            kvtest::WriteAll(file, "KV02.900");
        }
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    TGlobalOptions FGlobal;
    TOptions FOptions;
    TOpenAccount FAccount;
    QString FKnown;
    QString FOther;
};

TEST_F(OpenAccountSetupTest, KnownAccountBecomesTheLastOneAndItsOptionsLoad) {
    kvtest::WriteAll(FFolders.Data + QStringLiteral("Accounts/Home.ini"), "[Common]\nAutoLockInterval=120\n");
    SetOpenAccount(FAccount, FGlobal, FOptions, FKnown, "pw", QStringLiteral("Default-None"), false);
    EXPECT_EQ(FAccount.Name(), QStringLiteral("Home"));
    EXPECT_EQ(FAccount.AccountFile(), FKnown);
    EXPECT_EQ(FAccount.Password(), QByteArray("pw"));
    EXPECT_EQ(FOptions.AutoLockInterval, 120);
    EXPECT_EQ(FGlobal.LastAccountName, FKnown);
    TGlobalOptions stored(FFolders);
    stored.Load(FFolders.GlobalSettingsFile());
    // A fresh options object loaded from disk shows that the last account was written to the
    // global settings file, not just held in memory.
    EXPECT_EQ(stored.LastAccountName, FKnown) << "the global options were saved";
}

TEST_F(OpenAccountSetupTest, UnknownOrTemporaryFilesAreNotRemembered) {
    SetOpenAccount(FAccount, FGlobal, FOptions, FKnown, "pw", QStringLiteral("Default-None"), false);
    SetOpenAccount(FAccount, FGlobal, FOptions, FOther, "pw2", QStringLiteral("Default-None"), false);
    EXPECT_EQ(FGlobal.LastAccountName, FKnown);
    EXPECT_EQ(FAccount.Name(), QStringLiteral("Loose"));
    // The previous account's options do not carry over; the loose account, which has no .ini, gets
    // the defaults.
    EXPECT_EQ(FOptions.AutoLockInterval, 0) << "an account without settings file opens with the defaults";

    const QString viewed = FFolders.Data + QStringLiteral("Accounts/Viewed.pwd");
    kvtest::WriteAll(viewed, "KV02.900");
    // Passing true opens even a file in the known folder without making it the last account.
    SetOpenAccount(FAccount, FGlobal, FOptions, viewed, "pw", QStringLiteral("Default-None"), true);
    EXPECT_EQ(FGlobal.LastAccountName, FKnown);
}

} // namespace
} // namespace kv
