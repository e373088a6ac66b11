#pragma once

#include "core/login/LogonChecks.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace kv {

class TBackupViewCopy;
class TPlatform;
class TStealthEdit;

// The log-on dialog: the user picks a known account and types its master password. In lock
// mode the same dialog hides an open account until its password is typed again. Every
// decision is taken by the log-on checks of the core; the form collects input and shows
// results. Control names are the language file's keys of section "frmLogin".
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // `platform` may be null (no tray, no identity).
    TfrmLogin(TLogonContext& context, TPlatform* platform, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    // The normal list of known accounts, or only `fixedFile` (named on the command line) with
    // the drop-down and "More..." disabled. The password is emptied. When the normal list is
    // empty (a first start), showing the dialog opens the new-account wizard once, as "More..."
    // does; Cancel there leaves the dialog.
    void SetupLogon(const QString& fixedFile = QString());
    // Lock mode for the open account: only it in the list, "More..." hidden.
    void SetupLock(const QString& accountName, const QString& accountFile);

    bool LockMode() const { return FContext.LockMode; }
    // After OK: the outcome of the checks (password, method, read-only) and the chosen file.
    const TLogonOutcome& Outcome() const { return FOutcome; }
    QString ChosenPath() const;
    // The backup chosen to be viewed read-only instead of an account (its copy is the chosen
    // path then); the caller takes it.
    std::shared_ptr<TBackupViewCopy> TakeBackupView() { return std::move(FBackupView); }
    const TLogonAccountList& Accounts() const { return FAccounts; }

    // Whether the tray icon is shown while the dialog runs.
    bool TrayIconVisible() const;
    bool ImageShown() const;
    // The dialog has been shown (or the tray icon clicked while it waited in the tray).
    bool WasShown() const { return FShown; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    void BuildMoreMenu();
    void BuildTray();
    void FillList();
    void ApplyList(const TLogonAccountList& list);
    void SelectionChanged(int index);
    void Translate();
    void UpdateControls();
    void OkClicked();
    void HintClicked();
    void KeyboardClicked();
    // Fills the password from a fingerprint and clicks OK.
    void BiometricClicked();
    void ShowImageToggled(bool shown);
    void CreateAccountClicked();
    void AddExistingAccountClicked();
    void DeleteAccountClicked();
    // "Restore from backup...": the backup put back, then the log-on goes on with it.
    void RestoreFromBackupClicked();
    void HelpClicked();
    void TrayClicked();
    void TrayFirstItemClicked();
    void UpdateTrayMenu();
    void SaveGlobalOptions();
    // The start-minimised timer: minimise (to the tray where the options ask for it) and
    // centre the dialog for its later showing.
    void MinimizeAfterStart();

    TLogonContext& FContext;
    TPlatform* FPlatform;
    TLogonAccountList FAccounts;
    TLogonOutcome FOutcome;
    std::shared_ptr<TBackupViewCopy> FBackupView;
    bool FFixed = false;
    bool FShown = false;
    bool FUpdatingList = false;
    bool FWizardOffered = false;
    bool FBiometricAccount = false; // the selected account opens by fingerprint

    QLabel* FImage = nullptr;
    QGroupBox* FGroup = nullptr;
    QComboBox* FAccountBox = nullptr;
    TStealthEdit* FPassword = nullptr;
    QToolButton* FHintButton = nullptr;
    QToolButton* FKeyboardButton = nullptr;
    QToolButton* FBiometricButton = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FExit = nullptr;
    QPushButton* FMore = nullptr;
    QMenu* FMoreMenu = nullptr;
    QAction* FCreateAccount = nullptr;
    QAction* FShowImage = nullptr;
    QAction* FDeleteAccount = nullptr;
    // Set when this dialog consumed the start-minimised flag; the timer then puts it in the
    // tray or the taskbar once it has been mapped off screen.
    bool FStartMinimized = false;
    QTimer* FMinimizeTimer = nullptr;
    QSystemTrayIcon* FTray = nullptr;
    QMenu* FTrayMenu = nullptr;
    QAction* FTrayFirst = nullptr;
};

// The log-on or lock dialog that is open now, also while it is hidden in the tray; null when
// there is none.
TfrmLogin* OpenLogonDialog();

// Runs the log-on dialog modally (fixed to `fixedFile` when not empty). On OK the account is
// made the open one (SetOpenAccount) with the session read-only when the checks said so.
// True when an account was opened; false for "Exit".
bool ShowLogonDialog(TLogonContext& context, TPlatform* platform, const QString& fixedFile, QWidget* parent = nullptr);

// How often the lock dialog looks whether it may appear while the program sits in the tray.
inline constexpr int kLockWaitStepMs = 100;

// Runs the dialog in lock mode for the open account. While `mainWindow` is hidden (in the
// tray) the dialog waits, processing events, until the window is shown again or the tray icon
// is clicked; then the main window is hidden behind it. True when the password was typed
// again; false for "Exit".
bool ShowLockDialog(TLogonContext& context, TPlatform* platform, QWidget* mainWindow, QWidget* parent = nullptr);

} // namespace kv
