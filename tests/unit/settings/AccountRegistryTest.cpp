/*
 * Checks the account registry functions against a throwaway folder tree: which folders are
 * searched for accounts and in what order, how extra account paths are kept in the settings, how
 * every account is merged into one sorted list, how a name is resolved to a file, and how a free
 * name for a new account is picked. The fixture lays out a program folder under opt/korvane and a
 * home folder, and Account() drops placeholder account files anywhere in that tree. Settings live
 * only in an in-memory TIniFile, so each test starts with empty sections.
 */
#include "core/settings/AccountRegistry.h"

#include "unit/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

class AccountRegistryTest : public ::testing::Test {
protected:
    AccountRegistryTest() {
        // The executable is named korvex, not KVPortable, so these folders are not portable and
        // the per-user account folders are taken from the home folder.
        FFolders = TFolders::ForExecutable(Path(QStringLiteral("opt/korvane/korvex")), QString(),
                                           Path(QStringLiteral("home")), QString());
        // Only the two roots are made here; account folders appear only when Account() writes into
        // them, and FoldersInTheirOrder expects folders listed even though none of them exist.
        for (const QString& folder : {QStringLiteral("opt/korvane"), QStringLiteral("home")})
            QDir().mkpath(Path(folder));
    }

    QString Path(const QString& relative) const { return FDir.filePath(relative); }

    // Creates the parent folders first, so a path several levels deep works in one call, then
    // writes a fixed short content and returns the absolute path.
    QString Account(const QString& relative) {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        kvtest::WriteAll(path, "KV02.900");
        return path;
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    TIniFile FSettings;
};

TEST_F(AccountRegistryTest, FoldersInTheirOrder) {
    // Dir3 is written before Dir1 and comes out first, so search directories follow the order of
    // the keys in the section, not the number in their names; the trailing slash of "b/" is
    // dropped in the result.
    FSettings.WriteString(QStringLiteral("SearchDirectories"), QStringLiteral("Dir3"), Path(QStringLiteral("b/")));
    FSettings.WriteString(QStringLiteral("SearchDirectories"), QStringLiteral("Dir1"), Path(QStringLiteral("a")));
    EXPECT_EQ(AccountFolders(FFolders, FSettings),
              QStringList({Path(QStringLiteral("home/Documents/Korvane")),
                           Path(QStringLiteral("home/.local/share/Korvane/Accounts")),
                           Path(QStringLiteral("opt/korvane/Accounts")), Path(QStringLiteral("b")),
                           Path(QStringLiteral("a"))}));

    // An executable named KVPortable makes the folders portable: only the Accounts folder beside
    // it is searched, and the SearchDirectories entries are ignored.
    const TFolders portable = TFolders::ForExecutable(Path(QStringLiteral("usb/KVPortable")), QString(),
                                                      Path(QStringLiteral("home")), QString());
    EXPECT_EQ(AccountFolders(portable, FSettings), QStringList{Path(QStringLiteral("usb/Accounts"))});
}

TEST_F(AccountRegistryTest, AdditionalAccountsEscapeEqualsAndSkipMissingFiles) {
    const QString withEquals = Account(QStringLiteral("x=y/Odd=Name.pwd"));
    const QString gone = Path(QStringLiteral("gone/Old.pwd"));
    const QString kept = Account(QStringLiteral("elsewhere/Kept.pwd"));
    // Keys are numbered from 0 in list order, so Account1 holds the second path, and every '=' in
    // it is stored as %equal%.
    WriteAdditionalAccounts(FSettings, {gone, withEquals, kept});
    EXPECT_EQ(FSettings.ReadString(QStringLiteral("AdditionalAccounts"), QStringLiteral("Account1")),
              Path(QStringLiteral("x%equal%y/Odd%equal%Name.pwd")));
    // Reading undoes the escape and drops the missing file, yet leaves all three keys in the
    // section.
    EXPECT_EQ(AdditionalAccounts(FFolders, FSettings), QStringList({withEquals, kept}));
    EXPECT_EQ(FSettings.Keys(QStringLiteral("AdditionalAccounts")).size(), 3) << "the section is not rewritten";

    // Writing again replaces the whole section, so only Account0 for the single path is left.
    WriteAdditionalAccounts(FSettings, {kept});
    EXPECT_EQ(FSettings.Keys(QStringLiteral("AdditionalAccounts")), QStringList{QStringLiteral("Account0")});
}

TEST_F(AccountRegistryTest, AllAccountsSortedByNameThenFolder) {
    const QString docs = Account(QStringLiteral("home/Documents/Korvane/Home.pwd"));
    const QString data = Account(QStringLiteral("home/.local/share/Korvane/Accounts/Home.pwd"));
    const QString work = Account(QStringLiteral("home/.local/share/Korvane/Accounts/Work.pwd"));
    const QString bank = Account(QStringLiteral("opt/korvane/Accounts/Bank.pwd"));
    // Neither a non-.pwd file nor a folder whose name ends in .pwd counts as an account.
    Account(QStringLiteral("opt/korvane/Accounts/notes.txt"));
    QDir().mkpath(Path(QStringLiteral("opt/korvane/Accounts/Folder.pwd")));
    const QString extra = Account(QStringLiteral("elsewhere/Zeta.pwd"));
    WriteAdditionalAccounts(FSettings, {extra, work}); // one already in an account folder is listed once
    // The two Home accounts tie on name and are ordered by folder; ".local" sorts before
    // "Documents", so data comes before docs.
    EXPECT_EQ(AllAccounts(FFolders, FSettings), QStringList({bank, data, docs, work, extra}));

    EXPECT_TRUE(AccountExists(QStringLiteral("Home"), FFolders, FSettings));
    // A name with its extension is also found in the folder of an additional account.
    EXPECT_TRUE(AccountExists(QStringLiteral("Zeta.pwd"), FFolders, FSettings)) << "folder of an additional account";
    EXPECT_TRUE(AccountExists(Path(QStringLiteral("elsewhere/Zeta")), FFolders, FSettings));
    EXPECT_FALSE(AccountExists(QStringLiteral("Nobody"), FFolders, FSettings));
    // A full path counts only where the .pwd file exists, and no Home.pwd lies directly in the
    // home folder.
    EXPECT_FALSE(AccountExists(Path(QStringLiteral("home/Home")), FFolders, FSettings));

    // Matching ignores case, and of the two Home accounts the first in sorted order wins.
    EXPECT_EQ(ResolveAccountPath(QStringLiteral("home"), FFolders, FSettings), data);
    EXPECT_EQ(ResolveAccountPath(QStringLiteral("zeta"), FFolders, FSettings), extra);
    // A path is returned with .pwd added even when no such file exists, while an unknown bare name
    // gives an empty string.
    EXPECT_EQ(ResolveAccountPath(Path(QStringLiteral("any/Thing")), FFolders, FSettings),
              Path(QStringLiteral("any/Thing.pwd")));
    EXPECT_EQ(ResolveAccountPath(QStringLiteral("Nobody"), FFolders, FSettings), QString());
}

TEST_F(AccountRegistryTest, NewAccountNamesSkipTakenOnes) {
    const QString name = QStringLiteral("New account");
    const QString portableName = QStringLiteral("Portable account");
    EXPECT_EQ(NewAccountName(FFolders, FSettings, name, portableName), name);
    Account(QStringLiteral("home/Documents/Korvane/New account.pwd"));
    Account(QStringLiteral("opt/korvane/Accounts/New account (2).pwd"));
    // Taken names are counted across every account folder, so with the plain name and "(2)" in use
    // the next free one is "(3)".
    EXPECT_EQ(NewAccountName(FFolders, FSettings, name, portableName), QStringLiteral("New account (3)"));

    const TFolders portable = TFolders::ForExecutable(Path(QStringLiteral("usb/KVPortable")), QString(),
                                                      Path(QStringLiteral("home")), QString());
    EXPECT_EQ(NewAccountName(portable, FSettings, name, portableName), portableName);
    Account(QStringLiteral("usb/Accounts/Portable account.pwd"));
    // Once the portable name is taken, numbering falls back to the ordinary name and starts at
    // "(2)".
    EXPECT_EQ(NewAccountName(portable, FSettings, name, portableName), QStringLiteral("New account (2)"));
}

} // namespace
} // namespace kv
