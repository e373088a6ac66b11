/*
 * Checks the account commands against a real account file and session: read-only mode, the hint,
 * the master password, auto-logon and biometric updates, copying the account files, the launcher
 * and folders, and the dialog that shows a password. Each test starts from the account "Home",
 * written with storage backups off, locked deny-write and loaded into a session. The command
 * object's hooks record reloads, mode changes and shown passwords. The free-space hook counts save
 * attempts and, when FFailSaves is set, reports no space so the writes fail. Answers are queued
 * with QXDialogs, and Shown drains what was displayed.
 */
#include "gui/widgets/QXFileDialogs.h"
#include "gui/main/AccountCommands.h"

#include "core/commands/MainCommands.h"
#include "core/login/AutoLogon.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/session/AccountSession.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/Tree.h"
#include "gui/BiometricSupport.h"
#include "gui/GuiFixture.h"
#include "gui/dialogs/ShowAccountPassword.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/fake/FakePlatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using QXDialogs::TDialogKind;

// A missing or unreadable file gives an empty array.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate removes any longer old content; an ASSERT failure leaves only this helper, not the
// calling test.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Fixed identity handed to the fake platform; the auto-logon password the tests expect is derived
// from it.
const QByteArray kIdentity = QByteArrayLiteral("\x01\x05\x00\x00\x00\x00\x00\x05\x15\x00\x00\x00identity");

// The account "Home" with one record, open in a session whose window is replaced by the hooks:
// the tree is saved and loaded with the real storage, questions are answered by script.
class TYesQuestions : public TTreeQuestions {
public:
    // Every yes/no question the tree raises is answered yes.
    bool AskYesNo(const QString&, const QString&) override { return true; }
};

class AccountCommandsTest : public ::testing::Test {
protected:
    // The catalogue's state of a command for this session's account facts.
    TCommandState State(TMainCommand command) const {
        TCommandFacts facts;
        FCommands->FillCommandFacts(facts);
        return CommandState(command, facts);
    }
    // Members start in declaration order, not list order: FDir comes first because FFolders is
    // built from its path, and FContext binds to members declared before it.
    AccountCommandsTest()
        : FFolders(kvtest::MakeTestFolders(FDir.path() + QLatin1Char('/'))),
          FPlugins(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption")), FOptions(FFolders), FGlobal(FFolders),
          FPlatform(FFolders), FContext{FAccount, FPlugins, FOptions, FGlobal, FFolders, FPlatform} {
        auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
        language->SetDefaultLanguage(QStringLiteral("eng.lng"));
        SetLanguage(language);
        QXDialogs::ResetScript();
        QXFileDialogs::ResetScript();
        // The identity is set before any command derives an auto-logon password.
        FPlatform.SetIdentity(kIdentity);
        FAccount.SetFolder(FFolders.Data + QStringLiteral("Accounts/"));
        FAccount.SetName(QStringLiteral("Home"));
        FAccount.SetPassword("master");
        FAccount.SetMethod(QStringLiteral("Default-None"));
        FAccount.SetHint(QStringLiteral("old hint"));
        // The expected backups path later is the program folder plus "Backups/", so %KVRoot%
        // stands for the program folder there.
        FOptions.BackupDir = QStringLiteral("%KVRoot%/Backups");
        WriteAccount("Bank");
        // Called before each write, so FSaves counts save attempts. It reports 1 << 40 bytes, or 0
        // when FFailSaves is set, and 0 makes the write fail.
        FSession.FreeSpace = [this](const QString&) {
            ++FSaves;
            return FFailSaves ? qint64(0) : qint64(1) << 40;
        };
        // Declining the retry makes a failing space check give up at once.
        FSession.AskRetryFreeSpace = [](const QString&) { return false; };
        // The deny-write lock is the one a normally open session holds; entering read-only
        // releases it.
        EXPECT_TRUE(FAccount.LockAccountFile(TLockMode::lmDenyWrite));
        EXPECT_TRUE(FSession.Load());

        FCommands = std::make_unique<TAccountCommands>(FContext, &FParent);
        FCommands->Session = &FSession;
        // Reloads from the file with no node to focus and counts the calls.
        FCommands->ReloadTree = [this] {
            ++FReloads;
            TNodeId focus = kNoNode;
            QString error;
            return FSession.Reload(kNoNode, focus, error);
        };
        FCommands->OnReadOnlyChanged = [this](bool readOnly) { FModes.append(readOnly); };
        FCommands->ShowAccountPassword = [this](const QByteArray& password) { FShown.append(password); };
    }
    ~AccountCommandsTest() override {
        FCommands.reset();
        QXDialogs::ResetScript();
        QXFileDialogs::ResetScript();
        SetLanguage(nullptr);
    }

    // Writes the account file as another copy would: a group "Web" with one record.
    void WriteAccount(const QByteArray& recordName) {
        TKVTree tree;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Web";
        group.Fields = {"Login", "Password"};
        group.FieldTypes = {ftLogin, ftPassword};
        const TNodeId web = tree.InsertNode(kNoNode, -1, group);
        tree.AddTrash(web, "Trash");
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = recordName;
        record.Fields = {"joe", "pw"};
        tree.InsertNode(web, -1, record);
        TAccountFileContent content;
        content.Password = FAccount.Password();
        content.Payload = WritePayload(tree);
        content.Method = FAccount.Method();
        content.Hint = FAccount.Hint();
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        env.Backup.Enabled = false;
        ASSERT_TRUE(WriteAccountFile(env, FAccount.AccountFile(), content, false));
    }
    bool TreeHolds(const char* name) const {
        const TKVTree& tree = FSession.Tree();
        // Walks the whole tree in pre-order, starting from the node after kNoNode.
        for (TNodeId id = tree.NextPreOrder(kNoNode); id != kNoNode; id = tree.NextPreOrder(id))
            if (tree.Name(id) == name)
                return true;
        return false;
    }
    // Only the given flag is set and all others are cleared, so only that command asks for the
    // master password first.
    void AskFirst(TAmpFlag flag) {
        TAmpFlags flags{};
        flags[flag] = true;
        FSession.Tree().SetAmpFlags(flags);
    }
    bool FileOpensWith(const QByteArray& password) {
        return VerifyAccountPassword(FPlugins, password, FAccount.AccountFile(), FAccount.Method());
    }
    static QList<QXDialogs::TShownDialog> Shown() { return QXDialogs::TakeShown(); }
    static QString MainText(const char* key) { return GetText(QStringLiteral("frmMain"), QLatin1String(key)); }

    QTemporaryDir FDir;
    TFolders FFolders;
    TPluginHost FPlugins;
    TOptions FOptions;
    TGlobalOptions FGlobal;
    TFakePlatform FPlatform;
    TOpenAccount FAccount;
    TMainContext FContext;
    TYesQuestions FQuestions;
    TAccountSession FSession{FAccount, FPlugins, FOptions, FFolders, FQuestions};
    QWidget FParent;
    std::unique_ptr<TAccountCommands> FCommands;
    int FSaves = 0;
    int FReloads = 0;
    bool FFailSaves = false;
    QList<bool> FModes;
    QList<QByteArray> FShown;
};

// Entering read-only asks nothing, releases the lock and stores the options. Leaving asks for the
// master password; a wrong answer keeps the mode. A right answer takes the lock again and reloads,
// because the file changed meanwhile.
TEST_F(AccountCommandsTest, ReadOnlyRoundTripAsksOnlyWhenLeavingAndReloadsAChangedFile) {
    AskFirst(ampResetReadOnly);
    int questions = 0;
    bool answer = false;
    FCommands->AskMasterPassword = [&] {
        ++questions;
        return answer;
    };
    FCommands->ToggleReadOnly();
    EXPECT_TRUE(FOptions.ReadOnly);
    EXPECT_TRUE(State(mcReadOnly).Checked);
    EXPECT_FALSE(FAccount.IsAccountFileLocked());
    EXPECT_TRUE(QFileInfo::exists(FAccount.SettingsFile())) << "options stored on the way in";
    EXPECT_EQ(questions, 0);

    // Meanwhile another copy saves a changed tree.
    WriteAccount("Shop");
    FCommands->ToggleReadOnly();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(FOptions.ReadOnly) << "a wrong answer keeps the mode";
    answer = true;
    FCommands->ToggleReadOnly();
    EXPECT_FALSE(FOptions.ReadOnly);
    EXPECT_TRUE(FAccount.IsAccountFileLocked());
    EXPECT_EQ(FReloads, 1);
    EXPECT_TRUE(TreeHolds("Shop")) << "the other copy's change is loaded before any edit";
    // One entry per real change: true on the way in, false on the way out; the refused attempt
    // adds none.
    EXPECT_EQ(FModes, (QList<bool>{true, false}));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(AccountCommandsTest, LeavingReadOnlyIsRefusedWhileAnotherCopyHoldsTheFile) {
    FCommands->ToggleReadOnly();
    // Each lock kind held by another copy must refuse leaving read-only, with exactly one error
    // box per attempt.
    for (const TLockMode other : {TLockMode::lmDenyWrite, TLockMode::lmExclusive}) {
        TFileLock lock;
        ASSERT_TRUE(lock.Acquire(FAccount.AccountFile(), other));
        FCommands->ToggleReadOnly();
        EXPECT_TRUE(FOptions.ReadOnly);
        const auto shown = Shown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkError);
        EXPECT_EQ(shown[0].Text, MainText("msgCannotExitFromReadOnlyMode"));
    }
    // A broken file stays read-only too: the reload refuses it and the lock is given back.
    {
        QFile file(FAccount.AccountFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Everything from offset 100 on is replaced by size minus 90 bytes of 'x' and written over
        // the file from the start. For example, a 500-byte file gets 400 bytes replaced by 410, so
        // it becomes 510 bytes with garbage after byte 100.
        bytes.replace(100, bytes.size() - 100, QByteArray(bytes.size() - 90, 'x'));
        file.seek(0);
        file.write(bytes);
    }
    FCommands->ToggleReadOnly();
    EXPECT_TRUE(FOptions.ReadOnly);
    // One reload was tried and refused; the file then shows no lock held, so the lock taken for it
    // was released.
    EXPECT_EQ(FReloads, 1);
    EXPECT_EQ(AccountFileAccessState(FAccount.AccountFile()), asFree);
    EXPECT_EQ(FModes, (QList<bool>{true}));
}

// A session from the backup viewer shows read-only checked but disabled, and the toggle changes
// neither the mode nor the lock.
TEST_F(AccountCommandsTest, BackupViewerSessionStaysReadOnly) {
    FOptions.ReadOnly = true;
    FAccount.UnlockAccountFile();
    FCommands->FromBackupViewer = true;
    EXPECT_TRUE(State(mcReadOnly).Checked);
    EXPECT_FALSE(State(mcReadOnly).Enabled);
    FCommands->ToggleReadOnly();
    EXPECT_TRUE(FOptions.ReadOnly);
    EXPECT_FALSE(FAccount.IsAccountFileLocked());
    EXPECT_TRUE(FModes.isEmpty());
}

TEST_F(AccountCommandsTest, HintOfFortyBytesIsStoredInTheHeaderLongerIsRefused) {
    struct TCase {
        QString Typed;
        bool Accepted;
        QString Stored;
        const char* Error;
    };
    // U+00E4 takes two bytes in UTF-8, so twenty of them make exactly 40 bytes; the extra 'a'
    // makes 41, which is refused.
    const QString forty = QString(20, QChar(0x00E4));
    // The cases run in order and each expected Stored value is what the one before left. The
    // refused and cancelled cases keep the forty-byte hint, and the last case stores the empty
    // hint.
    const TCase cases[] = {
        {forty, true, forty, nullptr},
        {forty + QLatin1Char('a'), true, forty, "msgHintIsTooLarge"},
        {QStringLiteral("cancelled"), false, forty, nullptr},
        {QString(), true, QString(), nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        QXDialogs::ScriptAnswer(c.Accepted, c.Typed);
        FCommands->ChangeHint();
        const auto shown = Shown();
        ASSERT_GE(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkInput);
        EXPECT_EQ(shown[0].Caption, QXDialogs::ApplicationTitle());
        if (c.Error) {
            ASSERT_EQ(shown.size(), 2);
            EXPECT_EQ(shown[1].Text, MainText(c.Error));
        }
        EXPECT_EQ(ReadAccountHint(FAccount.AccountFile()), c.Stored);
        EXPECT_EQ(FAccount.Hint(), c.Stored);
    }
    // Only the forty-byte hint and the empty hint were written, so two save attempts.
    EXPECT_EQ(FSaves, 2);

    // With the question on, a wrong answer asks nothing more.
    AskFirst(ampChangeHint);
    // A wrong master password answer stops the command before the input box.
    FCommands->AskMasterPassword = [] { return false; };
    FCommands->ChangeHint();
    EXPECT_TRUE(Shown().isEmpty());
    // A failed save keeps the hint the file has.
    FCommands->AskMasterPassword = [] { return true; };
    FFailSaves = true;
    QXDialogs::ScriptAnswer(true, QStringLiteral("new"));
    FCommands->ChangeHint();
    // The failed write keeps the empty hint stored by the last case.
    EXPECT_EQ(FAccount.Hint(), QString());
}

TEST_F(AccountCommandsTest, MasterPasswordChangeIsRefusedForDerivedPasswords) {
    // For both derived-password types the command warns and stops; no save is tried.
    for (const TAccountType type : {atAutoLogon, atBiometric}) {
        FAccount.SetType(type);
        FCommands->AskNewMasterPassword = [] { return std::optional<QByteArray>("never asked"); };
        FCommands->ChangeMasterPassword();
        const auto shown = Shown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkWarning);
        EXPECT_EQ(shown[0].Text, MainText("msgChangePasswordImpossible"));
    }
    EXPECT_EQ(FSaves, 0);
    FAccount.SetType(atStandard);
    FCommands->AskNewMasterPassword = [] { return std::optional<QByteArray>("brand new"); };
    FCommands->ChangeMasterPassword();
    EXPECT_TRUE(FileOpensWith("brand new"));
    EXPECT_EQ(FAccount.Password(), "brand new");
}

TEST_F(AccountCommandsTest, AutoLogonPasswordUpdate) {
    // The password the file should open with after a successful update.
    const QByteArray derived = *DeriveAutoLogonPassword(kIdentity);
    FAccount.SetType(atAutoLogon);
    EXPECT_TRUE(State(mcUpdateAutoLoginPassword).Visible);
    EXPECT_TRUE(State(mcUpdateAutoLoginPassword).Enabled);

    // "Master" differs from "master" in case, so the password check fails: a password prompt, then
    // an error.
    QXDialogs::ScriptAnswer(true, QStringLiteral("Master"));
    FCommands->UpdateAutoLoginPassword();
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkPassword);
    EXPECT_EQ(shown[0].Caption, MainText("strMasterPassword"));
    EXPECT_EQ(shown[1].Kind, TDialogKind::dkError);
    EXPECT_EQ(shown[1].Text, MainText("msgIncorrectPassword"));

    // A failed write keeps the old password, which still opens the file, and says why.
    FFailSaves = true;
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    FCommands->UpdateAutoLoginPassword();
    EXPECT_EQ(FAccount.Password(), "master");
    EXPECT_TRUE(FileOpensWith("master"));
    shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].Kind, TDialogKind::dkError);
    // The show-password hook was not called, since the write failed.
    EXPECT_TRUE(FShown.isEmpty()) << "a password the file does not open with is never shown";

    FFailSaves = false;
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    FCommands->UpdateAutoLoginPassword();
    EXPECT_EQ(FShown, (QList<QByteArray>{derived}));
    EXPECT_TRUE(FileOpensWith(derived));
    EXPECT_EQ(FAccount.Password(), derived);
    shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].Kind, TDialogKind::dkInformation);
    EXPECT_EQ(shown[1].Text, MainText("msgPasswordSuccessfullyUpdated"));

    // Once the file opens with the derived password there is nothing left to update.
    QXDialogs::ScriptAnswer(true, QString::fromUtf8(derived));
    FCommands->UpdateAutoLoginPassword();
    shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].Kind, TDialogKind::dkWarning);
    EXPECT_EQ(shown[1].Text, MainText("msgCanotUpdatePassword"));

    // The command is enabled only for a writable account of the auto-logon type; here each
    // condition is broken in turn.
    FOptions.ReadOnly = true;
    EXPECT_FALSE(State(mcUpdateAutoLoginPassword).Enabled);
    FOptions.ReadOnly = false;
    FAccount.SetType(atStandard);
    EXPECT_FALSE(State(mcUpdateAutoLoginPassword).Enabled);
}

TEST_F(AccountCommandsTest, BiometricPasswordUpdate) {
    // The simulated manager's first user gives the starting password; ChangeAccountSecret turns
    // the account biometric with it.
    kvtest::TSimulatedManager manager;
    FGlobal.BiometricModule = kvtest::TSimulatedManager::Module();
    const QByteArray first = manager.RegisterUser();
    ASSERT_TRUE(FSession.ChangeAccountSecret(first, atBiometric, FAccount.Method(), false));
    ASSERT_EQ(FAccount.Type(), atBiometric);
    EXPECT_TRUE(State(mcUpdateBiometricPassword).Enabled);
    int enrolments = 0;
    // The returned object is held so the enrolment counter stays hooked for the whole test.
    const auto enrol = kvtest::OnEnrolment(&enrolments);

    // A wrong typed password proves nothing; no registration follows.
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    FCommands->UpdateBiometricPassword();
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].Text, MainText("msgIncorrectPassword"));
    EXPECT_EQ(enrolments, 0);

    // The fingerprint proves it; the new registration's password becomes the account's.
    QXDialogs::TDialogAnswer fingerprint;
    fingerprint.Accepted = true;
    fingerprint.Biometric = true;
    QXDialogs::ScriptAnswer(fingerprint);
    FCommands->UpdateBiometricPassword();
    EXPECT_EQ(enrolments, 1);
    const QByteArray second = manager.Identified();
    EXPECT_NE(second, first);
    EXPECT_EQ(FAccount.Password(), second);
    EXPECT_TRUE(FileOpensWith(second));
    EXPECT_EQ(FShown, (QList<QByteArray>{second}));
    shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].Kind, TDialogKind::dkInformation);
    EXPECT_EQ(shown[1].Text, MainText("msgPasswordSuccessfullyUpdated"));

    // A write that fails after the manager took the new key shows the password the file still
    // opens with, since a fingerprint no longer gives it.
    FFailSaves = true;
    FShown.clear();
    QXDialogs::ScriptAnswer(fingerprint);
    // The manager registers a new key before the failed write, so its identified password moves on
    // while the file still opens with the second password; that password is shown.
    FCommands->UpdateBiometricPassword();
    FFailSaves = false;
    EXPECT_EQ(FAccount.Password(), second);
    EXPECT_TRUE(FileOpensWith(second));
    EXPECT_EQ(FShown, (QList<QByteArray>{second}));
    EXPECT_NE(manager.Identified(), second);
    shown = Shown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().Kind, TDialogKind::dkWarning);
    EXPECT_EQ(shown.last().Text, GetText(QStringLiteral("Biometric"), QStringLiteral("msgKeepOldPassword")));

    // The typed master password proves it too; a manager that refuses the new user leaves
    // the account as it was.
    setenv("KV_SIM_MANAGER_ADDUSER_ERROR", "5", 1);
    QXDialogs::ScriptAnswer(true, QString::fromUtf8(second));
    FCommands->UpdateBiometricPassword();
    EXPECT_EQ(enrolments, 3);
    EXPECT_EQ(FAccount.Password(), second);
    EXPECT_TRUE(FileOpensWith(second));
    unsetenv("KV_SIM_MANAGER_ADDUSER_ERROR");

    FOptions.ReadOnly = true;
    EXPECT_FALSE(State(mcUpdateBiometricPassword).Enabled);
}

TEST_F(AccountCommandsTest, CopyAccountFilesReportsEachOutcome) {
    ASSERT_TRUE(FOptions.Save(FAccount.SettingsFile()));
    QString prompt;
    QString chosen;
    // The responder records the chooser's prompt and returns the chosen path; an empty path stands
    // for a cancelled chooser.
    QXFileDialogs::SetResponder([&](QXFileDialogs::TChooserKind, const QString& text, const QString&) {
        prompt = text;
        return chosen;
    });
    // A folder that does not exist yet: the copy creates it and writes both account files into it.
    chosen = FDir.filePath(QStringLiteral("stick/backup"));
    FCommands->CopyAccountFiles();
    EXPECT_EQ(prompt, GetText(QStringLiteral("Global"), QStringLiteral("strPleaseSpecifyDirectory")));
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkInformation);
    EXPECT_EQ(shown[0].Text, MainText("msgFilesSuccessfullyCopied"));
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, "master", chosen + QStringLiteral("/Home.pwd"), FAccount.Method()));
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral("/Home.ini")));

    // Copying into the account's own folder fails file by file, with one message each, account
    // file first, and the account still opens.
    chosen = FAccount.Folder();
    FCommands->CopyAccountFiles();
    shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Text, MainText("msgCanNotCopyFile").arg(FAccount.AccountFile()));
    EXPECT_EQ(shown[1].Text, MainText("msgCanNotCopyFile").arg(FAccount.SettingsFile()));
    EXPECT_TRUE(FileOpensWith("master"));

    chosen.clear();
    FCommands->CopyAccountFiles();
    EXPECT_TRUE(Shown().isEmpty()) << "a cancelled chooser does nothing";

    // Our lock is dropped and another copy holds the file exclusively, so the copy is refused
    // before the target folder is created.
    FAccount.UnlockAccountFile();
    TFileLock other;
    ASSERT_TRUE(other.Acquire(FAccount.AccountFile(), TLockMode::lmExclusive));
    chosen = FDir.filePath(QStringLiteral("elsewhere"));
    FCommands->CopyAccountFiles();
    shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, MainText("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked"));
    EXPECT_FALSE(QFileInfo::exists(chosen));
}

// The copy takes a save that still waits, and files of the same names in the target folder
// are replaced only after the question.
TEST_F(AccountCommandsTest, CopyAccountFilesWritesThePendingSaveAndAsksBeforeReplacing) {
    ASSERT_TRUE(FOptions.Save(FAccount.SettingsFile()));
    const QString target = FDir.filePath(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString copiedAccount = target + QStringLiteral("/Home.pwd");
    const QString copiedSettings = target + QStringLiteral("/Home.ini");
    QXFileDialogs::SetResponder([&](QXFileDialogs::TChooserKind, const QString&, const QString&) { return target; });

    // A renamed record whose save waits on the timer.
    const QByteArray unchanged = FileBytes(FAccount.AccountFile());
    TKVTree& tree = FSession.Tree();
    TNodeId bank = kNoNode;
    // The last record named "Bank" in pre-order is the one renamed.
    for (TNodeId id = tree.NextPreOrder(kNoNode); id != kNoNode; id = tree.NextPreOrder(id))
        if (tree.Name(id) == "Bank")
            bank = id;
    ASSERT_NE(bank, kNoNode);
    tree.SetName(bank, "Pending rename");
    // The change is queued for the timer instead of being written now.
    FSession.Saver().Schedule(false);
    ASSERT_TRUE(FSession.HasPendingChanges());

    FCommands->CopyAccountFiles();
    EXPECT_EQ(Shown().value(0).Text, MainText("msgFilesSuccessfullyCopied")) << "no question for a free folder";
    EXPECT_FALSE(FSession.HasPendingChanges());
    EXPECT_EQ(FileBytes(copiedAccount), FileBytes(FAccount.AccountFile()));
    EXPECT_NE(FileBytes(copiedAccount), unchanged) << "the copy holds the change that waited";

    const struct {
        const char* Name;
        bool Yes;
    } answers[] = {{"no keeps both files", false}, {"yes replaces them", true}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.Name);
        // Both target files are reset before each round, so each answer faces existing files.
        WriteBytes(copiedAccount, "older account");
        WriteBytes(copiedSettings, "older settings");
        QXDialogs::ScriptAnswer(answer.Yes);
        FCommands->CopyAccountFiles();
        const QList<QXDialogs::TShownDialog> shown = Shown();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkQuestion);
        EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("Global"), QStringLiteral("msgFileExists")));
        // One question covers both files; the success message follows only after "yes".
        EXPECT_EQ(shown.size(), answer.Yes ? 2 : 1) << "one question for both files";
        EXPECT_EQ(FileBytes(copiedAccount) == FileBytes(FAccount.AccountFile()), answer.Yes);
        EXPECT_EQ(FileBytes(copiedSettings) == "older settings", !answer.Yes);
    }
}

TEST_F(AccountCommandsTest, LauncherAndFoldersGoThroughTheDesktop) {
    FCommands->CreateDesktopShortcut();
    // The fake desktop records each call as text: "launcher", the account name, then the account
    // file.
    EXPECT_EQ(FPlatform.FakeDesktop.Calls, QStringList{QStringLiteral("launcher Home ") + FAccount.AccountFile()});
    EXPECT_TRUE(Shown().isEmpty());
    // An empty launcher path makes the fake desktop fail to create it, and the command reports it.
    FPlatform.FakeDesktop.LauncherPath.clear();
    FCommands->CreateDesktopShortcut();
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, MainText("msgCanNotCreateShortcut"));

    FCommands->OpenAccountFolder();
    FCommands->OpenBackupsFolder();
    EXPECT_EQ(FPlatform.OpenedPaths, (QStringList{FAccount.Folder(), FFolders.Program + QStringLiteral("Backups/")}));
    EXPECT_TRUE(State(mcOpenBackupsFolder).Visible);
    // In a portable setup the backups command is hidden.
    FFolders.Portable = true;
    EXPECT_FALSE(State(mcOpenBackupsFolder).Visible);
}

TEST(ShowAccountPasswordDialog, ShowsThePasswordReadOnlyAndCopiesIt) {
    auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
    language->SetDefaultLanguage(QStringLiteral("eng.lng"));
    SetLanguage(language);
    QStringList copies;
    // The copy callback records each text it gets, so the click can be checked without a real
    // clipboard.
    TfrmShowAccountPassword dialog("4CrspLkFOc", [&](const QString& text) { copies.append(text); });
    dialog.show();
    EXPECT_EQ(dialog.PasswordBox()->text(), QStringLiteral("4CrspLkFOc"));
    EXPECT_TRUE(dialog.PasswordBox()->isReadOnly());
    EXPECT_EQ(dialog.windowTitle(),
              GetText(QStringLiteral("frmShowAccountPassword"), QStringLiteral("strFormCaption")));
    EXPECT_EQ(dialog.CopyButton()->text(),
              GetText(QStringLiteral("frmShowAccountPassword"), QStringLiteral("btnCopy")));
    QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);
    EXPECT_EQ(copies, QStringList{QStringLiteral("4CrspLkFOc")});
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
    ASSERT_NE(ok, nullptr);
    // OK is the default button, so Enter closes the box and does not copy.
    EXPECT_TRUE(ok->isDefault()) << "Enter closes the box, it never copies";
    SetLanguage(nullptr);
}

// Not a check: saves a picture of the box for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*ShowAccountPassword*Screenshot*'
// writes /tmp/korvane-account-password.png (KV_SCREENSHOT names another file).
TEST(ShowAccountPasswordDialog, DISABLED_SaveScreenshot) {
    auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
    language->SetDefaultLanguage(QStringLiteral("eng.lng"));
    SetLanguage(language);
    TfrmShowAccountPassword dialog("4CrspLkFOc", nullptr);
    dialog.show();
    QApplication::processEvents();
    // KV_SCREENSHOT, when set, names the output file; otherwise a fixed temporary path is used.
    const QString path = qEnvironmentVariableIsSet("KV_SCREENSHOT")
                             ? qEnvironmentVariable("KV_SCREENSHOT")
                             : QStringLiteral("/tmp/korvane-account-password.png");
    EXPECT_TRUE(dialog.grab().save(path));
    SetLanguage(nullptr);
}

} // namespace
} // namespace kv
