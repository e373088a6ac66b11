/*
 * Tests the checks the login dialog runs: filling the account list from the data and program
 * Accounts folders, the fixed list for an account given on the command line, the OK rule, the
 * language lookup, and RunLogonChecks itself. The fixture points every folder into a temporary
 * directory and writes account files with WriteAccountFile. Ok presses OK: it refills the list,
 * selects the named account, and answers the newer-version question and the user identity from
 * fields the tests change. Refusals are checked in the order the checks apply them, followed by
 * acceptance, read-only mode, the newer-file backup and the auto-logon shortcut text.
 */
#include "core/login/LogonChecks.h"

#include "core/login/AutoLogon.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The identity of the derivation tests of the start-up, with its two passwords.
const QByteArray kIdentity = QByteArray::fromHex("010500000000000515000000010000000200000003000000e8030000");
// The two passwords derived from kIdentity. ShortcutTextStandsForTheDerivedPasswords asserts both
// derivations before any case relies on them.
const QByteArray kDerived = "vX2TjTj4FW";
const QByteArray kLegacy = "bTqb62Wq06";

// Looks up a text of the frmLogin section in the loaded language, so expected messages match
// whatever that language file holds.
QString Text(const char* key) {
    return GetText(QStringLiteral("frmLogin"), QLatin1String(key));
}

class LogonChecksTest : public ::testing::Test {
protected:
    // Members initialise in declaration order: FDir exists before MakeFolders uses its path, and
    // FContext binds references to members that are declared before it.
    LogonChecksTest()
        : FFolders(MakeFolders(FDir.path() + QLatin1Char('/'))), FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)),
          FGlobal(FFolders), FOptions(FFolders), FContext{FPlugins, FAccount, FGlobal, FOptions, FFolders, FSettings} {
        // A language must be set for GetText to return texts. The destructor clears it again, so
        // other tests do not inherit this one.
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/")));
        FAccounts = FFolders.Data + QStringLiteral("Accounts/");
    }
    ~LogonChecksTest() override { SetLanguage(nullptr); }

    // The plug-ins share the program folder. Both Accounts folders are created because
    // FillAccountList reads accounts from each of them.
    static TFolders MakeFolders(const QString& root) {
        TFolders folders;
        folders.Program = root + QStringLiteral("program/");
        folders.Resources = root + QStringLiteral("resources/");
        folders.Plugins = folders.Program;
        folders.Data = root + QStringLiteral("data/");
        folders.Documents = root + QStringLiteral("documents/");
        for (const QString& folder :
             {folders.Program + QStringLiteral("Accounts"), folders.Data + QStringLiteral("Accounts")})
            QDir().mkpath(folder);
        return folders;
    }

    // Writes an empty account of the given type with method Default-None. It uses EXPECT rather
    // than ASSERT because gtest's ASSERT cannot be used in a function that returns a value.
    QString Write(const QString& path, const QByteArray& password, TAccountType type = atStandard) {
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        TAccountFileContent content;
        content.Password = password;
        content.Payload = EmptyAccountPayload();
        content.Method = QStringLiteral("Default-None");
        content.Type = type;
        EXPECT_TRUE(WriteAccountFile(env, path, content, false));
        return path;
    }

    // The dialog's OK on the account list as filled, with `name` selected.
    TLogonOutcome Ok(const QString& name, const QByteArray& password) {
        TLogonRequest request;
        request.Accounts = FillAccountList(FFolders, FSettings, QString());
        // indexOf gives -1 for a name that has no entry, which stands for text typed with nothing
        // selected.
        request.Accounts.Selected = int(request.Accounts.Names.indexOf(name));
        request.AccountText = name;
        request.Password = password;
        TLogonCallbacks callbacks;
        // Each question is recorded in FQuestions and answered with FAnswerNewer, so a test can
        // both check the text and choose the reply.
        callbacks.AskOpenNewer = [this](const QString& text) {
            FQuestions << text;
            return FAnswerNewer;
        };
        // FIdentity is reset by a test to mean that no user identity is available.
        callbacks.UserIdentity = [this] { return FIdentity; };
        return RunLogonChecks(FContext, request, callbacks);
    }

    // Overwrites bytes.size() bytes at offset, in place, so the file keeps its length while its
    // header or method is spoiled.
    void Patch(const QString& file, int offset, const QByteArray& bytes) {
        QByteArray content = kvtest::ReadAll(file);
        content.replace(offset, bytes.size(), bytes);
        kvtest::WriteAll(file, content);
    }

    QTemporaryDir FDir;
    TFolders FFolders;
    QString FAccounts;
    TPluginHost FPlugins;
    TOpenAccount FAccount;
    TGlobalOptions FGlobal;
    TOptions FOptions;
    TIniFile FSettings;
    TLogonContext FContext;
    QStringList FQuestions;
    bool FAnswerNewer = false;
    std::optional<QByteArray> FIdentity = kIdentity;
};

TEST_F(LogonChecksTest, AccountListIsSortedAndSelectsTheLastAccount) {
    EXPECT_EQ(FillAccountList(FFolders, FSettings, QString()).Selected, -1) << "no accounts, nothing selected";
    Write(FAccounts + QStringLiteral("Work.pwd"), "pw");
    Write(FAccounts + QStringLiteral("Bank.pwd"), "pw");
    Write(FFolders.Program + QStringLiteral("Accounts/Home.pwd"), "pw");

    // Last is the last used account. An empty or unknown value selects index 0. A match goes by
    // file name only and ignores case, so /elsewhere/HOME.pwd selects Home at index 1.
    const struct {
        const char* Last;
        int Selected;
    } cases[] = {
        {"", 0},
        {"/elsewhere/HOME.pwd", 1}, // by file name without regard to case, whatever the folder
        {"Work", 2},
        {"/x/Gone.pwd", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Last);
        const TLogonAccountList list = FillAccountList(FFolders, FSettings, QLatin1String(c.Last));
        // Names from both folders merge into one sorted list. Home comes from the program folder,
        // as Paths[1] confirms.
        EXPECT_EQ(list.Names, (QStringList{"Bank", "Home", "Work"}));
        ASSERT_EQ(list.Paths.size(), 3);
        EXPECT_EQ(list.Paths[1], FFolders.Program + QStringLiteral("Accounts/Home.pwd"));
        EXPECT_EQ(list.Selected, c.Selected);
    }
}

TEST_F(LogonChecksTest, FixedFileGetsTheExtensionAndTheProgramFolder) {
    // The file lies directly in the program folder, not in its Accounts subfolder.
    const QString inProgram = Write(FFolders.Program + QStringLiteral("Travel.pwd"), "pw");
    // A bare name is looked for in the program folder with .pwd as its extension, so Travel and
    // Travel.txt both give Travel.pwd there. A path is cleaned, so sub/../ drops out. A missing
    // file elsewhere still yields its path with .pwd added.
    const struct {
        QString Argument;
        QString Path;
    } cases[] = {
        {QStringLiteral("Travel"), inProgram},
        {QStringLiteral("Travel.txt"), inProgram},
        {FFolders.Program + QStringLiteral("sub/../Travel.pwd"), inProgram},
        {QStringLiteral("/nowhere/Other"), QStringLiteral("/nowhere/Other.pwd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument.toStdString());
        // Created so that the sub/../ argument of the third case names an existing folder.
        QDir().mkpath(FFolders.Program + QStringLiteral("sub"));
        const TLogonAccountList list = FixedAccountList(c.Argument, FFolders);
        EXPECT_EQ(list.Paths, QStringList{c.Path});
        EXPECT_EQ(list.Names, QStringList{QFileInfo(c.Path).completeBaseName()});
        EXPECT_EQ(list.Selected, 0);
    }
}

TEST(LogonRulesTest, OkEnableRuleAndDuplicateNames) {
    // OK is enabled only when both the account text and the password are non-empty.
    EXPECT_TRUE(LogonOkEnabled(QStringLiteral("Home"), QStringLiteral("p")));
    EXPECT_FALSE(LogonOkEnabled(QStringLiteral("Home"), QString()));
    EXPECT_FALSE(LogonOkEnabled(QString(), QStringLiteral("p")));

    EXPECT_FALSE(HasDuplicateAccountNames({}));
    EXPECT_FALSE(HasDuplicateAccountNames({"Bank", "Home", "Work"}));
    // Duplicates are found without regard to case: home and Home count as the same name.
    EXPECT_TRUE(HasDuplicateAccountNames({"Bank", "home", "Home"}));
    EXPECT_FALSE(HasDuplicateAccountNames({"Home", "Work", "home"})) << "the list is sorted: only neighbours count";
}

TEST_F(LogonChecksTest, LanguageComesFromTheAccountSettingsFile) {
    const QString account = Write(FAccounts + QStringLiteral("Home.pwd"), "pw");
    const QString settings = FAccounts + QStringLiteral("Home.ini");
    // Without a settings file beside the account, or without a Language key in its Common group,
    // the given default comes back.
    EXPECT_EQ(LogonLanguageFor(account, QStringLiteral("fra.lng")), QStringLiteral("fra.lng")) << "no settings file";
    kvtest::WriteAll(settings, "[Common]\nLanguage=deu.lng\n");
    EXPECT_EQ(LogonLanguageFor(account, QStringLiteral("fra.lng")), QStringLiteral("deu.lng"));
    kvtest::WriteAll(settings, "[Common]\nFont=x\n");
    EXPECT_EQ(LogonLanguageFor(account, QStringLiteral("fra.lng")), QStringLiteral("fra.lng")) << "no language key";
}

TEST_F(LogonChecksTest, RefusalsInTheirOrder) {
    const QString home = Write(FAccounts + QStringLiteral("Home.pwd"), "pw");

    // A wrong password is the first refusal and also clears the password field.
    TLogonOutcome outcome = Ok(QStringLiteral("Home"), "wrong");
    EXPECT_FALSE(outcome.Accepted);
    EXPECT_EQ(outcome.ErrorKey, QStringLiteral("msgIncorrectPassword"));
    EXPECT_EQ(outcome.Error, Text("msgIncorrectPassword"));
    EXPECT_TRUE(outcome.ClearPassword);

    // Locked elsewhere comes before every test of the file's contents.
    Patch(home, 8, QByteArray("NoSuchMethod\0\0\0\0\0\0\0\0\0", 21));
    {
        // As the expected messages show, true holds the lock exclusively and false, in the next
        // test, holds it as a reader.
        kvtest::TLockHolder other(home, true);
        ASSERT_TRUE(other.Locked());
        EXPECT_EQ(Ok(QStringLiteral("Home"), "pw").ErrorKey,
                  QStringLiteral("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked"));
    }
    // Once the lock is gone, the unknown method is reported with its quoted name and the plug-ins
    // address text. The password is kept, since it was not judged wrong.
    outcome = Ok(QStringLiteral("Home"), "pw");
    EXPECT_EQ(outcome.ErrorKey, QStringLiteral("msgEncryptionPluginNotFound"));
    EXPECT_TRUE(outcome.Error.contains(QStringLiteral("\"NoSuchMethod\""))) << outcome.Error.toStdString();
    EXPECT_TRUE(outcome.Error.contains(GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl"))));
    EXPECT_FALSE(outcome.ClearPassword);

    // With the first two bytes spoiled, the file is no longer read as an account at all.
    Patch(home, 0, "XX");
    EXPECT_EQ(Ok(QStringLiteral("Home"), "pw").ErrorKey, QStringLiteral("msgIncorrectAccount"));

    // No entry matches the text, so the error names the typed text through the %1 argument.
    outcome = Ok(QStringLiteral("Nothing"), "pw");
    EXPECT_EQ(outcome.ErrorKey, QStringLiteral("msgAccountNotExists")) << "no entry selected";
    EXPECT_EQ(outcome.Error, Text("msgAccountNotExists").arg(QStringLiteral("Nothing")));

    // The file vanished after the list was filled.
    TLogonRequest request;
    request.Accounts = FillAccountList(FFolders, FSettings, QString());
    request.AccountText = QStringLiteral("Home");
    QFile::remove(home);
    EXPECT_EQ(RunLogonChecks(FContext, request, {}).ErrorKey, QStringLiteral("msgAccountNotExists"));

    // Two accounts of one name refuse every log-on, first of all, and hide the tray icon.
    Write(FAccounts + QStringLiteral("Home.pwd"), "pw");
    Write(FFolders.Program + QStringLiteral("Accounts/home.pwd"), "pw");
    outcome = Ok(QStringLiteral("Home"), "pw");
    EXPECT_EQ(outcome.ErrorKey, QStringLiteral("msgWarningAccountsWithSameNames"));
    EXPECT_TRUE(outcome.HideTray);
}

TEST_F(LogonChecksTest, GoodPasswordOpensAndAccessStateMakesItReadOnly) {
    const QString home = Write(FAccounts + QStringLiteral("Home.pwd"), "pw");
    TLogonOutcome outcome = Ok(QStringLiteral("Home"), "pw");
    EXPECT_TRUE(outcome.Accepted);
    EXPECT_EQ(outcome.Password, QByteArray("pw"));
    EXPECT_EQ(outcome.Method, QStringLiteral("Default-None"));
    EXPECT_FALSE(outcome.ReadOnly);
    EXPECT_TRUE(outcome.Warning.isEmpty());

    // While another holder has a reader lock on the file, the account still opens, but read-only
    // and with a warning.
    kvtest::TLockHolder reader(home, false);
    ASSERT_TRUE(reader.Locked());
    outcome = Ok(QStringLiteral("Home"), "pw");
    EXPECT_TRUE(outcome.Accepted);
    EXPECT_TRUE(outcome.ReadOnly);
    EXPECT_EQ(outcome.WarningKey, QStringLiteral("msgLoginInReadOnlyMode"));
    EXPECT_EQ(outcome.Warning, Text("msgLoginInReadOnlyMode"));
    EXPECT_FALSE(FOptions.ReadOnly) << "only the outcome says so; the caller opens the account";

    // The lock dialog does not repeat the access check.
    FContext.LockMode = true;
    outcome = Ok(QStringLiteral("Home"), "pw");
    EXPECT_TRUE(outcome.Accepted);
    EXPECT_FALSE(outcome.ReadOnly);
    EXPECT_TRUE(outcome.Warning.isEmpty());
}

TEST_F(LogonChecksTest, NewerFileAsksAndKeepsABakCopy) {
    const QString home = Write(FAccounts + QStringLiteral("Home.pwd"), "pw");
    // Overwriting the header makes the file count as created by a newer version, as the question
    // asked below shows.
    Patch(home, 0, "KV02.901");
    const QString bak = FAccounts + QStringLiteral("Home.bak");

    // Answering no refuses without any error text and leaves no backup behind.
    TLogonOutcome outcome = Ok(QStringLiteral("Home"), "pw");
    EXPECT_FALSE(outcome.Accepted);
    EXPECT_TRUE(outcome.Error.isEmpty()) << "no: nothing more is shown";
    EXPECT_EQ(FQuestions, QStringList{Text("msgAccountCreatedInNewVersion")});
    EXPECT_FALSE(QFileInfo::exists(bak));

    // Answering yes accepts the account and leaves Home.bak with the same bytes as the account
    // file.
    FAnswerNewer = true;
    outcome = Ok(QStringLiteral("Home"), "pw");
    EXPECT_TRUE(outcome.Accepted);
    EXPECT_EQ(kvtest::ReadAll(bak), kvtest::ReadAll(home));
}

TEST_F(LogonChecksTest, ShortcutTextStandsForTheDerivedPasswords) {
    // The derivations are checked first, so a mismatch fails here instead of inside the cases.
    ASSERT_EQ(DeriveAutoLogonPassword(kIdentity).value_or(QByteArray()), kDerived);
    ASSERT_EQ(DeriveLegacyAutoLogonPassword(kIdentity).value_or(QByteArray()), kLegacy);
    Write(FAccounts + QStringLiteral("Auto.pwd"), kDerived, atAutoLogon);
    Write(FAccounts + QStringLiteral("Legacy.pwd"), kLegacy, atAutoLogon);
    // An account whose real password equals the shortcut text.
    Write(FAccounts + QStringLiteral("quib.pwd"), "quib");
    Write(FAccounts + QStringLiteral("Plain.pwd"), "pw");

    // Shortcut is the global shortcut text and Typed is what the user enters. An accepted account
    // opens with Password, which is the derived password when the shortcut was used. QuiB and OPEN
    // SESAME still match, so the comparison ignores case. The typed text is tried as a password
    // first, so the quib account opens with it and nothing is derived.
    const struct {
        const char* Shortcut;
        const char* Account;
        QByteArray Typed;
        bool Accepted;
        QByteArray Password;
    } cases[] = {
        {"quib", "Auto", "QuiB", true, kDerived},
        {"quib", "Legacy", "quib", true, kLegacy},
        {"quib", "quib", "quib", true, "quib"}, // the typed text opens it: nothing is derived
        {"quib", "Plain", "quib", false, {}},   // an ordinary wrong password elsewhere
        {"", "Auto", "quib", false, {}},        // an empty text switches the shortcut off
        {"open sesame", "Auto", "OPEN SESAME", true, kDerived},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Account) + " / " + c.Shortcut);
        FGlobal.AutoLogonShortcutPassword = QLatin1String(c.Shortcut);
        const TLogonOutcome outcome = Ok(QLatin1String(c.Account), c.Typed);
        EXPECT_EQ(outcome.Accepted, c.Accepted);
        EXPECT_EQ(outcome.Password, c.Password);
        if (!c.Accepted) {
            EXPECT_EQ(outcome.ErrorKey, QStringLiteral("msgIncorrectPassword"));
        }
    }

    // Without the user's identity nothing can be derived.
    FGlobal.AutoLogonShortcutPassword = QStringLiteral("quib");
    // Without the identity nothing can be derived, and even a matching shortcut text fails as a
    // wrong password.
    FIdentity.reset();
    EXPECT_EQ(Ok(QStringLiteral("Auto"), "quib").ErrorKey, QStringLiteral("msgIncorrectPassword"));
}

} // namespace
} // namespace kv
