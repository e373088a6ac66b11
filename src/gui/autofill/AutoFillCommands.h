#pragma once

#include "core/autofill/AutoFillRun.h"
#include "core/tree/Tree.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QWidget;

namespace kv {

class TClipboardPort;
class TOptions;
class TPlatform;
struct TWindowInfo;

// Auto-fill from the main window: the "AutoFill" command on the focused record (also a record's
// double click and bookmark), and smart auto-fill by the global hot key, which finds the
// records meant for the window in front and lets the user choose when there are several.
class TAutoFillCommands : public QObject {
    Q_OBJECT
public:
    TAutoFillCommands(TPlatform& platform, TClipboardPort& clipboard, const TOptions& options, QWidget* mainWindow);

    // The open account's tree; null while there is none (locked, logged off).
    std::function<const TKVTree*()> Tree;
    // Asks for the master password when the account wants it before an auto-fill; true when
    // the run may go on.
    std::function<bool()> MasterPasswordQuestion;

    // The "AutoFill" command: the record's first item into the window behind the main window
    // (the main window is minimised when it is in front).
    void RunRecord(TNodeId record);
    // A script of a record into the window in front after `waitBeforeMs` (the icon bar's run,
    // whose item script loses its bracketed parts).
    TAutoFillRun RunScript(TNodeId record, const QString& script, int waitBeforeMs);
    // The global hot key's command.
    void SmartAutoFill();

    // While a run or the choice menu is going on, a second one does not start.
    bool Busy() const { return FBusy; }
    // The choice menu while it is open (tests pick from it).
    QMenu* ChoiceMenu() const { return FMenu; }
    // Waits while the program keeps answering.
    static void Wait(int ms);

private:
    // Runs the item (or, with a script, that script) of the record into the target (0: the
    // window in front when the run starts).
    TAutoFillRun Run(TNodeId record, int itemIndex, const QString* script, int waitBeforeMs, quint64 target);
    void Report(TAutoFillRun result, bool fromCommand);
    // Brings a window of another program to the front and waits (briefly) until it has the focus.
    bool ActivateTarget(quint64 target);

    TPlatform& FPlatform;
    TClipboardPort& FClipboard;
    const TOptions& FOptions;
    QWidget* FMainWindow;
    QPointer<QMenu> FMenu;
    bool FBusy = false;
};

} // namespace kv
