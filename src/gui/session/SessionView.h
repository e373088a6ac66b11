#pragma once

#include "core/settings/ShortCut.h"

#include <QMenu>
#include <QMainWindow>

#include <functional>

namespace kv {

class TAccountSession;

// What the session needs from the main window. The session (log-on, lock, log off, tray,
// timers, closing) decides when; the window knows how to show, load and store its own parts.
class TSessionView {
public:
    virtual ~TSessionView() = default;

    // The top-level window the session shows, hides, enables and positions.
    virtual QMainWindow* Window() = 0;

    // The open account's session in the core.
    virtual TAccountSession& AccountSession() = 0;

    // Loads the open account's tree from its file (master password, method). A file that
    // cannot be loaded leaves no session (tree empty, lock released); false then, with the
    // reason in `error`. Nothing is shown: the session decides what follows.
    virtual bool LoadTree(QString* error) = 0;
    // Applies the view options, the language and the skin; sets the caption to the product
    // title, " - " and the account name.
    virtual void ApplyViewOptions() = 0;
    // Disables the right pane's task links, empties the field list and the comment pane,
    // clears the quick-search text and selects the first node.
    virtual void ClearControls() = 0;
    // Restores the tree's expansion state from the account settings file (when the option is on).
    virtual void RestoreTreeState() = 0;
    // Stores the tree's expansion state into the account settings file (when the option is on
    // and the session may write).
    virtual void SaveTreeState() = 0;
    // Sets the task link under the tree ("strAddRecord" with a selected node, else "strAddGroup").
    virtual void UpdateTaskLinks() = 0;

    // Writes unsaved changes now, with a backup; a read-only session drops them. A save
    // scheduled for later is written by this as well. False when they could not be written
    // (the error was shown) and are still pending.
    virtual bool SavePendingTree() = 0;
    // Forgets the loaded tree (log off, new account): the window shows nothing until the next
    // LoadTree. The session's secrets are dropped with it.
    virtual void UnloadTree() = 0;
    // The session is locked (true) or unlocked again: while locked nothing that shows a secret
    // stays filled and the master password is held only masked; on unlock the errors of saves
    // made while locked are shown.
    virtual void SetSessionLocked(bool locked) = 0;

    // Stores the window's bounds, its panes and the field list's columns with the account
    // options, when "SaveFormPosition" is on and the window's top is below `topLimit`.
    virtual void SavePositions(int topLimit) = 0;
    // Restores the stored bounds (when "SaveFormPosition" is on and bounds were stored), else
    // the minimum size plus 100 pixels each way, centred.
    virtual void RestorePositions() = 0;

    // Closes the windows that belong to an open session and must not outlive it (the about
    // box, the backup-restore dialog).
    virtual void CloseSessionDialogs() = 0;

    // The open account is a backup's copy viewed read-only: read-only cannot be switched off.
    virtual void SetFromBackupViewer(bool fromBackupViewer) { static_cast<void>(fromBackupViewer); }

    // "Account settings...": the options dialog and, after OK, its outcome stored and applied
    // to the window (view, shortcuts, working mode). True after OK. The session has let go of
    // the system-wide hot keys meanwhile; `testHotKey` tells whether one could be taken.
    virtual bool RunAccountSettings(const std::function<bool(const TGlobalHotKey&)>& testHotKey) {
        static_cast<void>(testHotKey);
        return false;
    }

    // Adds the session-independent items of the tray menu (bookmarks and the like) to `menu`;
    // the session adds its own items around them.
    virtual void FillTrayMenu(QMenu& menu) = 0;
    // Adds the window's commands of the tray menu (help, updates, about) before its last items.
    virtual void FillTrayCommands(QMenu& menu) { static_cast<void>(menu); }
    // The system-wide hot keys' commands: empty the clipboard whatever it holds, and auto-fill
    // the window in front.
    virtual void ClearClipboardAll() {}
    virtual void SmartAutoFill() {}
    // The message of an outside add-on that the icon bar's auto-fill may run now.
    virtual void DummyAutoFillMessage() {}
    // How the window asks the session to bring the program to the front (the floating panel's
    // command), as the tray icon's click would.
    virtual void SetShowProgramRequest(std::function<void()> request) { static_cast<void>(request); }
};

} // namespace kv
