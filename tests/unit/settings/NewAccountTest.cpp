/*
 * Covers creating a new account: checking the name, folder and password, and writing the account
 * file with its method, type and hint. It also covers recording the account in the global
 * settings, seeding its settings file and managing the extra search folders. The fixture builds
 * the program, data and documents folders under one temporary directory. The registry functions
 * therefore see the same account folders that the creation code writes into.
 */
#include "core/settings/NewAccount.h"

#include "core/settings/AccountRegistry.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/storage/StrongMethod.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

class NewAccountTest : public ::testing::Test {
protected:
    // Creates the Accounts folder under the program folder, plus the data and documents account
    // folders, so lookups across all account folders find real directories.
    NewAccountTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        const QString root = FDir.path() + QLatin1Char('/');
        FFolders.Program = root + QStringLiteral("program/");
        FFolders.Data = root + QStringLiteral("data/");
        FFolders.Documents = root + QStringLiteral("documents/");
        for (const QString& folder : {FFolders.Program + QStringLiteral("Accounts"), DataAccountFolder(FFolders),
                                      DocumentsAccountFolder(FFolders)})
            QDir().mkpath(folder);
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    TPluginHost FPlugins;
};

TEST_F(NewAccountTest, NameFolderAndPasswordChecks) {
    // Puts an empty Taken.pwd in the data account folder and Here.pwd in a folder of its own.
    // "Taken" then clashes even when creating in the other folder, while "Here" clashes only in
    // its own folder and is free in the documents folder.
    QFile(DataAccountFolder(FFolders) + QStringLiteral("/Taken.pwd")).open(QIODevice::WriteOnly);
    const QString own = FDir.path() + QStringLiteral("/own");
    QDir().mkpath(own);
    QFile(own + QStringLiteral("/Here.pwd")).open(QIODevice::WriteOnly);
    const TIniFile settings;
    struct TCase {
        const char* Name;
        QString Folder;
        const char* Expected;
    };
    // Surrounding blanks are accepted, while a name of blanks only is bad. Slash, colon and
    // question mark are refused, but percent, dollar and backquote are allowed.
    const TCase names[] = {
        {"", own, "msgPleaseEnterAccountName"},
        {"   ", own, "msgBadAccountName"},
        {"a/b", own, "msgBadAccountName"},
        {"a:b", own, "msgBadAccountName"},
        {"why?", own, "msgBadAccountName"},
        {"Taken", own, "msgAccountAlreadyExists"},
        {"Here", own, "msgAccountAlreadyExists"},
        {"  Fresh  ", own, ""},
        {"Here", DocumentsAccountFolder(FFolders), ""},
        {"50% $off `x`", own, ""},
    };
    for (const TCase& c : names)
        EXPECT_EQ(CheckNewAccountName(QString::fromUtf8(c.Name), c.Folder, FFolders, settings),
                  QLatin1String(c.Expected))
            << c.Name;

    EXPECT_EQ(CheckAccountFolder(QString()), QLatin1String("msgSelectAccountPath"));
    for (const char* bad : {"relative/path", "C:\\Data", "/with\nbreak"})
        EXPECT_EQ(CheckAccountFolder(QString::fromUtf8(bad)), QLatin1String("msgIncorrectPath")) << bad;
    // A slash followed by 255 letters is rejected too, while angle brackets and quotes in the next
    // path pass.
    EXPECT_EQ(CheckAccountFolder(QLatin1Char('/') + QString(255, QLatin1Char('a'))), QLatin1String("msgIncorrectPath"));
    EXPECT_EQ(CheckAccountFolder(QStringLiteral("/home/me/<odd> \"names\"")), QString());

    EXPECT_EQ(CheckMasterPassword(QString(), QString()), QLatin1String("msgPasswordBlank"));
    // Confirmation compares with case, so "a" against "A" fails; non-ASCII passwords pass.
    EXPECT_EQ(CheckMasterPassword(QStringLiteral("a"), QStringLiteral("A")), QLatin1String("msgPasswordNotConfirmed"));
    EXPECT_EQ(CheckMasterPassword(QStringLiteral("pässwörd"), QStringLiteral("pässwörd")), QString());
}

TEST_F(NewAccountTest, CreateWritesTheFileAndTheGlobalSettings) {
    struct TCase {
        QString Folder;
        QString Method;
        TAccountType Type;
        bool Additional;
    };
    // The '=' in this folder name has to survive being stored as an ini value among the additional
    // accounts.
    const QString own = FDir.path() + QStringLiteral("/elsewhere/a=b");
    const TCase cases[] = {
        {DocumentsAccountFolder(FFolders) + QLatin1Char('/'), QLatin1String(kStrongMethod), atStandard, false},
        {own, QLatin1String(kDefaultNoneMethod), atAutoLogon, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        TGlobalOptions global(FFolders);
        TNewAccount account;
        account.Folder = c.Folder;
        account.Name = QStringLiteral("Account %1").arg(++n);
        account.Password = "secret";
        account.Method = c.Method;
        account.Type = c.Type;
        account.Hint = QStringLiteral("hint");
        TNewAccountChoices choices;
        choices.LogOn = true;
        choices.DefaultAutoLogon = c.Type == atAutoLogon;
        ASSERT_TRUE(CreateNewAccount(FPlugins, global, account, choices));
        const QString file = account.FileName();
        // The documents folder is given with a trailing slash, and the file name must still have
        // no doubled separator.
        EXPECT_FALSE(file.contains(QLatin1String("//")));
        EXPECT_TRUE(VerifyAccountPassword(FPlugins, "secret", file, c.Method));
        EXPECT_FALSE(VerifyAccountPassword(FPlugins, "Secret", file, c.Method));
        EXPECT_EQ(ReadAccountMethod(file), c.Method);
        EXPECT_EQ(ReadAccountType(file), c.Type);
        // The hint is stored only for standard accounts; the auto-logon account reads it back
        // empty.
        EXPECT_EQ(ReadAccountHint(file), c.Type == atStandard ? QStringLiteral("hint") : QString());

        TGlobalOptions stored(FFolders);
        ASSERT_TRUE(stored.Load(FFolders.GlobalSettingsFile()));
        EXPECT_EQ(stored.LastAccountName, file);
        EXPECT_EQ(stored.AutoLogonEnabled, c.Type == atAutoLogon);
        if (c.Type == atAutoLogon) {
            EXPECT_EQ(stored.AutoLogonAccountName, account.Name);
        }
        TIniFile settings;
        settings.Load(FFolders.GlobalSettingsFile());
        // Only the account outside the standard account folders is listed as additional, yet both
        // appear among all accounts.
        EXPECT_EQ(AdditionalAccounts(FFolders, settings).contains(file), c.Additional);
        EXPECT_TRUE(AllAccounts(FFolders, settings).contains(file));
        // Creating the same account again throws instead of writing over the file.
        EXPECT_THROW(CreateNewAccount(FPlugins, global, account, choices), EStorageError) << "never overwritten";
    }
}

// A new account clears a copied password from the clipboard after 30 seconds; settings the
// user already has beside the file keep their value.
TEST_F(NewAccountTest, NewAccountsClearTheClipboardAfterThirtySeconds) {
    const QString folder = DataAccountFolder(FFolders) + QLatin1Char('/');
    // Reads the interval from the .ini beside the account file, with -1 for a missing key so that
    // it cannot be mistaken for a stored 0.
    const auto interval = [&](const QString& name) {
        TIniFile settings;
        settings.Load(folder + name + QStringLiteral(".ini"));
        return settings.ReadInteger(QStringLiteral("Common"), QStringLiteral("ClipBoardClearInterval"), -1);
    };
    ASSERT_TRUE(WriteNewAccountFile(FPlugins, folder + QStringLiteral("Fresh.pwd"), "pw",
                                    QLatin1String(kDefaultNoneMethod), atStandard, QString(), {}));
    EXPECT_EQ(interval(QStringLiteral("Fresh")), 30);

    // An existing settings file with interval 0 keeps its 0 when the account file is written next
    // to it.
    TIniFile kept;
    kept.WriteInteger(QStringLiteral("Common"), QStringLiteral("ClipBoardClearInterval"), 0);
    ASSERT_TRUE(kept.Save(folder + QStringLiteral("Again.ini")));
    ASSERT_TRUE(WriteNewAccountFile(FPlugins, folder + QStringLiteral("Again.pwd"), "pw",
                                    QLatin1String(kDefaultNoneMethod), atStandard, QString(), {}));
    EXPECT_EQ(interval(QStringLiteral("Again")), 0);
}

TEST_F(NewAccountTest, SearchFolderRulesAndTheStoredSection) {
    const QStringList listed = {QStringLiteral("/docs/Korvane"), QStringLiteral("/data/Accounts"),
                                FFolders.Program + QStringLiteral("Accounts"), QStringLiteral("/mnt/keys")};
    struct TCase {
        const char* Path;
        int Replacing;
        const char* Expected;
    };
    // Each path is checked against the listed ones, and Replacing gives the index being edited. So
    // "/mnt/keys" against its own index 3 is no duplicate, while "/mnt/keys//" with -1 matches it
    // once trailing slashes are cut.
    const TCase cases[] = {
        {"", -1, "msgPleaseEnterPath"},
        {"relative", -1, "msgInvalidPath"},
        {"/mnt/keys//", -1, "msgDirectoryIsAlreadyExists"},
        {"/mnt/keys", 3, ""},
        {"/mnt/other/", 3, ""},
        {"/", -1, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckSearchFolder(QString::fromUtf8(c.Path), listed, c.Replacing), QLatin1String(c.Expected))
            << c.Path;
    EXPECT_EQ(NormalizedSearchFolder(QStringLiteral("/mnt/keys///")), QStringLiteral("/mnt/keys"));
    EXPECT_EQ(NormalizedSearchFolder(QStringLiteral("/")), QStringLiteral("/"));

    TIniFile settings;
    settings.WriteString(QStringLiteral("SearchDirectories"), QStringLiteral("Dir9"), QStringLiteral("/old"));
    // Of the listed folders, only /mnt/keys is written, together with /srv/a=b, numbered from
    // Dir1, and the stale Dir9 entry is gone.
    WriteSearchDirectories(settings, listed + QStringList{QStringLiteral("/srv/a=b")}, FFolders);
    EXPECT_EQ(settings.SectionValues(QStringLiteral("SearchDirectories")),
              (QList<QPair<QString, QString>>{{QStringLiteral("Dir1"), QStringLiteral("/mnt/keys")},
                                              {QStringLiteral("Dir2"), QStringLiteral("/srv/a=b")}}));
    // The stored folders follow the first three entries that AccountFolders returns.
    EXPECT_EQ(AccountFolders(FFolders, settings).mid(3),
              (QStringList{QStringLiteral("/mnt/keys"), QStringLiteral("/srv/a=b")}));
}

} // namespace
} // namespace kv
