/*
 * Runs the life of one logged-on account in the main window: log-on, lock, log-off, switching to a
 * new account, hiding to the tray, global hot keys, the auto-lock and inactivity timers, and the
 * end of the program. FState (open, locked, logged off) and FEnded gate most commands. End sets
 * FEnded and quits, so methods that run modal dialogs check FEnded afterwards. Menu and tray
 * commands are deferred by a zero-length single shot so their dialogs open after the menu closes.
 * An application-wide event filter restarts the timers on user activity and turns the window's
 * close into CloseRequested.
 */
#include "gui/session/Session.h"

#include "core/desktop/HotKeyManager.h"
#include "core/login/AutoLogon.h"
#include "core/login/LogonWithoutDialog.h"
#include "core/session/AccountSession.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/OpenAccountSetup.h"
#include "core/settings/Options.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/BackupRestore.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/util/SecureMemory.h"
#include "gui/dialogs/RestoreBackupDialog.h"
#include "gui/login/LoginDialog.h"
#include "gui/session/BringToFront.h"
#include "gui/session/SessionView.h"
#include "gui/widgets/QXDialogs.h"
#include "core/util/Trace.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace kv {

namespace {

QString MainText(const char* key) {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

QString LoginText(const char* key) {
    return GetText(QStringLiteral("frmLogin"), QLatin1String(key));
}

// True when the widget sits in the given top-level window, the window itself included; false when
// either is null.
bool IsInside(const QWidget* widget, const QWidget* window) {
    return widget && window && widget->window() == window;
}

} // namespace

// Quit is a replaceable callback that defaults to ending the application's event loop. The
// activity timer polls the cursor every kActivityTickMs; the other two timers get their intervals
// from ApplyTimerOptions. The filter is installed on the whole application, so every object's
// events pass through eventFilter until the destructor removes it.
TSession::TSession(TLogonContext& logon, TPlatform& platform, TSessionView& view, QObject* parent)
    : QObject(parent), FLogon(logon), FPlatform(platform), FView(view) {
    Quit = [] { QApplication::quit(); };
    FAutoLockTimer = new QTimer(this);
    FAutoLockTimer->setObjectName(QStringLiteral("AutoLockTimer"));
    FInactivityTimer = new QTimer(this);
    FInactivityTimer->setObjectName(QStringLiteral("InactivityTimer"));
    FActivityTimer = new QTimer(this);
    FActivityTimer->setObjectName(QStringLiteral("tmrUpdateControlsTimer"));
    FActivityTimer->setInterval(kActivityTickMs);
    connect(FAutoLockTimer, &QTimer::timeout, this, &TSession::AutoLockTimeout);
    connect(FInactivityTimer, &QTimer::timeout, this, &TSession::InactivityTimeout);
    connect(FActivityTimer, &QTimer::timeout, this, [this] { ActivityTick(QCursor::pos()); });
    BuildTray();
    FHotKeys = std::make_unique<TQXHotKeyManager>(FPlatform.HotKeys());
    FHotKeys->OnHotKeyPressed = [this](const TGlobalHotKey& hotKey) { HotKeyPressed(hotKey); };
    FView.SetShowProgramRequest([this] { ShowProgramFromPanel(); });
    qApp->installEventFilter(this);
}

TSession::~TSession() {
    qApp->removeEventFilter(this);
}

// Always clears first, so repeated calls never leave duplicate grabs; only an open session gets
// its three global hot keys.
void TSession::RegisterHotKeys() {
    FHotKeys->UnregisterAll();
    if (FState != ssOpen)
        return;
    const auto& keys = FLogon.Options.GlobalHotKeys;
    for (TGlobalHotKeyId id : {ghkMinimizeRestore, ghkSmartAutoFill, ghkClearClipboard})
        FHotKeys->Register(keys[id]);
    // Under Wayland the grabs see only keys typed into X11 windows: say so once, not silently fail.
    const THotKeyPort* port = FPlatform.HotKeys();
    // FToldHotKeysLimited keeps the notice to once per session object, although registration runs
    // after every log-on, unlock and settings change.
    if (port && port->LimitedToX11Windows() && !FToldHotKeysLimited) {
        FToldHotKeysLimited = true;
        QXDialogs::Information(MainText("msgHotKeysOnlyInX11Windows"), FView.Window());
    }
}

// The minimize/restore key toggles: a window in front goes to the tray, a visible one behind
// others comes forward, and a hidden or minimised one is restored through TrayIconClick. It does
// nothing unless MinimizeToTray is on.
void TSession::HotKeyPressed(const TGlobalHotKey& hotKey) {
    TraceEvent("hotkey-pressed");
    QMainWindow* window = FView.Window();
    const auto& keys = FLogon.Options.GlobalHotKeys;
    if (hotKey == keys[ghkMinimizeRestore]) {
        if (!FLogon.Options.MinimizeToTray)
            return;
        if (FState == ssLocked) {
            // The lock dialog holds only this hot key: it comes to the front.
            BringToFront(QApplication::activeModalWidget(), FPlatform);
            return;
        }
        if (FState != ssOpen || !window->isEnabled())
            return;
        if (window->isVisible() && !window->isMinimized()) {
            TWindowPort* windows = FPlatform.Windows();
            // Qt's activation state, or the platform's foreground window when the platform exposes
            // windows, decides whether the window counts as in front.
            const bool inFront = window->isActiveWindow() || (windows && windows->Foreground().Id == window->winId());
            if (inFront)
                HideToTray();
            else
                BringToFront(window, FPlatform);
        } else {
            TrayIconClick();
        }
        return;
    }
    if (hotKey == keys[ghkClearClipboard]) {
        FView.ClearClipboardAll();
        return;
    }
    // Smart auto-fill needs an open session and an enabled main window.
    if (hotKey == keys[ghkSmartAutoFill] && FState == ssOpen && window->isEnabled())
        FView.SmartAutoFill();
}

// The actions start without text; UpdateTrayMenu sets their texts and rebuilds the menu each time
// it is about to show.
void TSession::BuildTray() {
    QMainWindow* window = FView.Window();
    FTrayMenu = new QMenu(window);
    FTrayMenu->setObjectName(QStringLiteral("pppmnuTrayMenu"));
    FTrayFirst = new QAction(FTrayMenu);
    FTrayFirst->setObjectName(QStringLiteral("itmTrayRestore"));
    FTrayLock = new QAction(FTrayMenu);
    FTrayLock->setObjectName(QStringLiteral("itmTrayLock"));
    FTrayLogoff = new QAction(FTrayMenu);
    FTrayLogoff->setObjectName(QStringLiteral("itmTrayLogoff"));
    FTrayExit = new QAction(FTrayMenu);
    FTrayExit->setObjectName(QStringLiteral("itmTrayExit"));
    connect(FTrayMenu, &QMenu::aboutToShow, this, &TSession::UpdateTrayMenu);
    connect(FTrayFirst, &QAction::triggered, this, &TSession::TrayFirstItem);
    // The menu's commands run after it has closed, so a modal dialog never opens inside it.
    connect(FTrayLock, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &TSession::LockSession); });
    connect(FTrayLogoff, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &TSession::LogOff); });
    connect(FTrayExit, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &TSession::Exit); });

    // The icon falls back from the application icon to the window icon and then to a standard
    // style icon, so the tray has one even when neither is set.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = window->windowIcon();
    if (icon.isNull())
        icon = window->style()->standardIcon(QStyle::SP_DialogSaveButton);
    FTray = new QSystemTrayIcon(icon, this);
    FTray->setObjectName(QStringLiteral("TrayIcon"));
    FTray->setToolTip(QStringLiteral("Korvane"));
    FTray->setContextMenu(FTrayMenu);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Single and double clicks both go through TrayIconClick; other activation reasons are
        // ignored here.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIconClick();
    });
}

void TSession::InstallCommands() {
    QMainWindow* window = FView.Window();
    QMenu* file = window->findChild<QMenu*>(QStringLiteral("mnuFile"));
    if (!file) {
        file = window->menuBar()->addMenu(MainText("strFile"));
        file->setObjectName(QStringLiteral("mnuFile"));
    }
    // The window's command catalogue has the session's commands in its File menu already; a
    // window without one gets them here.
    const auto find = [window, file](const char* name, const QKeySequence& key) {
        // An existing action with that object name anywhere under the window is reused as it is,
        // keeping its own shortcut.
        if (auto* action = window->findChild<QAction*>(QLatin1String(name)))
            return action;
        // A new action is added to the window, which makes its shortcut active, and also to the
        // File menu.
        auto* action = new QAction(MainText(name), window);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        window->addAction(action);
        file->addAction(action);
        return action;
    };
    FNewAccount = find("actNewAccount", QKeySequence());
    FLogoff = find("actLogoff", QKeySequence(QStringLiteral("Ctrl+U")));
    FLock = find("actLock", QKeySequence(QStringLiteral("Ctrl+L")));
    FExit = find("actExit", QKeySequence());
    FRestoreBackup = find("actRestoreBackUp", QKeySequence());
    FAccountSettings = find("actAccountSettings", QKeySequence());
    FLogoff->setToolTip(MainText("stractLogoffHint"));
    FLock->setToolTip(MainText("stractLockHint"));
    // A command that opens a modal dialog runs after the menu has closed.
    connect(FNewAccount, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &TSession::NewAccount); });
    connect(FLogoff, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &TSession::LogOff); });
    connect(FLock, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &TSession::LockSession); });
    connect(FExit, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, &TSession::Exit); });
    connect(FAccountSettings, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &TSession::AccountSettings); });
    connect(FRestoreBackup, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &TSession::RestoreFromBackup); });
    // New account stays disabled without a wizard callback; NewAccount checks this as well.
    FNewAccount->setEnabled(static_cast<bool>(RunNewAccountWizard));
}

// Rebuilt on each aboutToShow, so the texts and enabled states follow the current state. Exit is
// always enabled; the other fixed items only when the session is open and the window enabled.
void TSession::UpdateTrayMenu() {
    QMainWindow* window = FView.Window();
    const bool enabled = window->isEnabled() && FState == ssOpen;
    const bool visible = window->isVisible() && !window->isMinimized();
    // The first item reads Minimize while the window is shown and not minimised, Restore
    // otherwise.
    FTrayFirst->setText(LoginText(visible ? "strMinimize" : "strRestore"));
    FTrayFirst->setEnabled(enabled);
    FTrayLock->setText(MainText("itmTrayLock"));
    FTrayLock->setEnabled(enabled);
    FTrayLogoff->setText(MainText("itmTrayLogoff"));
    FTrayLogoff->setEnabled(enabled);
    FTrayExit->setText(MainText("itmTrayExit"));

    FTrayMenu->clear();
    FTrayMenu->addAction(FTrayFirst);
    FTrayMenu->addSeparator();
    // fixedItems counts the first item and its separator; a further separator follows only if
    // FillTrayMenu added something. E.g. 2 actions before and still 2 after means nothing was
    // added.
    const int fixedItems = FTrayMenu->actions().size();
    if (FState == ssOpen)
        FView.FillTrayMenu(*FTrayMenu);
    if (FTrayMenu->actions().size() > fixedItems)
        FTrayMenu->addSeparator();
    FTrayMenu->addAction(FTrayLock);
    FTrayMenu->addAction(FTrayLogoff);
    FTrayMenu->addSeparator();
    if (FState == ssOpen) {
        FView.FillTrayCommands(*FTrayMenu);
        FTrayMenu->addSeparator();
    }
    FTrayMenu->addAction(FTrayExit);
}

bool TSession::TrayUsable() const {
    return FPlatform.IsTrayAvailable();
}

// A disabled window (locked or logged off) does not count as being in the tray even while hidden.
bool TSession::InTray() const {
    const QMainWindow* window = FView.Window();
    return window->isEnabled() && !window->isVisible();
}

void TSession::UpdateTrayVisibility() {
    if (FState != ssOpen)
        return;
    // A window hidden in the tray keeps its icon whatever the option says: it is the way back.
    const bool visible = TrayUsable() && (FLogon.Options.TrayIconVisible || !FView.Window()->isVisible());
    if (FTray->isVisible() != visible)
        FTray->setVisible(visible);
}

// FShownBefore lets a later start-minimised log-on hide the window at once instead of first
// mapping it off screen.
void TSession::ShowThroughTray() {
    BringToFront(FView.Window(), FPlatform);
    FShownBefore = true;
}

// forceTray lets the tray's first item and the inactivity timer choose the tray even when
// MinimizeToTray is off.
void TSession::HideToTray(bool forceTray) {
    QMainWindow* window = FView.Window();
    // Checked at each hide: without a tray host the window is minimised, never unreachable.
    if ((forceTray || FLogon.Options.MinimizeToTray) && TrayUsable()) {
        FTray->setVisible(true);
        window->hide();
    } else {
        window->showMinimized();
    }
}

// Order matters: read-only is decided (backup view, refused lock) before the tree loads; positions
// are restored before the window is shown or hidden; timers and hot keys start last; then the
// read-only warning, the auto-logon password check and a pending template follow, each of which
// may open a dialog.
void TSession::Login() {
    QMainWindow* window = FView.Window();
    TOptions& options = FLogon.Options;
    if (FLogon.BackupView) {
        // The log-on chose a backup to view: its copy stays until the account is left.
        FViewCopy = std::move(FLogon.BackupView);
        options.ReadOnly = true;
        FView.SetFromBackupViewer(true);
    }
    // Timers of a previous account stop before the new one loads; ApplyTimerOptions and
    // RestartTimers start them again with this account's intervals.
    FAutoLockTimer->stop();
    FInactivityTimer->stop();

    bool lockRefused = false;
    if (!options.ReadOnly && !FLogon.Account.IsAccountFileLocked() &&
        !FLogon.Account.LockAccountFile(LockModeFrom(options))) {
        // Without the lock another copy could write the same file: nothing is written here.
        options.ReadOnly = true;
        lockRefused = true;
    }

    // Set before loading; a failed load puts it back to ssLoggedOff before End.
    FState = ssOpen;
    QString error;
    if (!FView.LoadTree(&error)) {
        // A tree that does not load never becomes a session: the file is left as it is, its
        // lock is released and the program ends.
        FState = ssLoggedOff;
        QXDialogs::Error(error);
        FExitCode = kLoadFailedExitCode;
        End();
        return;
    }
    window->setEnabled(true);
    FView.ApplyViewOptions();
    window->setWindowTitle(QStringLiteral("Korvane - ") + FLogon.Account.Name());
    ApplyTimerOptions();
    FView.ClearControls();
    FView.RestoreTreeState();
    // Remembered for MaybeUpdateAutoLogonPassword; AccountSettings recomputes it because the
    // account type may change there.
    FAutoLogonAccount = FLogon.Account.Type() == atAutoLogon;

    // FStartMinimized applies to one log-on only and is cleared here.
    if (options.MinimizeOnLogin || FStartMinimized) {
        FStartMinimized = false;
        if (FShownBefore) {
            HideToTray();
            FView.RestorePositions();
        } else {
            // A window never shown waits off screen for a moment, so the desktop has mapped it
            // before it goes to the tray or the taskbar.
            FView.RestorePositions();
            const QRect bounds = window->geometry();
            window->move(bounds.left(), kOffScreenTop);
            window->show();
            FShownBefore = true;
            // E.g. a window at (100,200) is moved to (100,kOffScreenTop) and shown; after
            // kStartMinimizedDelayMs it is hidden or minimised and put back at (100,200).
            QTimer::singleShot(kStartMinimizedDelayMs, this, [this, bounds] {
                HideToTray();
                FView.Window()->move(bounds.topLeft());
            });
        }
    } else {
        FView.RestorePositions();
        ShowThroughTray();
        TraceEvent("main-window-shown");
    }
    FView.UpdateTaskLinks();
    UpdateTrayVisibility();
    FActivityTimer->start();
    RestartTimers();
    RegisterHotKeys();

    // The user learns why nothing can be changed (the status bar keeps saying so).
    if (lockRefused)
        QXDialogs::Warning(LoginText(AccountFileAccessState(FLogon.Account.AccountFile()) == asReadOnlyMedium
                                         ? "msgLoginInReadOnlyMode2"
                                         : "msgLoginInReadOnlyMode"),
                           window);
    // A read-only session, including a refused lock or a backup view, never has its password
    // changed here.
    if (!options.ReadOnly)
        MaybeUpdateAutoLogonPassword();
    ApplyPendingTemplate();
}

// A locked, logged-off or ended session keeps the file name for later. Once std::exchange takes
// it, a read-only session drops it with an error instead of keeping it.
void TSession::ApplyPendingTemplate() {
    if (FTemplateFile.isEmpty() || FState != ssOpen || FEnded)
        return;
    const QString file = std::exchange(FTemplateFile, QString());
    if (FLogon.Options.ReadOnly) {
        QXDialogs::Error(MainText("msgCannotApplyTemplateNow"), FView.Window());
        return;
    }
    if (ApplyTemplate)
        ApplyTemplate(file);
}

// Compares the password derived from the platform's user identity with the account's password and
// offers to switch to the derived one when they differ. No identifiers, no identity, no derived
// password or an equal one ends it without a word.
void TSession::MaybeUpdateAutoLogonPassword() {
    if (!FAutoLogonAccount || !FPlatform.HasUserIdentifiers())
        return;
    const std::optional<QByteArray> identity = FPlatform.UserIdentity();
    if (!identity)
        return;
    std::optional<QByteArray> derived = DeriveAutoLogonPassword(*identity);
    if (!derived || *derived == FLogon.Account.Password())
        return;
    if (QXDialogs::Question(GetText(QStringLiteral("Global"), QStringLiteral("msgChangeAutoLoginAccountPassword")),
                            FView.Window())) {
        if (ShowAccountPassword)
            ShowAccountPassword(*derived);
        // The file, the attachment store and the values in memory take the new password
        // together, or none of them does.
        QString error;
        if (FView.AccountSession().ChangePassword(*derived, true, &error))
            QXDialogs::Information(MainText("msgPasswordSuccessfullyUpdated"), FView.Window());
        else if (!error.isEmpty())
            QXDialogs::Error(error, FView.Window());
    }
    // The derived password is wiped whether the user agreed or not.
    WipeBytes(*derived);
}

// Returns false only when saving failed and mayAsk is false. With mayAsk the user retries until
// the save succeeds or chooses discard, which cancels the saver and returns true.
bool TSession::WritePendingTree(bool mayAsk) {
    while (!FView.SavePendingTree()) {
        // The error was shown; the changes are still pending and nothing is dropped unasked.
        if (!mayAsk)
            return false;
        const bool retry = QXDialogs::RetryOrDiscard(MainText("msgPendingChangesNotSaved"), MainText("strRetry"),
                                                     MainText("strDiscardChanges"), FView.Window());
        if (!retry) {
            FView.AccountSession().Saver().Cancel();
            return true;
        }
    }
    return true;
}

// mayAsk false (desktop ending, another copy asking) keeps questions away; a failed save then
// leaves the changes pending.
void TSession::SaveSettingsAndPendingData(bool mayAsk) {
    // After a log off nothing of the old account is loaded: there is nothing to store.
    if (FState == ssLoggedOff)
        return;
    WritePendingTree(mayAsk);
    FView.SavePositions(kLeaveTopLimit);
    FView.SaveTreeState();
}

// Hot keys and dialogs go first, pending changes are written while the account is still loaded,
// and only then does UnloadTree let the account go. ReadOnly is reset so the next account decides
// it afresh.
void TSession::LeaveAccount() {
    FHotKeys->UnregisterAll();
    FView.CloseSessionDialogs();
    // Log off and a new account end a view of a backup for good; a switch made by the restore
    // dialog itself keeps the dialog.
    if (!FSwitchingAccount)
        CloseRestoreDialog();
    FView.ClearControls();
    // A save still scheduled is written before the lock goes, so no recent change is lost.
    WritePendingTree(true);
    FView.SavePositions(kLeaveTopLimit);
    FView.SaveTreeState();
    FAutoLockTimer->stop();
    FInactivityTimer->stop();
    FActivityTimer->stop();
    // Releases the account's lock and drops its secrets.
    FView.UnloadTree();
    FLogon.Options.ReadOnly = false;
    if (!FSwitchingAccount) {
        FViewCopy.reset();
        FView.SetFromBackupViewer(false);
    }
}

// The window is disabled and hidden while the log-on dialog runs; cancelling the dialog ends the
// program. The save call then returns at once because the state is already ssLoggedOff.
void TSession::LogOff() {
    if (FState != ssOpen || FEnded)
        return;
    QMainWindow* window = FView.Window();
    LeaveAccount();
    window->setEnabled(false);
    window->hide();
    FTray->hide();
    FState = ssLoggedOff;
    if (ShowLogonDialog(FLogon, &FPlatform, QString())) {
        window->setEnabled(true);
        Login();
    } else {
        SaveSettingsAndPendingData();
        End();
    }
}

// The wizard runs while the old account is still open, so cancelling it changes nothing; only an
// accepted choice leaves the account, opens the chosen file and logs on.
void TSession::NewAccount() {
    if (FState != ssOpen || !RunNewAccountWizard)
        return;
    TNewAccountChoice choice;
    if (!RunNewAccountWizard(choice))
        return;
    LeaveAccount();
    SetOpenAccount(FLogon.Account, FLogon.Global, FLogon.Options, choice.File, choice.Password, choice.Method, false);
    // The chosen password is wiped as soon as SetOpenAccount has used it.
    WipeBytes(choice.Password);
    Login();
}

void TSession::AccountSettings() {
    if (FState != ssOpen || FEnded || FLogon.Options.ReadOnly)
        return;
    // Released during the dialog so TestHotKey can try the user's choices without this session's
    // own grabs in the way; RegisterHotKeys below grabs the possibly new keys again.
    FHotKeys->UnregisterAll();
    const bool accepted =
        FView.RunAccountSettings([this](const TGlobalHotKey& hotKey) { return FHotKeys->TestHotKey(hotKey); });
    // End may have run while the dialog was open, e.g. through icSaveAndEnd in HandleCommand.
    if (FEnded)
        return;
    if (accepted) {
        FAutoLogonAccount = FLogon.Account.Type() == atAutoLogon;
        ApplyTimerOptions();
        UpdateTrayVisibility();
    }
    RegisterHotKeys();
}

// Blocks inside ShowLockDialog until the user unlocks or the dialog ends otherwise. Meanwhile the
// window is disabled, the tray icon hidden and only the minimize/restore hot key is registered.
void TSession::LockSession() {
    if (FState != ssOpen || FEnded)
        return;
    QMainWindow* window = FView.Window();
    window->setEnabled(false);
    FView.SavePositions(kLockTopLimit);
    const QPoint place = window->pos();
    // A window whose top lies above kLockTopLimit is parked at kOffScreenTop while locked and put
    // back at place after unlocking; lower windows stay where they are.
    if (place.y() < kLockTopLimit)
        window->move(place.x(), kOffScreenTop);
    FState = ssLocked;
    FTray->hide();
    FView.SetSessionLocked(true);
    // While locked, only the way back to the lock dialog stays a hot key.
    FHotKeys->UnregisterAll();
    FHotKeys->Register(FLogon.Options.GlobalHotKeys[ghkMinimizeRestore]);
    // The restore dialog waits hidden: it shows the account's backups.
    const QPointer<TfrmRestoreBackUp> restoreDialog =
        FRestoreDialog && FRestoreDialog->isVisible() ? FRestoreDialog : nullptr;
    if (restoreDialog)
        restoreDialog->hide();
    const bool unlocked = ShowLockDialog(FLogon, &FPlatform, window);
    FHotKeys->UnregisterAll();
    if (FEnded)
        return;
    // A lock dialog that does not unlock saves and ends the program.
    if (!unlocked) {
        FState = ssOpen;
        SaveSettingsAndPendingData();
        End();
        return;
    }
    if (place.y() < kLockTopLimit)
        window->move(place);
    FState = ssOpen;
    FView.SetSessionLocked(false);
    window->setEnabled(true);
    UpdateTrayVisibility();
    ShowThroughTray();
    RestartTimers();
    RegisterHotKeys();
    // The restore dialog hidden at lock time reappears; the QPointer is null if the dialog was
    // deleted meanwhile.
    if (restoreDialog)
        restoreDialog->show();
    ApplyPendingTemplate();
}

// With MinimizeToTray a hidden window takes the tray path, which may lock first; otherwise the
// window is un-minimised and brought forward.
void TSession::ShowProgramFromPanel() {
    QMainWindow* window = FView.Window();
    if (FState != ssOpen || FEnded || !window->isEnabled())
        return;
    if (FLogon.Options.MinimizeToTray && !window->isVisible()) {
        TrayIconClick();
        return;
    }
    if (window->isMinimized())
        window->showNormal();
    BringToFront(window, FPlatform);
}

void TSession::TrayIconClick() {
    if (FState != ssOpen)
        return;
    QMainWindow* window = FView.Window();
    // From the tray with LockWhenMinimizeToTray, the window is shown off screen and locked.
    // processEvents lets the move apply before the lock dialog opens, and the window returns to
    // place only if the program did not end in the lock.
    if (InTray()) {
        if (FLogon.Options.LockWhenMinimizeToTray) {
            FView.SavePositions(kLockTopLimit);
            const QPoint place = window->pos();
            window->move(place.x(), kOffScreenTop);
            QApplication::processEvents();
            ShowThroughTray();
            LockSession();
            if (!FEnded)
                window->move(place);
        } else {
            ShowThroughTray();
        }
        UpdateTrayVisibility();
        return;
    }
    // A window not in the tray is restored from minimised, shown when it hides to the taskbar
    // rather than the tray, and brought forward; a disabled one is left alone.
    if (window->isMinimized() && window->isEnabled())
        window->showNormal();
    if (!FLogon.Options.MinimizeToTray && window->isEnabled())
        window->show();
    if (window->isEnabled())
        BringToFront(window, FPlatform);
}

// The tray item hides to the tray regardless of MinimizeToTray, and restores otherwise.
void TSession::TrayFirstItem() {
    QMainWindow* window = FView.Window();
    if (window->isVisible() && !window->isMinimized())
        HideToTray(true);
    else
        TrayIconClick();
}

// Intervals are in seconds; zero or less, or a session that is not open, stops the timer. E.g.
// AutoLockInterval 300 gives a 300000 ms interval, started at once.
void TSession::ApplyTimerOptions() {
    const TOptions& options = FLogon.Options;
    const auto apply = [](QTimer* timer, int seconds) {
        if (seconds <= 0) {
            timer->stop();
            return;
        }
        timer->setInterval(seconds * 1000);
        timer->start();
    };
    apply(FAutoLockTimer, FState == ssOpen ? options.AutoLockInterval : 0);
    apply(FInactivityTimer, FState == ssOpen ? options.MinimizeToTrayInterval : 0);
    UpdateTrayVisibility();
}

// start() restarts a running timer from zero, so each call postpones the lock and the hide. A
// stopped timer keeps its old interval, so the option is checked as well.
void TSession::RestartTimers() {
    if (FState != ssOpen)
        return;
    if (FAutoLockTimer->interval() > 0 && FLogon.Options.AutoLockInterval > 0)
        FAutoLockTimer->start();
    if (FInactivityTimer->interval() > 0 && FLogon.Options.MinimizeToTrayInterval > 0)
        FInactivityTimer->start();
}

// Closes popups from the top one down; a popup that refuses to close ends the loop instead of
// spinning.
void TSession::CloseMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
}

void TSession::AutoLockTimeout() {
    QMainWindow* window = FView.Window();
    // A modal dialog is open: try again a full interval later.
    if (!window->isEnabled() || QApplication::activeModalWidget()) {
        FAutoLockTimer->start();
        return;
    }
    CloseMenus();
    // Stopped so it cannot fire during the lock dialog; restarted only if the session is open
    // again and the option still asks for it.
    FAutoLockTimer->stop();
    LockSession();
    if (FState == ssOpen && FLogon.Options.AutoLockInterval > 0)
        FAutoLockTimer->start();
}

// Hides a visible window with forceTray, so it goes to the tray even with MinimizeToTray off, or
// is minimised without a tray host.
void TSession::InactivityTimeout() {
    QMainWindow* window = FView.Window();
    if (!window->isEnabled() || QApplication::activeModalWidget()) {
        FInactivityTimer->start();
        return;
    }
    CloseMenus();
    if (window->isVisible())
        HideToTray(true);
}

// Counts as activity only while the session is open, the main window is enabled, visible, active
// and holds the cursor, and the cursor moved on both axes since the last counted move. E.g.
// (10,20) after (10,25) is ignored; (12,22) counts and becomes the new reference. Returns whether
// the timers were restarted.
bool TSession::ActivityTick(const QPoint& cursor) {
    if (FState != ssOpen)
        return false;
    UpdateTrayVisibility();
    const QMainWindow* window = FView.Window();
    if (!window->isEnabled() || !window->isVisible() || QApplication::activeWindow() != window)
        return false;
    if (!window->frameGeometry().contains(cursor))
        return false;
    // A move along one axis only does not count.
    if (cursor.x() == FLastCursor.x() || cursor.y() == FLastCursor.y())
        return false;
    FLastCursor = cursor;
    RestartTimers();
    return true;
}

// Returns whether the close may go ahead; with MinimizeInsteadOfClosing an open session hides
// instead.
bool TSession::CloseRequested() {
    if (FEnded)
        return true;
    if (FState == ssOpen && FLogon.Options.MinimizeInsteadOfClosing) {
        HideToTray();
        return false;
    }
    SaveSettingsAndPendingData();
    End();
    return true;
}

void TSession::EndDesktopSession() {
    if (FEnded)
        return;
    // The desktop is going away: no question can be answered any more.
    SaveSettingsAndPendingData(false);
    End();
}

void TSession::Exit() {
    if (FEnded)
        return;
    SaveSettingsAndPendingData();
    End();
}

// Every timer stops and the tray icon hides before Quit runs, so nothing fires while the program
// winds down.
void TSession::End() {
    FEnded = true;
    CloseRestoreDialog();
    FViewCopy.reset();
    FAutoLockTimer->stop();
    FInactivityTimer->stop();
    FActivityTimer->stop();
    FTray->hide();
    FLogon.Plugins.ForgetKeys();
    // Every event loop ends, also one inside a modal dialog.
    if (Quit)
        Quit();
}

void TSession::HandleCommand(const TInstanceMessage& message) {
    // Commands come as instance messages. Exiting through _exit skips destructors and Qt's
    // shutdown; fflush first writes out buffered stdio output, which _exit does not flush.
    switch (message.Command) {
    case icRestore:
        if (FState == ssOpen) {
            TrayIconClick();
        } else {
            // The lock dialog or the log-on dialog after a log off, also from the tray.
            QWidget* dialog = OpenLogonDialog();
            BringToFront(dialog ? dialog : QApplication::activeModalWidget(), FPlatform);
        }
        break;
    case icBroadcast:
        // Open and locked sessions take up the broadcast view and timer options; a logged-off one
        // ignores them.
        if (FState != ssLoggedOff) {
            FView.ApplyViewOptions();
            ApplyTimerOptions();
        }
        break;
    case icSaveAndEnd:
        // The log-on dialog after a log off has nothing to save: it ends at once.
        if (FState == ssLoggedOff) {
            std::fflush(nullptr);
            ::_exit(0);
        }
        // Another copy asked: nobody sits in front of a question.
        SaveSettingsAndPendingData(false);
        End();
        break;
    case icEnd:
        std::fflush(nullptr);
        ::_exit(0);
    case icErrorText:
        QXDialogs::Error(message.Text);
        break;
    case icDummyAutoFill:
        if (FState == ssOpen)
            FView.DummyAutoFillMessage();
        break;
    case icCopyData:
        // A text starting with '*' names a template file; every '*' is removed, not just the
        // first, e.g. "*a.tpl" gives "a.tpl".
        if (message.Text.startsWith(QLatin1Char('*'))) {
            QString file = message.Text;
            file.remove(QLatin1Char('*'));
            // While locked or logged off the template waits for the next unlock or log-on; a
            // read-only account refuses it.
            FTemplateFile = file;
            if (FState == ssOpen)
                ApplyPendingTemplate();
        } else if (!message.Text.isEmpty()) {
            QXDialogs::Error(message.Text);
        }
        break;
    default:
        break;
    }
}

// Sees the events of every object in the application. For the main window a refused close is
// ignored and consumed, while activation or showing restarts the timers.
bool TSession::eventFilter(QObject* watched, QEvent* event) {
    QMainWindow* window = FView.Window();
    const QEvent::Type type = event->type();
    if (watched == window) {
        if (type == QEvent::Close) {
            if (!CloseRequested()) {
                event->ignore();
                return true;
            }
            return false;
        }
        if (type == QEvent::WindowActivate || type == QEvent::Show)
            RestartTimers();
        return false;
    }
    // A key press in any widget of the main window counts as activity while the session is open.
    if (type == QEvent::KeyPress && FState == ssOpen && IsInside(qobject_cast<QWidget*>(watched), window)) {
        RestartTimers();
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape still ends an in-place edit; elsewhere it sends the program away when asked.
        const bool editing = qobject_cast<QLineEdit*>(watched) != nullptr;
        // Only a plain Escape outside a line edit hides, and only with MinimizeByEscape on; the
        // event is consumed then.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !editing &&
            FLogon.Options.MinimizeByEscape) {
            HideToTray();
            return true;
        }
        return false;
    }
    // Showing a menu that belongs to the main window, other than the tray menu, also counts as
    // activity.
    if (type == QEvent::Show && FState == ssOpen) {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && menu != FTrayMenu && IsInside(menu->parentWidget(), window))
            RestartTimers();
    }
    return false;
}

} // namespace kv
