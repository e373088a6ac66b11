#pragma once

#include "core/util/SecureMemory.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace kv {

struct TLogonContext;
class TSessionView;
class TQXHotKeyManager;
class TBackupViewCopy;
class TfrmRestoreBackUp;

enum TSessionState {
    ssLoggedOff, // the log-on dialog; no main window, or a hidden and disabled one
    ssOpen,      // the main window with the account's tree loaded
    ssLocked,    // the main window hidden and disabled behind the lock dialog
};

// Positions are stored only while the window's top lies above these limits, so that the
// off-screen position of a hidden window is never kept.
inline constexpr int kLeaveTopLimit = 1000;
inline constexpr int kLockTopLimit = 9000;
// Where a window waits while it must not be seen (below every limit).
inline constexpr int kOffScreenTop = 10000;
// The exit status when the account's tree could not be loaded.
inline constexpr int kLoadFailedExitCode = 2;
// The activity check's period, and the delay before a start-minimised window hides.
inline constexpr int kActivityTickMs = 500;
inline constexpr int kStartMinimizedDelayMs = 120;

// What a new account from the main window brings (the wizard's outcome).
struct TNewAccountChoice {
    QString File; // the new account file
    QByteArray Password;
    QString Method;
};

// The life of a session in the main window: opening it after a log-on, saving its settings and
// pending data, log off, a new account, lock and auto-lock, hiding after inactivity, the tray
// icon, closing, the end of the desktop session and the commands of other copies. The window
// itself shows and stores its parts through TSessionView.
class TSession : public QObject {
    Q_OBJECT
public:
    TSession(TLogonContext& logon, TPlatform& platform, TSessionView& view, QObject* parent = nullptr);
    ~TSession() override;

    TSessionState State() const { return FState; }
    // True once the program was asked to end (the event loop then stops).
    bool Ended() const { return FEnded; }
    // The program's exit status (0, or kLoadFailedExitCode after a tree that did not load).
    int ExitCode() const { return FExitCode; }

    // Session values of the start.
    void SetStartMinimized(bool on) { FStartMinimized = on; }
    // A record template to apply once the session is open ("*" + file from another copy, or
    // the file named on the command line); one that arrives while locked or logged off waits.
    void SetTemplateOnCommandLine(const QString& file) { FTemplateFile = file; }

    // Applies a record template file; until record templates exist the session only refuses
    // what it must refuse.
    std::function<void(const QString& file)> ApplyTemplate;
    // The new-account wizard; false when it was cancelled or the user does not want to log on
    // at once.
    std::function<bool(TNewAccountChoice& choice)> RunNewAccountWizard;
    // Shows a new master password after the auto-logon password changed.
    std::function<void(const QByteArray& password)> ShowAccountPassword;
    // Ends the program's event loop; QApplication::quit by default (tests replace it).
    std::function<void()> Quit;

    // Adds the session's commands (new account, log off, lock, exit) to the window's "mnuFile"
    // menu, or to a menu of their own when it has none.
    void InstallCommands();

    // Opens the session after a successful log-on (the open account is set).
    void Login();
    // Writes the pending tree (with a backup), the window positions (top limit 1000) and the
    // tree's expansion state; the account lock is kept. When the tree cannot be written and
    // `mayAsk`, the user chooses to retry or to discard the changes.
    void SaveSettingsAndPendingData(bool mayAsk = true);
    // Releases the account and shows the log-on dialog; a cancelled log-on saves and ends.
    void LogOff();
    // The new-account command: the wizard, then the new account's session.
    void NewAccount();
    // Locks the session until the master password is typed again; "Exit" saves and ends.
    void LockSession();
    // The tray icon's click (also the restore command of another copy).
    void TrayIconClick();
    // The tray menu's first item.
    void TrayFirstItem();
    // The floating panel's "show the program": to the front, or out of the tray.
    void ShowProgramFromPanel();
    // Hides the program to the tray, or minimises it when no tray is possible or wanted.
    void HideToTray(bool forceTray = false);
    // Re-reads the timers' intervals and the tray icon's visibility from the options.
    void ApplyTimerOptions();
    // Closing the main window; true when the close may go on (settings were saved).
    bool CloseRequested();
    // The desktop session ends (or SIGTERM): save what is pending and end at once.
    void EndDesktopSession();
    // A command from another copy.
    void HandleCommand(const TInstanceMessage& message);
    // A system-wide hot key was pressed: minimise or restore, clear the clipboard, or auto-fill.
    void HotKeyPressed(const TGlobalHotKey& hotKey);
    // The system-wide hot keys this session holds now.
    TQXHotKeyManager& HotKeys() { return *FHotKeys; }
    // Lets go of every hot key and takes those of the open account again (after its options
    // changed); those another program holds are skipped.
    void RegisterHotKeys();
    // Saves and ends normally.
    void Exit();

    // "Account settings...": the hot keys are let go while the options dialog runs and taken
    // again afterwards; after OK the timers, the tray and the auto-logon state follow the new
    // options.
    void AccountSettings();

    // "Restore from backup...": the restore dialog for the open account (brought to the front
    // when it is open already). A restore writes the pending changes (or discards them when the
    // user says so) and then opens the restored account; a read-only view opens a private copy
    // of the backup, and when the dialog closes the account that was open before comes back.
    void RestoreFromBackup();
    // The open restore dialog, if any.
    TfrmRestoreBackUp* RestoreDialog() const;
    // True while a backup's copy is the open account.
    bool ViewingBackup() const { return static_cast<bool>(FViewCopy); }

    // For tests and the activity tick.
    QTimer* AutoLockTimer() const { return FAutoLockTimer; }
    QTimer* InactivityTimer() const { return FInactivityTimer; }
    QSystemTrayIcon* TrayIcon() const { return FTray; }
    QMenu* TrayMenu() const { return FTrayMenu; }
    // One activity tick: the cursor at `cursor`; restarts the timers when it moved in both
    // directions inside the enabled, visible, active main window (true then).
    bool ActivityTick(const QPoint& cursor);
    // Restarts both timers (a key, activation, a menu, showing the window).
    void RestartTimers();
    // What the auto-lock and inactivity timers do when their interval has passed (tests call
    // them instead of waiting for the timers).
    void AutoLockTimeout();
    void InactivityTimeout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTray();
    void UpdateTrayMenu();
    void UpdateTrayVisibility();
    void ShowThroughTray();
    void LeaveAccount();
    // Writes the pending changes; after a failure asks "Retry" or "Discard the changes" (when
    // `mayAsk`) until they are written or discarded. False when they are still pending.
    bool WritePendingTree(bool mayAsk);
    void CloseMenus();
    void MaybeUpdateAutoLogonPassword();
    // Applies the record template that waits (from the command line or another copy) once the
    // session is open; a read-only session refuses it with a message.
    void ApplyPendingTemplate();
    void End();
    // Leaves the open account and opens `file` in its place (a backup's copy when `viewCopy`).
    void SwitchAccount(const QString& file, const QByteArray& password, const QString& method, bool viewCopy,
                       bool readOnly);
    bool RestoreInSession(const QString& file, const QString& backup, const QByteArray& typed);
    bool ViewInSession(const QString& file, const QString& backup, const QByteArray& typed);
    void RestoreDialogClosed();
    // Closes the restore dialog without opening the account of before a view again.
    void CloseRestoreDialog();
    bool TrayUsable() const;
    bool InTray() const;

    TLogonContext& FLogon;
    TPlatform& FPlatform;
    TSessionView& FView;
    std::unique_ptr<TQXHotKeyManager> FHotKeys;
    bool FToldHotKeysLimited = false;
    TSessionState FState = ssLoggedOff;
    bool FEnded = false;
    int FExitCode = 0;
    bool FStartMinimized = false;
    bool FShownBefore = false;
    bool FAutoLogonAccount = false;
    QString FTemplateFile;
    QPoint FLastCursor{-1, -1};
    int FSavedTop = 0;

    // The restore dialog of the main window; the copy of a backup being viewed and the account
    // that was open before it (its password masked until it is opened again).
    QPointer<TfrmRestoreBackUp> FRestoreDialog;
    std::shared_ptr<TBackupViewCopy> FViewCopy;
    QString FBeforeViewFile;
    QString FBeforeViewMethod;
    bool FBeforeViewReadOnly = false;
    TMaskedBytes FBeforeViewPassword;
    bool FSwitchingAccount = false;

    QTimer* FAutoLockTimer = nullptr;
    QTimer* FInactivityTimer = nullptr;
    QTimer* FActivityTimer = nullptr;
    QSystemTrayIcon* FTray = nullptr;
    QMenu* FTrayMenu = nullptr;
    QAction* FTrayFirst = nullptr;
    QAction* FTrayLock = nullptr;
    QAction* FTrayLogoff = nullptr;
    QAction* FTrayExit = nullptr;
    QAction* FNewAccount = nullptr;
    QAction* FLogoff = nullptr;
    QAction* FLock = nullptr;
    QAction* FExit = nullptr;
    QAction* FRestoreBackup = nullptr;
    QAction* FAccountSettings = nullptr;
};

} // namespace kv
