#pragma once

#include "core/plugins/FloatingPanelHost.h"
#include "core/tree/Tree.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QWidget;

namespace kv {

class TOptions;
class TRecordActions;

// The main window's side of the floating panel: shows it when the options ask for it, toggles
// it, hands it the tree again after changes, hides it around the lock and frees it when the
// session is left, and carries out the panel's commands and menus.
class TPanelCommands : public QObject {
public:
    TPanelCommands(TFloatingPanelHost& host, TOptions& options, TRecordActions& records, QWidget* window);

    // What the window provides.
    std::function<TKVTree*()> Tree;
    std::function<double()> Now;
    std::function<QString()> SettingsFile;
    std::function<bool()> AskMasterPassword; // true to go on
    std::function<void()> ApplyViewOptions;  // every form's view options
    std::function<void()> SaveOptions;       // stores the account options (not while read-only)
    std::function<void()> SmartAutoFill;
    std::function<void()> ShowProgram;
    std::function<void(TNodeId)> FocusNode;
    std::function<void()> AutoFillFocused; // the auto-fill command on the focused record

    // When "ShowPanel" is on: loads the chosen panel (an error is shown; a missing panel turns
    // the option off), gives it the state and the tree, and shows it.
    void ShowWhenWanted();
    // The View menu's command.
    void Toggle();
    // The tree changed or was saved: the shown panel gets it again.
    void Refresh();
    // Lock: hidden meanwhile; afterwards shown again when the option is on.
    void Hide();
    // Log off, new account, the account options, the window's end.
    void HideAndFree();

    TFloatingPanelHost& Host() { return FHost; }
    // The last popup menu the panel asked for (tests look at it).
    QMenu* LastMenu() const { return FMenu; }

    // A request of the panel, carried out now (the host's callback queues it here).
    void Carry(const TPanelRequest& request);

private:
    void RunCommand(const TPanelRequest& request);
    void ShowMenu(const TPanelRequest& request);
    void AddNodeItems(QMenu& menu, TNodeId node);
    void AddRecordItems(QMenu& menu, TNodeId record);
    void ActOnField(TNodeId record, int field, std::uint8_t neededType);
    QString Text(const char* key) const;

    TFloatingPanelHost& FHost;
    TOptions& FOptions;
    TRecordActions& FRecords;
    QWidget* FWindow;
    QPointer<QMenu> FMenu;
};

} // namespace kv
