#pragma once

#include "core/autofill/AutoFillMatch.h"
#include "core/autofill/AutoFillRun.h"
#include "core/desktop/DesktopPorts.h"
#include "core/tree/Tree.h"
#include "gui/autofill/ResponsiveAccessibility.h"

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
    // The "Why?" window's help: the record focused in the main window, and storing a new item
    // for a record (true when it was stored).
    std::function<TNodeId()> FocusedRecord;
    std::function<bool(TNodeId record, const TAutoFillItem& item)> AddItem;

    // The "AutoFill" command: the record's first item into the window behind the main window
    // (the main window is minimised when it is in front).
    void RunRecord(TNodeId record);
    // A script of a record into the window in front after `waitBeforeMs` (the icon bar's run,
    // whose item script loses its bracketed parts).
    TAutoFillRun RunScript(TNodeId record, const QString& script, int waitBeforeMs);
    // The global hot key's command.
    void SmartAutoFill();

    // A new account session: the notes said once per log-on may be said again, and the
    // desktop's programs are asked to show their windows on the accessibility bus when the
    // account has address items.
    void SessionOpened(const TKVTree& tree);
    // The address the browser used last before this program came to the front shows; empty
    // when that window is no browser or its address cannot be read.
    QString LastBrowserUrl();
    // The window other than this program's that had the focus last.
    TWindowInfo LastForeignWindow() const { return FLastForeign; }
    // Looks at the window in front now (a timer does it twice a second).
    void TrackForeground();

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
    // Says, once per log-on, why a browser's address could not be read; true when the user asked
    // "Why?". `problem` gets the reason's text.
    bool TellUnreadableAddress(const TWindowInfo& window, const TBrowserAddress& address, QString& problem);
    // The "Why?" window for what smart auto-fill saw.
    void ShowWhy(const TKVTree& tree, const TWindowInfo& window, const TAutoFillTarget& target,
                 const QString& addressProblem);

    TPlatform& FPlatform;
    TClipboardPort& FClipboard;
    const TOptions& FOptions;
    QWidget* FMainWindow;
    QPointer<QMenu> FMenu;
    bool FBusy = false;
    TResponsiveAccessibility FAccessibility;
    TWindowInfo FLastForeign;
    bool FToldUnreadable = false;
    bool FToldChromium = false;
};

} // namespace kv
