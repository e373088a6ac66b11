// The main window's "Restore from backup...": putting a backup back in place of an account and
// viewing a backup read-only, with the switches of the open account both need.

#include "gui/session/Session.h"

#include "core/login/LogonChecks.h"
#include "core/login/LogonWithoutDialog.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/OpenAccountSetup.h"
#include "core/settings/Options.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/BackupRestore.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "gui/dialogs/BiometricLogon.h"
#include "gui/dialogs/RestoreBackupDialog.h"
#include "gui/session/SessionView.h"
#include "gui/widgets/QXDialogs.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMainWindow>

namespace kv {
namespace {

QString RestoreText(const char* key) {
    return GetText(QStringLiteral("frmRestoreBackUp"), QLatin1String(key));
}

QString LoginText(const QString& key) {
    return GetText(QStringLiteral("frmLogin"), key);
}

} // namespace

TfrmRestoreBackUp* TSession::RestoreDialog() const {
    return FRestoreDialog;
}

void TSession::RestoreFromBackup() {
    if (FState != ssOpen || FEnded)
        return;
    FView.SavePositions(kLeaveTopLimit);
    FView.SaveTreeState();
    if (FRestoreDialog) {
        FRestoreDialog->show();
        FRestoreDialog->raise();
        FRestoreDialog->activateWindow();
        return;
    }
    // The known accounts as the global settings file lists them now, and the open one even when
    // it was opened from elsewhere.
    TIniFile settings;
    settings.Load(FLogon.Folders.GlobalSettingsFile());
    TLogonAccountList accounts = FillAccountList(FLogon.Folders, settings, QString());
    const QString openFile = FViewCopy ? FBeforeViewFile : FLogon.Account.AccountFile();
    bool listed = false;
    for (const QString& path : accounts.Paths)
        listed = listed || IsSameFile(path, openFile);
    if (!listed && QFileInfo::exists(openFile)) {
        accounts.Names.append(QFileInfo(openFile).completeBaseName());
        accounts.Paths.append(openFile);
    }
    if (accounts.Names.isEmpty()) {
        QXDialogs::Warning(RestoreText("msgNoAccountToLoad"), FView.Window());
        return;
    }
    TfrmRestoreBackUp::TSetup setup;
    setup.Names = accounts.Names;
    setup.Files = accounts.Paths;
    setup.Preselected = QFileInfo(openFile).completeBaseName();
    setup.BackupFolder = [this](const QString& file) { return BackupFolderOf(file, FLogon.Folders); };
    setup.Keyboard = [this] { return TKeyboardSetup::ForAccount(FLogon.Options, FLogon.Account.SettingsFile()); };
    setup.Restore = [this](const QString& file, const QString& backup, const QByteArray& password) {
        return RestoreInSession(file, backup, password);
    };
    setup.View = [this](const QString& file, const QString& backup, const QByteArray& password) {
        return ViewInSession(file, backup, password);
    };
    setup.Identify = [this](QWidget* parent) {
        return OfferBiometricManager(FLogon.Global, &FPlatform, parent)
                   ? IdentifyBiometricPassword(FLogon.Global, parent)
                   : QByteArray();
    };
    FRestoreDialog = new TfrmRestoreBackUp(setup, FView.Window());
    FRestoreDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(FRestoreDialog, &QDialog::finished, this, &TSession::RestoreDialogClosed);
    FRestoreDialog->show();
}

void TSession::SwitchAccount(const QString& file, const QByteArray& password, const QString& method, bool viewCopy,
                             bool readOnly) {
    FSwitchingAccount = true;
    LeaveAccount();
    FSwitchingAccount = false;
    SetOpenAccount(FLogon.Account, FLogon.Global, FLogon.Options, file, password, method, viewCopy);
    FLogon.Options.ReadOnly = readOnly || viewCopy;
    FView.SetFromBackupViewer(viewCopy);
    Login();
}

bool TSession::RestoreInSession(const QString& file, const QString& backup, const QByteArray& typed) {
    QWidget* parent = FRestoreDialog ? static_cast<QWidget*>(FRestoreDialog) : FView.Window();
    // While a backup is viewed the account of before holds no lock of this program any more.
    const bool openAccount = !FViewCopy && IsSameFile(file, FLogon.Account.AccountFile());
    if (!openAccount || !FLogon.Account.IsAccountFileLocked()) {
        // Another copy of the program working on the account would write its own tree over the
        // restored one.
        const TAccessState state = AccountFileAccessState(file);
        if (state == asLockedElsewhere || state == asReadOnlyInUse) {
            QXDialogs::Error(RestoreText("msgAccountInUse").arg(QFileInfo(file).completeBaseName()), parent);
            return false;
        }
    }

    QByteArray password = TypedPasswordFor(
        FLogon.Plugins, backup, typed, FLogon.Global.AutoLogonShortcutPassword, [this]() -> std::optional<QByteArray> {
            return FPlatform.HasUserIdentifiers() ? FPlatform.UserIdentity() : std::nullopt;
        });
    const TWipeOnExit wipePassword(password);
    // The program's lock stays on the account file until the backup has replaced it: a failure
    // leaves the session, its lock and both files as they were.
    const TRestoreOutcome outcome = RestoreBackup(
        FLogon.Plugins, file, backup, password, QDateTime::currentDateTime(),
        [parent] {
            return QXDialogs::WarningQuestion(LoginText(QStringLiteral("msgAccountCreatedInNewVersion")), parent);
        },
        [this, openAccount] {
            // Once the backup has passed its checks, the session's pending changes go into
            // the file that is kept aside (or are dropped when the user says so).
            if (openAccount)
                WritePendingTree(true);
        });
    if (outcome.Check.Result != TOpenCheck::ocOk) {
        const QString text = OpenCheckText(outcome.Check);
        if (!text.isEmpty())
            QXDialogs::Error(text, parent);
        return false;
    }
    if (!outcome.Restored) {
        QString text = RestoreText("msgBackFileNotExists");
        if (!outcome.Error.isEmpty())
            text += QStringLiteral("\r") + outcome.Error;
        QXDialogs::Error(text, parent);
        return false;
    }
    // The restored account opens in place of the one open now (a view ends without going back).
    FBeforeViewFile.clear();
    FBeforeViewPassword.Clear();
    SwitchAccount(file, password, outcome.Check.Method, false, false);
    FViewCopy.reset();
    return true;
}

bool TSession::ViewInSession(const QString& file, const QString& backup, const QByteArray& typed) {
    QWidget* parent = FRestoreDialog ? static_cast<QWidget*>(FRestoreDialog) : FView.Window();
    QString error;
    const QFileInfo account(file);
    std::unique_ptr<TBackupViewCopy> copy = TBackupViewCopy::Make(
        FPlatform.PrivateFolder(), backup,
        account.absolutePath() + QLatin1Char('/') + account.completeBaseName() + QStringLiteral(".ini"), &error);
    if (!copy) {
        QXDialogs::Error(RestoreText("msgCannotCopyForView").arg(error), parent);
        return false;
    }
    QByteArray password =
        TypedPasswordFor(FLogon.Plugins, copy->AccountFile(), typed, FLogon.Global.AutoLogonShortcutPassword,
                         [this]() -> std::optional<QByteArray> {
                             return FPlatform.HasUserIdentifiers() ? FPlatform.UserIdentity() : std::nullopt;
                         });
    const TWipeOnExit wipePassword(password);
    // The copy is checked, so a ".bak" of a newer file lands beside it and goes with it.
    const TOpenCheckResult check = CheckAccountBeforeOpen(FLogon.Plugins, copy->AccountFile(), password, [parent] {
        return QXDialogs::WarningQuestion(LoginText(QStringLiteral("msgAccountCreatedInNewVersion")), parent);
    });
    if (check.Result != TOpenCheck::ocOk) {
        const QString text = OpenCheckText(check);
        if (!text.isEmpty())
            QXDialogs::Error(text, parent);
        return false;
    }
    if (!FViewCopy) {
        FBeforeViewFile = FLogon.Account.AccountFile();
        FBeforeViewMethod = FLogon.Account.Method();
        FBeforeViewReadOnly = FLogon.Options.ReadOnly;
        FBeforeViewPassword.Set(FLogon.Account.Password());
    }
    // The copy of an earlier view goes once the new one is open.
    std::shared_ptr<TBackupViewCopy> earlier = std::move(FViewCopy);
    FViewCopy = std::move(copy);
    SwitchAccount(FViewCopy->AccountFile(), password, check.Method, true, true);
    earlier.reset();
    if (FRestoreDialog && !FEnded) {
        FRestoreDialog->raise();
        FRestoreDialog->activateWindow();
    }
    return false;
}

void TSession::RestoreDialogClosed() {
    FRestoreDialog = nullptr;
    if (!FViewCopy || FBeforeViewFile.isEmpty() || FEnded)
        return;
    // The account of before comes back with its password and its read-only state.
    QByteArray password = FBeforeViewPassword.Unmasked();
    const TWipeOnExit wipePassword(password);
    const QString file = FBeforeViewFile;
    FBeforeViewFile.clear();
    FBeforeViewPassword.Clear();
    SwitchAccount(file, password, FBeforeViewMethod, false, FBeforeViewReadOnly);
    FViewCopy.reset();
}

void TSession::CloseRestoreDialog() {
    FBeforeViewFile.clear();
    FBeforeViewPassword.Clear();
    if (FRestoreDialog)
        FRestoreDialog->close();
}

} // namespace kv
