/*
 * Runs auto-fill on the desktop, either for one record or from the hot key. A timer keeps
 * FLastForeign, the last foreground window of another process, for LastBrowserUrl. SmartAutoFill
 * reads the foreground window and its browser address, finds candidate records, may ask for the
 * master password, lets the user pick among several, and hands the choice to Run, which drives the
 * platform's window, key and clipboard ports. FBusy, set through TBusyScope, keeps runs from
 * overlapping while nested event loops (waits, menus, dialogs) are open, and the tree from Tree()
 * is compared again after those loops, since it may change meanwhile.
 */
#include "gui/autofill/AutoFillCommands.h"

#include "core/autofill/AutoFillMatch.h"
#include "core/autofill/AutoFillSender.h"
#include "core/settings/Folders.h"
#include "core/settings/Language.h"
#include "core/util/ResourceFolder.h"
#include "core/settings/Options.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/DefaultAutoFillScript.h"
#include "gui/autofill/AutoFillWhyDialog.h"
#include "gui/session/BringToFront.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <cmath>

namespace kv {
namespace {

// How often the window in front is looked at, to know the browser used last.
constexpr int kTrackForegroundMs = 500;
// Smart auto-fill first lets the desktop settle after the hot key.
constexpr int kSettleMs = 100;
// After the master password was asked, the target gets a moment to take the focus again.
constexpr int kAfterQuestionMs = 120;
// How long a target brought back to the front may take to get the focus.
constexpr int kActivateWaitMs = 1000;
// Interval between activation checks: about 50 checks fit within kActivateWaitMs.
constexpr int kActivatePollMs = 20;

QString MainText(const char* key) {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

// A flag that is set for as long as the object lives.
class TBusyScope {
public:
    explicit TBusyScope(bool& flag) : FFlag(flag) { FFlag = true; }
    // Clearing on destruction resets the flag on every return path of the command that set it.
    ~TBusyScope() { FFlag = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& FFlag;
};

// The script of a candidate (the record's single item, or the list item at its index).
QByteArray CandidateScript(const TKVTree& tree, const TNodeWithIndex& candidate) {
    const TAutoFillOptions& options = tree.AutoFill(candidate.Node);
    // With any type other than aftAutoFillDisabled, the record's own Script is used; otherwise the
    // candidate's Index selects from the unpacked item list, and an out-of-range index gives an
    // empty script.
    if (options.AutoFillType != aftAutoFillDisabled)
        return options.Script;
    const QList<TAutoFillItem> items = UnpackAutoFillItems(options);
    return candidate.Index >= 0 && candidate.Index < items.size() ? items[candidate.Index].Script : QByteArray();
}

// The help page's part on web pages.
QUrl BrowserHelpUrl(const QString& resources) {
    QUrl url = QUrl::fromLocalFile(
        QFileInfo(FindPathNoCase(resources, QStringLiteral("help/autofill.html"))).absoluteFilePath());
    // The fragment points the browser at the web-pages section of the local help file.
    url.setFragment(QStringLiteral("web-pages"));
    return url;
}

} // namespace

TAutoFillCommands::TAutoFillCommands(TPlatform& platform, TClipboardPort& clipboard, const TOptions& options,
                                     QWidget* mainWindow)
    : QObject(mainWindow), FPlatform(platform), FClipboard(clipboard), FOptions(options), FMainWindow(mainWindow),
      FAccessibility(platform.Accessibility()) {
    auto* tracker = new QTimer(this);
    tracker->setInterval(kTrackForegroundMs);
    connect(tracker, &QTimer::timeout, this, &TAutoFillCommands::TrackForeground);
    tracker->start();
}

void TAutoFillCommands::TrackForeground() {
    TWindowPort* windows = FPlatform.Windows();
    if (!windows)
        return;
    const TWindowInfo front = windows->Foreground();
    // This process's own windows are skipped, so FLastForeign still names the browser after the
    // user has switched to this program.
    if (front.IsValid() && front.ProcessId != QCoreApplication::applicationPid())
        FLastForeign = front;
}

void TAutoFillCommands::SessionOpened(const TKVTree& tree) {
    // A new session may report an unreadable address once more.
    FToldUnreadable = false;
    // Asked once the session is open: the wait for the bus turns the event loop.
    if (HasAddressItems(tree))
        QTimer::singleShot(0, this, [this] { FAccessibility.Enable(); });
}

QString TAutoFillCommands::LastBrowserUrl() {
    // Only a browser window that was in front last gives an address; a failed read gives an empty
    // string and no reason.
    if (!FLastForeign.IsValid() || !IsBrowserWindow(FLastForeign.Caption, FLastForeign.ClassName))
        return {};
    FAccessibility.Enable();
    const TBrowserAddress address = FAccessibility.ReadBrowserAddress(FLastForeign);
    return address.Result == TBrowserAddress::brRead ? address.Url : QString();
}

bool TAutoFillCommands::TellUnreadableAddress(const TWindowInfo& window, const TBrowserAddress& address,
                                              QString& problem) {
    // The message names the browser by its window class, and by the caption when the class is
    // empty.
    QString browser = window.ClassName.isEmpty() ? window.Caption : window.ClassName;
    const bool chromium = IsChromiumFamily(window.ClassName);
    // This key is the default for the results not switched on below; brRead returns at once with
    // nothing to tell.
    const char* key = "msgBrowserAddressNoBus";
    switch (address.Result) {
    case TBrowserAddress::brNoAccessibility:
        key = chromium ? "msgBrowserAddressChromium" : "msgBrowserAddressNoAccessibility";
        break;
    case TBrowserAddress::brNoWindow:
        key = "msgBrowserAddressNoWindow";
        break;
    case TBrowserAddress::brNoAddressBar:
        key = "msgBrowserAddressNoBar";
        break;
    case TBrowserAddress::brTimedOut:
        key = "msgBrowserAddressTimedOut";
        break;
    case TBrowserAddress::brRead:
        return false;
    }
    // Without an accessibility bus, every failure is reported with the no-bus message, whatever
    // the result said.
    if (!FAccessibility.Available())
        key = "msgBrowserAddressNoBus";
    const QString text = MainText(key).arg(browser);
    // The problem text is handed back even when nothing is shown, so the Why dialog can show it.
    problem = text;
    // Only the first unreadable address of a session is shown; later ones only fill `problem`.
    if (FToldUnreadable)
        return false;
    FToldUnreadable = true;
    // How to turn a Chromium-family browser's accessibility on is worth a page of its own.
    if (chromium && address.Result == TBrowserAddress::brNoAccessibility && !FToldChromium) {
        FToldChromium = true;
        // Answering yes opens the help page at its web-pages part; either way no Why dialog
        // follows.
        if (QXDialogs::Question(text + QStringLiteral("\r\r") + MainText("msgOpenBrowserHelp"), nullptr))
            FPlatform.OpenUrl(BrowserHelpUrl(FPlatform.Folders().Resources));
        return false;
    }
    // True when the user pressed the Why button.
    return QXDialogs::InformationOnTopWithButton(text, MainText("strWhy"));
}

void TAutoFillCommands::ShowWhy(const TKVTree& tree, const TWindowInfo& window, const TAutoFillTarget& target,
                                const QString& addressProblem) {
    TfrmAutoFillWhy::TSetup setup;
    setup.Window = window;
    setup.Target = target;
    setup.AddressProblem = addressProblem;
    setup.Rows = ExplainAutoFillCandidates(tree, target);
    // The focused record is offered only when it is a valid record outside the trash.
    const TNodeId focused = FocusedRecord ? FocusedRecord() : kNoNode;
    if (tree.IsValid(focused) && tree.Kind(focused) == nkRecord && !tree.IsInTrash(focused))
        setup.FocusedRecord = focused;
    // The callbacks may run later from inside the dialog, so each one compares the current tree
    // with this one and does nothing when another tree, or none, is open.
    const TKVTree* shown = &tree;
    setup.RecordPath = [this, shown](TNodeId record) {
        const TKVTree* now = Tree ? Tree() : nullptr;
        return now == shown && now->IsValid(record) ? QString::fromUtf8(now->PathOf(record)) : QString();
    };
    setup.DefaultScript = [this, shown](TNodeId record) {
        const TKVTree* now = Tree ? Tree() : nullptr;
        if (now != shown || !now->IsValid(record))
            return QByteArray();
        // The group's own default script, else the one its fields suggest.
        const QByteArray groupScript = now->AutoFill(now->GroupOf(record)).Script;
        if (!groupScript.isEmpty())
            return groupScript;
        const TGroupFields& fields = now->GroupFields(record);
        return DefaultAutoFillScript(fields.Names, fields.Types);
    };
    setup.AddItem = [this, shown](TNodeId record, const TAutoFillItem& item) {
        const TKVTree* now = Tree ? Tree() : nullptr;
        return now == shown && AddItem && AddItem(record, item);
    };
    TfrmAutoFillWhy dialog(setup);
    dialog.exec();
}

void TAutoFillCommands::Wait(int ms) {
    // The wait turns a local event loop, so timers, repaints and other signals are handled during
    // it; a zero or negative wait returns at once.
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TAutoFillRun TAutoFillCommands::Run(TNodeId record, int itemIndex, const QString* script, int waitBeforeMs,
                                    quint64 target) {
    const TKVTree* tree = Tree ? Tree() : nullptr;
    TWindowPort* windows = FPlatform.Windows();
    TKeyPort* keys = FPlatform.Keys();
    // A missing tree or port counts as a failure; an id that is not a record means there is
    // nothing to send.
    if (!tree || !windows || !keys)
        return arFailed;
    if (!tree->IsValid(record) || tree->Kind(record) != nkRecord)
        return arNoScript;
    // RunRecord and RunScript pass target 0; SmartAutoFill passes the id of the window it read.
    TPortAutoFillDesktop desktop(*windows, *keys, FClipboard, &TAutoFillCommands::Wait, target);
    if (FAccessibility.Available())
        desktop.SetAccessibility(&FAccessibility);
    // The delay and the secure-sending choice are read from the options at each run.
    const TAutoFillSending sending{FOptions.Delay, FOptions.UseSecureAutoFill};
    // An explicit script replaces the record's own; itemIndex matters only when no script is
    // given.
    if (script)
        return RunAutoFillScript(*tree, record, *script, waitBeforeMs, sending, desktop);
    return RunAutoFill(*tree, record, itemIndex, waitBeforeMs, sending, desktop);
}

void TAutoFillCommands::Report(TAutoFillRun result, bool fromCommand) {
    switch (result) {
    case arSent:
        return;
    case arNoScript:
        // A missing script is reported only for a direct command; a smart run or a script run
        // stays silent.
        if (fromCommand)
            QXDialogs::Warning(MainText("msgAutoFillFieldSeqEmpty"), FMainWindow);
        return;
    case arTargetLost:
        QXDialogs::InformationOnTop(MainText("msgAutoFillTargetLost"));
        return;
    case arFailed:
        QXDialogs::InformationOnTop(MainText("msgAutoFillCannotSend"));
        return;
    }
}

void TAutoFillCommands::RunRecord(TNodeId record) {
    const TKVTree* tree = Tree ? Tree() : nullptr;
    // The call is ignored while another auto-fill is running.
    if (FBusy || !tree || !tree->IsValid(record) || tree->Kind(record) != nkRecord)
        return;
    TBusyScope busy(FBusy);
    // A refused master password question, or one with no handler, cancels the run.
    if (tree->AsksMasterPassword(ampAutoFill) && (!MasterPasswordQuestion || !MasterPasswordQuestion()))
        return;
    // The run goes to the window behind the main window: it steps aside first.
    TWindowPort* windows = FPlatform.Windows();
    // The main window counts as in front by Qt's active state or by the platform's foreground id,
    // and it is minimized so that the target comes forward.
    const bool mainInFront =
        FMainWindow->isActiveWindow() || (windows && windows->Foreground().Id == FMainWindow->winId());
    if (mainInFront)
        FMainWindow->showMinimized();
    // Item 0 and the configured delay are used, and a missing script is reported as for a direct
    // command.
    Report(Run(record, 0, nullptr, FOptions.BeforeAutoFillDelay, 0), true);
}

TAutoFillRun TAutoFillCommands::RunScript(TNodeId record, const QString& script, int waitBeforeMs) {
    // A call during another run fails without Report, so no message appears for it.
    if (FBusy)
        return arFailed;
    TBusyScope busy(FBusy);
    const TAutoFillRun result = Run(record, 0, &script, waitBeforeMs, 0);
    Report(result, false);
    return result;
}

bool TAutoFillCommands::ActivateTarget(quint64 target) {
    TWindowPort* windows = FPlatform.Windows();
    if (!windows || target == 0)
        return false;
    windows->Activate(target);
    const QDeadlineTimer deadline(kActivateWaitMs);
    while (windows->Foreground().Id != target) {
        if (deadline.hasExpired())
            return false;
        Wait(kActivatePollMs);
    }
    return true;
}

void TAutoFillCommands::SmartAutoFill() {
    TWindowPort* windows = FPlatform.Windows();
    if (FBusy || !windows)
        return;
    TBusyScope busy(FBusy);
    // The wait comes before the foreground window is read.
    Wait(kSettleMs);
    const TKVTree* tree = Tree ? Tree() : nullptr;
    if (!tree)
        return;
    const TWindowInfo target = windows->Foreground();
    TAutoFillTarget window;
    window.Caption = target.Caption;
    // The browser's address comes through the accessibility bus, from this window alone; an
    // address that cannot be read stays empty and matches no item.
    window.Browser = IsBrowserWindow(target.Caption, target.ClassName);
    bool told = false;
    bool askedWhy = false;
    QString addressProblem;
    if (window.Browser) {
        const TBrowserAddress address = FAccessibility.ReadBrowserAddress(target);
        if (address.Result == TBrowserAddress::brRead) {
            window.Url = address.Url;
        } else {
            // `told` records whether this call shows the unreadable-address message, so the
            // no-record message is not shown on top of it.
            told = !FToldUnreadable;
            askedWhy = TellUnreadableAddress(target, address, addressProblem);
        }
        // The tree may have gone while the browser was asked.
        if (!Tree || Tree() != tree)
            return;
    }
    // An invalid foreground window yields no candidates and takes the no-record path.
    TNodesArrayWithIndex candidates = target.IsValid() ? FindAutoFillCandidates(*tree, window) : TNodesArrayWithIndex();

    if (candidates.empty()) {
        if (!told)
            askedWhy = QXDialogs::InformationOnTopWithButton(MainText("msgNoRecordForAutoFill"), MainText("strWhy"));
        if (askedWhy && Tree && Tree() == tree)
            ShowWhy(*tree, target, window, addressProblem);
        // Focus goes back to the target window after the message or the Why dialog.
        ActivateTarget(target.Id);
        return;
    }
    if (tree->AsksMasterPassword(ampAutoFill)) {
        // The main window comes to the front for the question; the target is activated again
        // whether or not the question was accepted.
        BringToFront(FMainWindow, FPlatform);
        const bool accepted = MasterPasswordQuestion && MasterPasswordQuestion();
        ActivateTarget(target.Id);
        if (!accepted)
            return;
        Wait(kAfterQuestionMs);
        // The account may have been locked or reloaded while the question was open.
        if (!Tree || Tree() != tree)
            return;
    }

    // A single candidate is sent directly; several candidates open a choice menu.
    TNodeWithIndex chosen = candidates.front();
    if (candidates.size() > 1) {
        QMenu menu;
        // FMenu points at the menu only while it is open and is cleared as soon as exec returns.
        FMenu = &menu;
        menu.setObjectName(QStringLiteral("pmnuAutoFillChoice"));
        QAction* title = menu.addAction(MainText("strRecordsAvailableForAutoFill"));
        title->setEnabled(false);
        menu.addSeparator();
        for (size_t i = 0; i < candidates.size(); ++i) {
            const TNodeWithIndex& candidate = candidates[i];
            QString caption = QString::fromUtf8(tree->Name(candidate.Node));
            const QByteArray script = CandidateScript(*tree, candidate);
            // The same record twice with different scripts: the script tells them apart.
            for (const TNodeWithIndex& other : candidates)
                if (other.Node == candidate.Node && !(other.Index == candidate.Index) &&
                    CandidateScript(*tree, other) != script) {
                    caption += QLatin1Char(' ') + QString::fromUtf8(script);
                    break;
                }
            // Ampersands are doubled so record names show as written instead of making shortcuts;
            // the action's data is the candidate's index.
            menu.addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")))->setData(int(i));
        }
        menu.addSeparator();
        QAction* why = menu.addAction(MainText("strWhy"));
        menu.addAction(MainText("strCancelAutoFill"));
        const QRect frame = target.Frame;
        // The menu is centred on the target, shifted 50 left and 25 up; e.g. a frame at (100,100)
        // sized 800x600 places it at (450,375).
        const QPoint place(frame.left() + int(std::lround(frame.width() / 2.0)) - 50,
                           frame.top() + int(std::lround(frame.height() / 2.0)) - 25);
        QAction* picked = menu.exec(place);
        FMenu = nullptr;
        // Why is followed only while the same tree is still open.
        if (picked == why && Tree && Tree() == tree) {
            ShowWhy(*tree, target, window, addressProblem);
            ActivateTarget(target.Id);
            return;
        }
        // Cancel, a dismissed menu or a changed tree all end here without sending, since only
        // candidate actions carry data.
        if (!picked || !picked->data().isValid() || !Tree || Tree() != tree)
            return;
        chosen = candidates[size_t(picked->data().toInt())];
        // The menu took the focus, so the target is activated again before sending.
        ActivateTarget(target.Id);
    }
    // This run is aimed at the target's window id, and a missing script produces no message.
    Report(Run(chosen.Node, chosen.Index, nullptr, FOptions.BeforeAutoFillDelay, target.Id), false);
}

} // namespace kv
