/*
 * Runs the main window's account-wide commands. ConnectCommands wires each menu action to a member
 * and posts that member to the event loop, then runs the window's enable rules after it. The
 * members read the shared TMainContext (options, folders, platform and account), ask the user
 * through QXDialogs, and leave the decisions to core functions. Changes are written through
 * Session when one is set. Commands guarded by an account flag pass through ProtectedBy first,
 * password bytes are wiped after use, and most hooks are checked before they are called.
 */
#include "gui/main/AccountCommands.h"

#include "gui/widgets/QXFileDialogs.h"
#include "core/commands/MainCommands.h"
#include "core/login/AutoLogon.h"
#include "core/session/AccountSession.h"
#include "core/settings/Language.h"
#include "core/settings/AccountRegistry.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/MasterPasswordQuestion.h"
#include "core/settings/Options.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/AccountCommandRules.h"
#include "core/storage/AccountCopy.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/ReadOnlySwitch.h"
#include "core/util/SecureMemory.h"
#include "gui/dialogs/BiometricLogon.h"
#include "gui/dialogs/ShowAccountPassword.h"
#include "gui/main/HelpCommands.h"
#include "gui/main/MainActions.h"
#include "gui/options/OptionsDialog.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/wizards/InstallOnRemovableDeviceWizard.h"
#include "platform/DesktopIntegration.h"
#include "platform/Platform.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace kv {
namespace {

// Language section that Text() looks keys up in; a few messages read the Global, frmChangePassword
// or Biometric sections directly instead.
const QString kSection = QStringLiteral("frmMain");

} // namespace

TAccountCommands::TAccountCommands(TMainContext& context, QWidget* parent)
    : QObject(parent), FContext(context), FParent(parent) {
    // Default ShowAccountPassword hook. It reads the CopySecret member when it runs, not when it
    // is built, so a CopySecret set later by the window is still used. The window may replace the
    // whole hook after construction.
    ShowAccountPassword = [this](const QByteArray& password) {
        kv::ShowAccountPassword(password, CopySecret, FParent);
    };
}

TAccountCommands::~TAccountCommands() = default;

QString TAccountCommands::Text(const char* key) const {
    return GetText(kSection, QLatin1String(key));
}

bool TAccountCommands::MasterPasswordAnswered() const {
    // An unset AskMasterPassword hook counts as answered, so guarded commands then go ahead
    // without a question.
    return !AskMasterPassword || AskMasterPassword();
}

bool TAccountCommands::ProtectedBy(int ampFlag) const {
    // With no session there are no flags to consult, and the command goes ahead; the same happens
    // when the tree's flag for this command does not ask the master password.
    if (!Session || !Session->Tree().AsksMasterPassword(TAmpFlag(ampFlag)))
        return true;
    return MasterPasswordAnswered();
}

bool TAccountCommands::SwitchPassword(const QByteArray& password) {
    if (!Session)
        return false;
    QString error;
    // On failure, an empty error text shows nothing here; a non-empty one is shown as an error
    // box.
    if (Session->ChangePassword(password, true, &error))
        return true;
    if (!error.isEmpty())
        QXDialogs::Error(error, FParent);
    return false;
}

bool TAccountCommands::Save() const {
    return Session && Session->Saver().SaveNow(true);
}

void TAccountCommands::ConnectCommands(const TMainActions& actions, std::function<void()> afterEach) {
    // Member-pointer table: every entry gets the same deferred connection in the loop below.
    // InstallOnRemovableDevice is wired on its own because it returns whether to shut down.
    const std::pair<TMainCommand, void (TAccountCommands::*)()> commands[] = {
        {mcReadOnly, &TAccountCommands::ToggleReadOnly},
        {mcChangePasswordHint, &TAccountCommands::ChangeHint},
        {mcChangeMasterPassword, &TAccountCommands::ChangeMasterPassword},
        {mcUpdateAutoLoginPassword, &TAccountCommands::UpdateAutoLoginPassword},
        {mcUpdateBiometricPassword, &TAccountCommands::UpdateBiometricPassword},
        {mcCopyAccountFiles, &TAccountCommands::CopyAccountFiles},
        {mcCreateAccauntShortCut, &TAccountCommands::CreateDesktopShortcut},
        {mcOpenAccountFolder, &TAccountCommands::OpenAccountFolder},
        {mcOpenBackupsFolder, &TAccountCommands::OpenBackupsFolder},
    };
    // The wizard may end the program: through the exit command, which saves and ends as usual.
    QAction* exit = actions.Action(mcExit);
    connect(actions.Action(mcInstallOnRemovableDevice), &QAction::triggered, this, [this, exit, afterEach] {
        // The zero-delay single shot lets the menu close before the modal wizard opens. afterEach
        // runs before the exit trigger, so the enable rules are updated even when the program then
        // ends.
        QTimer::singleShot(0, this, [this, exit, afterEach] {
            const bool shutdown = InstallOnRemovableDevice();
            if (afterEach)
                afterEach();
            if (shutdown)
                exit->trigger();
        });
    });
    // Before C++20 a lambda cannot capture a structured binding, hence the copy `work = work` in
    // the capture list.
    for (const auto& [command, work] : commands) {
        // Each may open a modal box: it runs once the menu has closed.
        connect(actions.Action(command), &QAction::triggered, this, [this, work = work, afterEach] {
            QTimer::singleShot(0, this, [this, work, afterEach] {
                (this->*work)();
                if (afterEach)
                    afterEach();
            });
        });
    }
}

// Sets only these account fields of TCommandFacts; any other field keeps whatever the caller put
// there.
void TAccountCommands::FillCommandFacts(TCommandFacts& facts) const {
    facts.ReadOnly = FContext.Options.ReadOnly;
    facts.FromBackupViewer = FromBackupViewer;
    facts.Portable = FContext.Folders.Portable;
    facts.HasUserIdentifiers = FContext.Platform.HasUserIdentifiers();
    facts.AutoLogonAccount = FContext.Account.Type() == atAutoLogon;
    facts.BiometricAccount = FContext.Account.Type() == atBiometric;
}

// ---- portable copy -----------------------------------------------------------------------

bool TAccountCommands::InstallOnRemovableDevice() {
    // On a portable copy the command does nothing and returns false, so ConnectCommands does not
    // trigger exit.
    if (FContext.Folders.Portable)
        return false;
    // The copy takes the account as the user sees it.
    if (Session && !FContext.Options.ReadOnly && !Session->FlushPending())
        return false;
    // The global settings are loaded from their file here, and the wizard's account list is built
    // from that file's contents.
    TIniFile settings;
    settings.Load(FContext.Folders.GlobalSettingsFile());
    TPortableWizardContext context;
    context.Accounts = AllAccounts(FContext.Folders, settings);
    context.Sources = RunningSources(FContext.Folders.Resources, FContext.Folders.Plugins, FContext.Folders.Data);
    context.ReadOnly = FContext.Options.ReadOnly;
    // The context is moved into the wizard; the wizard's result is the shutdown request passed
    // back to ConnectCommands.
    return RunInstallOnRemovableDeviceWizard(std::move(context), FParent);
}

// ---- read-only mode ---------------------------------------------------------------------

void TAccountCommands::ToggleReadOnly() {
    // Backup-viewer sessions stay read-only: the toggle does nothing in either direction.
    if (FromBackupViewer)
        return;
    TOptions& options = FContext.Options;
    if (!options.ReadOnly) {
        // Changes that cannot be written keep the session writable, so they are not dropped.
        if (Session && !Session->FlushPending())
            return;
        // Entering read-only mode asks no master password; only leaving it is guarded by
        // ampResetReadOnly.
        EnterReadOnly(FContext.Account, options);
        if (OnReadOnlyChanged)
            OnReadOnlyChanged(true);
        return;
    }
    if (!ProtectedBy(ampResetReadOnly))
        return;
    // LeaveReadOnly is given the lock mode the options ask for and the ReloadTree hook. lrRefused
    // carries a message key to show, and lrLeft is reported to the window; any other outcome
    // changes nothing here.
    const TLeaveReadOnlyResult result = LeaveReadOnly(FContext.Account, options, LockModeFrom(options), ReloadTree);
    if (result.Outcome == TLeaveReadOnly::lrRefused) {
        // Text takes a const char*, so the key is converted to Latin-1; the temporary lives to the
        // end of the full expression, which covers the call.
        QXDialogs::Error(Text(result.MessageKey.toLatin1().constData()), FParent);
        return;
    }
    // A failed reload has shown its error already; the session stays read-only.
    if (result.Outcome == TLeaveReadOnly::lrLeft && OnReadOnlyChanged)
        OnReadOnlyChanged(false);
}

// ---- hint and master password -----------------------------------------------------------

void TAccountCommands::ChangeHint() {
    // Nothing can be written in read-only mode, so the command returns without a message.
    if (FContext.Options.ReadOnly)
        return;
    if (!ProtectedBy(ampChangeHint))
        return;
    const QXDialogs::TDialogAnswer answer = QXDialogs::InputBox(
        QXDialogs::ApplicationTitle(), Text("strHintForMasterPassword"), FContext.Account.Hint(), FParent);
    if (!answer.Accepted)
        return;
    // Any non-empty refusal key from the core is shown as the hint-too-large message.
    const QString refusal = HintRefusalKey(answer.Text);
    if (!refusal.isEmpty()) {
        QXDialogs::Error(Text("msgHintIsTooLarge"), FParent);
        return;
    }
    // The old hint is kept so the in-memory account can be put back when the save fails.
    const QString previous = FContext.Account.Hint();
    FContext.Account.SetHint(answer.Text);
    // The file still carries the old hint when the save failed.
    if (!Save())
        FContext.Account.SetHint(previous);
}

void TAccountCommands::ChangeMasterPassword() {
    if (FContext.Options.ReadOnly)
        return;
    // A non-empty refusal key means this account type cannot change its master password. The key
    // itself is not shown, only a general warning.
    if (!ChangeMasterPasswordRefusalKey(FContext.Account.Type()).isEmpty()) {
        QXDialogs::Warning(Text("msgChangePasswordImpossible"), FParent);
        return;
    }
    // Without the dialog hook there is no way to ask for the new password, so the command ends.
    if (!AskNewMasterPassword)
        return;
    std::optional<QByteArray> password = AskNewMasterPassword();
    if (!password)
        return;
    const bool changed = SwitchPassword(*password);
    // The typed password is wiped whether or not the switch worked.
    WipeBytes(*password);
    if (changed)
        QXDialogs::Information(GetText(QStringLiteral("frmChangePassword"), QStringLiteral("msgPasswordApplyed")),
                               FParent);
}

void TAccountCommands::UpdateAutoLoginPassword() {
    TCommandFacts facts;
    FillCommandFacts(facts);
    // Re-checks the core's enable rule for this command, so it does nothing whenever its state
    // says disabled.
    if (!CommandState(mcUpdateAutoLoginPassword, facts).Enabled)
        return;
    const QXDialogs::TDialogAnswer answer =
        QXDialogs::PasswordPrompt(Text("strMasterPassword"), Text("strMasterPassword"), FParent);
    if (!answer.Accepted)
        return;
    std::optional<QByteArray> derived;
    // A derived password exists only when the platform gives a user identity; otherwise
    // DecideAutoLogonUpdate gets nullopt.
    if (const std::optional<QByteArray> identity = FContext.Platform.UserIdentity())
        derived = DeriveAutoLogonPassword(*identity);
    QByteArray typed = answer.Text.toUtf8();
    // The core checks the typed password against the account's current one and decides the new
    // password. An empty MessageKey means the update may go ahead.
    TAutoLogonUpdate update = DecideAutoLogonUpdate(typed, FContext.Account.Password(), derived);
    WipeBytes(typed);
    if (derived)
        WipeBytes(*derived);
    // Only a wrong master password gets its own message; every other refusal key is shown as the
    // general cannot-update warning.
    if (update.MessageKey == QLatin1String("msgIncorrectPassword")) {
        QXDialogs::Error(Text("msgIncorrectPassword"), FParent);
        return;
    }
    if (!update.MessageKey.isEmpty()) {
        QXDialogs::Warning(Text("msgCanotUpdatePassword"), FParent);
        return;
    }
    // The file and the attachment store take the new password together, or neither does.
    if (SwitchPassword(update.NewPassword)) {
        if (ShowAccountPassword)
            ShowAccountPassword(update.NewPassword);
        QXDialogs::Information(Text("msgPasswordSuccessfullyUpdated"), FParent);
    }
    // Wiped after the switch, whether it worked or not.
    WipeBytes(update.NewPassword);
}

void TAccountCommands::UpdateBiometricPassword() {
    TCommandFacts facts;
    FillCommandFacts(facts);
    if (!CommandState(mcUpdateBiometricPassword, facts).Enabled)
        return;
    const QXDialogs::TDialogAnswer answer =
        QXDialogs::PasswordPrompt(Text("strMasterPassword"), Text("strMasterPassword"), FParent, true);
    if (!answer.Accepted)
        return;
    // The answer is turned into password bytes. An empty result never proves the master password,
    // because of the isEmpty test below.
    QByteArray given = PromptedPassword(answer.Biometric, answer.Text, FContext.Global, FParent);
    const bool proved = !given.isEmpty() && given == FContext.Account.Password();
    const bool identificationFailed = answer.Biometric && given.isEmpty(); // its reason was shown
    WipeBytes(given);
    // A wrong typed password shows the error. A failed fingerprint returns without one, because
    // its reason was already shown.
    if (!proved) {
        if (!identificationFailed)
            QXDialogs::Error(Text("msgIncorrectPassword"), FParent);
        return;
    }
    // Enrolment gives the new password; nullopt leaves the account as it was.
    std::optional<QByteArray> password = EnrolBiometricPassword(FContext.Global, FParent);
    if (!password)
        return;
    // The file and the attachment store take the new password together, or neither does.
    if (SwitchPassword(*password)) {
        if (ShowAccountPassword)
            ShowAccountPassword(*password);
        QXDialogs::Information(Text("msgPasswordSuccessfullyUpdated"), FParent);
    } else {
        // The manager already holds the new key, so a fingerprint no longer gives the password
        // the file still opens with: show that one, or nobody could open the account again.
        QXDialogs::Warning(GetText(QStringLiteral("Biometric"), QStringLiteral("msgKeepOldPassword")), FParent);
        if (ShowAccountPassword)
            ShowAccountPassword(FContext.Account.Password());
    }
    // The new password is wiped on both branches above.
    WipeBytes(*password);
}

// ---- files and folders ------------------------------------------------------------------

void TAccountCommands::CopyAccountFiles() {
    // The folder dialog starts on the desktop; an empty result means the user cancelled.
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString folder = QXFileDialogs::ChooseFolder(
        FParent, GetText(QStringLiteral("Global"), QStringLiteral("strPleaseSpecifyDirectory")), start);
    if (folder.isEmpty())
        return;
    // The copy takes the account as the user sees it: a save still waiting is written first.
    if (Session && !FContext.Options.ReadOnly && !Session->FlushPending())
        return;
    // Files of the same names in the folder are replaced only when the user says so (one
    // question for both).
    bool replaces = false;
    // Only the account file and the settings file are copied, each under its own file name into
    // the chosen folder.
    for (const QString& source : {FContext.Account.AccountFile(), FContext.Account.SettingsFile()}) {
        const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
        // IsSameFile keeps a copy onto the file itself (the account's own folder chosen) from
        // counting as a replacement. Once one replacement is found, the || skips the check for the
        // other file.
        replaces = replaces || (QFileInfo::exists(target) && !IsSameFile(source, target));
    }
    if (replaces && !QXDialogs::Question(GetText(QStringLiteral("Global"), QStringLiteral("msgFileExists")), FParent))
        return;
    // kv:: selects the core's free function, not this member of the same name.
    const TAccountCopyResult result = kv::CopyAccountFiles(FContext.Account, folder);
    switch (result.Outcome) {
    case TAccountCopyOutcome::acLockedElsewhere:
        QXDialogs::Error(Text("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked"), FParent);
        break;
    case TAccountCopyOutcome::acFailed:
        // acFailed lists each source that could not be copied, and one error box is shown per
        // file.
        for (const QString& source : result.FailedSources)
            QXDialogs::Error(Text("msgCanNotCopyFile").arg(source), FParent);
        break;
    case TAccountCopyOutcome::acCopied:
        QXDialogs::Information(Text("msgFilesSuccessfullyCopied"), FParent);
        break;
    }
}

void TAccountCommands::CreateDesktopShortcut() {
    TDesktopIntegration* desktop = FContext.Platform.Desktop();
    // A platform without desktop integration fails, and so does an empty path from
    // WriteAccountLauncher.
    if (!desktop || desktop->WriteAccountLauncher(FContext.Account.Name(), FContext.Account.AccountFile()).isEmpty())
        QXDialogs::Error(Text("msgCanNotCreateShortcut"), FParent);
}

void TAccountCommands::OpenAccountFolder() {
    if (!FContext.Platform.OpenPath(FContext.Account.Folder()))
        QXDialogs::Error(Text("msgErrorExploreFolder"), FParent);
}

void TAccountCommands::OpenBackupsFolder() {
    // The backup folder is worked out from the current options and folders each time, so a changed
    // backup setting takes effect at once.
    const QString folder = BackupPolicyFrom(FContext.Options, FContext.Folders).Folder;
    if (!FContext.Platform.OpenPath(folder))
        QXDialogs::Error(Text("msgErrorExploreFolder"), FParent);
}

bool TAccountCommands::AccountSettings(const std::function<bool(const TGlobalHotKey&)>& testHotKey) {
    // Returns false without a message in read-only mode or with no session. It also returns false
    // when the master-password question is not answered.
    if (FContext.Options.ReadOnly || !Session || !ProtectedBy(ampChangeSettings))
        return false;
    // The user identity is asked only when the platform has user identifiers. Both derivations
    // below share this lambda, so each call reads the identity anew.
    const auto identity = [this]() -> std::optional<QByteArray> {
        return FContext.Platform.HasUserIdentifiers() ? FContext.Platform.UserIdentity() : std::nullopt;
    };
    if (BeforeOptionsDialog)
        BeforeOptionsDialog();
    TOptionsDialogSetup setup;
    setup.Options = &FContext.Options;
    setup.Panels = Panels;
    setup.SettingsFile = FContext.Account.SettingsFile();
    setup.Amp = Session->Tree().AmpFlags();
    setup.Type = FContext.Account.Type();
    setup.Method = FContext.Account.Method();
    setup.Plugins = &FContext.Plugins;
    setup.HasUserIdentifiers = FContext.Platform.HasUserIdentifiers();
    setup.AskNewMasterPassword = AskNewMasterPassword;
    // The dialog checks a typed answer through the core. The core gets the account type, the
    // stored password, the auto-logon shortcut password, and a lazy derivation from the user
    // identity that runs only if the core calls it.
    setup.IsMasterPassword = [this, identity](const QByteArray& typed) {
        return AnswerProvesMasterPassword(FContext.Account.Type(), typed, FContext.Account.Password(),
                                          FContext.Global.AutoLogonShortcutPassword,
                                          [identity]() -> std::optional<QByteArray> {
                                              const std::optional<QByteArray> bytes = identity();
                                              return bytes ? DeriveAutoLogonPassword(*bytes) : std::nullopt;
                                          });
    };
    setup.DeriveAutoLogonPassword = [identity]() -> std::optional<QByteArray> {
        const std::optional<QByteArray> bytes = identity();
        return bytes ? DeriveAutoLogonPassword(*bytes) : std::nullopt;
    };
    setup.IdentifyBiometric = [this](QWidget* parent) { return IdentifyBiometricPassword(FContext.Global, parent); };
    setup.EnrolBiometric = [this](QWidget* parent) { return EnrolBiometricPassword(FContext.Global, parent); };
    setup.TestHotKey = testHotKey;
    setup.OpenUrl = [this](const QUrl& url) { FContext.Platform.OpenUrl(url); };
    setup.ShowHelp = [this](int topic) { ShowHelp(FContext.Folders, FContext.Platform, topic); };
    // Modal dialog; anything but OK returns false before the result is applied below.
    TfrmOptions dialog(setup, FParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TOptionsDialogResult& result = dialog.Result();
    TOptions& options = FContext.Options;
    // The options and question flags are applied in memory first; the steps below write them.
    options = *result.Options;
    Session->Tree().SetAmpFlags(result.Amp);

    // A new type, password or method reaches the file together with the re-sealed store;
    // otherwise the tree is saved with a backup, as the questions live in it.
    if (result.SecretChanged()) {
        // Without a new password the current one is passed, so a change of type or method alone
        // re-seals with the same password. TWipeOnExit clears this copy when the block ends.
        QByteArray password = result.NewPassword.value_or(FContext.Account.Password());
        const TWipeOnExit wipe(password);
        QString error;
        if (!Session->ChangeAccountSecret(password, result.Type, result.Method, true, &error)) {
            if (!error.isEmpty())
                QXDialogs::Error(error, FParent);
        } else if (result.NewPassword && (result.Type == atAutoLogon || result.Type == atBiometric) &&
                   ShowAccountPassword) {
            ShowAccountPassword(*result.NewPassword);
        }
    } else {
        Save();
    }
    // The lock in the mode the options ask for now; when it cannot be had, the old one stays.
    const TLockMode before = FContext.Account.LockMode();
    const TLockMode wanted = LockModeFrom(options);
    // Relocks only when the file is locked and the mode has changed; when the wanted mode cannot
    // be taken, the old mode is asked for again.
    if (FContext.Account.IsAccountFileLocked() && wanted != before && !FContext.Account.LockAccountFile(wanted))
        FContext.Account.LockAccountFile(before);
    // The settings file is written on every path past OK, whatever the outcome of the secret
    // change.
    options.Save(FContext.Account.SettingsFile());
    return true;
}

} // namespace kv
