/*
 * Runs the main window of an account program: it builds the menus, the toolbar, a tree pane, a
 * field list with a comment pane, and the status bar, then wires the helper command objects to one
 * account session through callbacks. The session owns the tree and its operations. InstallTree
 * points the controller, editors, search and record actions at the session's current tree, both at
 * construction and whenever the session replaces it. Timers poll pending saves, delay sibling
 * sorts, watch for reloads and recount expired records. Locking clears every shown secret and the
 * program's clipboard copy, and unlocking refills the panes.
 */
#include "core/util/SecureMemory.h"
#include "gui/dialogs/BiometricLogon.h"
#include "gui/main/MainWindow.h"

#include "core/commands/ViewToggles.h"
#include "core/login/AutoLogon.h"
#include "core/plugins/FloatingPanelHost.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/MasterPasswordQuestion.h"
#include "core/settings/Options.h"
#include "core/settings/PositionStore.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/settings/Folders.h"
#include "core/tree/ExpandedState.h"
#include "core/tree/Payload.h"
#include "core/tree/TreeSort.h"
#include "core/util/ResourceFolder.h"
#include "gui/editors/EditorContext.h"
#include "gui/editors/Editors.h"
#include "gui/main/AboutBox.h"
#include "gui/main/AccountCommands.h"
#include "gui/main/FieldList.h"
#include "gui/main/IconBarPage.h"
#include "gui/main/MainToolbar.h"
#include "gui/main/PanelCommands.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/exchange/PassCardCommands.h"
#include "gui/search/AdvancedSearchWindow.h"
#include "gui/search/FindDialog.h"
#include "gui/search/SearchContext.h"
#include "gui/passgen/PasswordAnalyzerWindow.h"
#include "gui/main/MainActions.h"
#include "gui/autofill/AutoFillCommands.h"
#include "gui/autofill/IconBarAutoFill.h"
#include "gui/autofill/WindowCatcher.h"
#include "gui/main/QtClipboard.h"
#include "gui/main/RecordActions.h"
#include "gui/skins/SkinLoader.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeModel.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kv {

namespace {

// OnReloadTimer runs every 7 seconds and first asks the session whether a reload is needed.
constexpr int kReloadIntervalMs = 7000;
// After a reload is detected, the file is read only after this one-second wait.
constexpr int kReloadWaitMs = 1000;
// Every 600000 ms (ten minutes) the tree is repainted and the expired records are counted again.
constexpr int kExpiryIntervalMs = 600000;
// A sort request waits 120 ms. Because start() restarts a running timer, a burst of requests ends
// in one sort.
constexpr int kSortDelayMs = 120;
// The save timer polls the saver every 200 ms, and the saver decides whether a pending save is
// due.
constexpr int kSaveCheckMs = 200;
// Used as the window's object name, as the translation section read by Text, and as the key for
// stored positions.
const QString kFormName = QStringLiteral("frmMain");

// The text is HTML-escaped, so characters such as "&" or "<" in a translation show literally
// inside the anchor.
QString LinkHtml(const QString& text) {
    return QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped());
}

// Double click on the comment pane copies the comment.
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QObject* parent, std::function<void()> action) : QObject(parent), FAction(std::move(action)) {}
    // Returning true consumes the double click, so the text edit gets no default handling of it;
    // all other events go to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            FAction();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FAction;
};

} // namespace

// The clipboard port and timer are built before the body, which needs both to create FClipboard.
// The timer is parented to this window, and FNow starts as NowDayNumber.
TfrmMain::TfrmMain(const TMainContext& context, QWidget* parent)
    : QMainWindow(parent), FContext(context), FNow(NowDayNumber), FClipboardPort(std::make_unique<TQtClipboardPort>()),
      FClipboardTimer(new TQtClipboardTimer(this)) {
    setObjectName(kFormName);
    setMinimumSize(600, 400);
    // The clipboard is created here because it keeps references to the port and timer members
    // built just above.
    FClipboard = std::make_unique<TKVClipboard>(*FClipboardPort, *FClipboardTimer);
    FClipboardTimer->OnTick = [this] { FClipboard->Tick(); };

    // Actions must exist before the toolbar, which is built from them, and before BuildLayout,
    // whose icon bar page takes them.
    FActions = new TMainActions(this);
    FActions->BuildMenus(*menuBar());
    FToolbar = new TMainToolbar(*FActions, this);
    addToolBar(Qt::TopToolBarArea, FToolbar);
    FAccountCommands = new TAccountCommands(FContext, this);
    BuildLayout();
    // The controller wraps FView, so BuildLayout must already have run.
    FTreeController = new TTreeController(*FView, FContext.Options, this);
    FTreeController->MasterPasswordQuestion = [this] { return AskMasterPassword(); };
    // FPanels is checked because it is created further down this constructor, so a tree change
    // reported before then must not touch it.
    FTreeController->OnTreeChanged = [this] {
        UpdateInfo();
        UpdateStatus();
        UpdateBookmarksMenu();
        UpdateActions();
        if (FPanels)
            FPanels->Refresh();
    };
    FRecordActions = new TRecordActions(*FClipboard, FContext.Options, FContext.Platform, this);
    FRecordActions->MasterPasswordQuestion = [this] { return AskMasterPassword(); };
    FAutoFill = new TAutoFillCommands(FContext.Platform, *FClipboardPort, FContext.Options, this);
    // Autofill gets a tree only while the session exists, is unlocked and has installed
    // operations; otherwise it gets nullptr.
    FAutoFill->Tree = [this]() -> const TKVTree* {
        return FSession && !FSession->IsLocked() && FOps ? FTree : nullptr;
    };
    FAutoFill->MasterPasswordQuestion = [this] { return AskMasterPassword(); };
    FAutoFill->FocusedRecord = [this] { return FView->FocusedNode(); };
    FAutoFill->AddItem = [this](TNodeId record, const TAutoFillItem& item) { return AddAutoFillItem(record, item); };
    FRecordActions->OnAutoFill = [this](TNodeId record) { FAutoFill->RunRecord(record); };
    FIconBarAutoFill = new TIconBarAutoFill(this);

    // The session drives the tree controller it is given, and it announces each new tree through
    // OnTreeReplaced, which reruns InstallTree.
    FSession = std::make_unique<TAccountSession>(FContext.Account, FContext.Plugins, FContext.Options, FContext.Folders,
                                                 *FTreeController);
    // The free-space question's answer becomes the session's decision to retry; the message is
    // filled in with the mount point.
    FSession->AskRetryFreeSpace = [this](const QString& mountPoint) {
        return QXDialogs::Question(
            GetText(QStringLiteral("Global"), QStringLiteral("msgNotEnoughFreeSpace")).arg(mountPoint), this);
    };
    FSession->ReportBackupError = [this](const QString& text) { QXDialogs::Error(text, this); };
    FSession->ReportSaveError = [this](const QString& text) { QXDialogs::Error(text, this); };
    FSession->OnTreeReplaced = [this] { InstallTree(); };
    FAccountCommands->Session = FSession.get();
    FPassCards = new TPassCardCommands(FContext, this);
    FPassCards->Session = FSession.get();
    // The panel plugins are looked up under the plugins folder, with the subpath matched without
    // regard to case.
    FPanelHost = std::make_unique<TFloatingPanelHost>(
        FindPathNoCase(FContext.Folders.Plugins, QStringLiteral("Plugins/FloatingPanels")));
    FPanels = new TPanelCommands(*FPanelHost, FContext.Options, *FRecordActions, this);
    FPanels->Tree = [this]() -> TKVTree* { return FSession && !FSession->IsLocked() && FOps ? FTree : nullptr; };
    FPanels->Now = [this] { return FNow(); };
    FPanels->SettingsFile = [this] { return FContext.Account.SettingsFile(); };
    // The panel opens without a prompt unless the tree's flags say this toggle needs the master
    // password; only then is the password asked.
    FPanels->AskMasterPassword = [this] {
        return !ViewToggleAsksMasterPassword(FTree->AmpFlags(), mcShowFloatingPanel) || AskMasterPassword();
    };
    FPanels->ApplyViewOptions = [this] { ApplyViewOptions(); };
    FPanels->SaveOptions = [this] { SaveOptions(); };
    FPanels->SmartAutoFill = [this] { SmartAutoFill(); };
    // The request is optional; SetShowProgramRequest supplies it, and an unset one makes this a
    // no-op.
    FPanels->ShowProgram = [this] {
        if (FShowProgramRequest)
            FShowProgramRequest();
    };
    FPanels->FocusNode = [this](TNodeId node) { FView->FocusNode(node); };
    // Actions are refreshed first, so the autofill action's enabled state matches the current
    // focus before it is triggered.
    FPanels->AutoFillFocused = [this] {
        UpdateActions();
        FActions->Action(mcAutoFill)->trigger();
    };
    FAccountCommands->Panels = FPanelHost.get();
    FAccountCommands->BeforeOptionsDialog = [this] { FPanels->HideAndFree(); };

    // Each tick does nothing unless the saver has something pending.
    FSaveTimer = new QTimer(this);
    FSaveTimer->setInterval(kSaveCheckMs);
    connect(FSaveTimer, &QTimer::timeout, this, [this] {
        if (FSession->Saver().IsPending())
            FSession->Saver().RunIfDue();
    });
    FSaveTimer->start();
    FSortTimer = new QTimer(this);
    FSortTimer->setSingleShot(true);
    FSortTimer->setInterval(kSortDelayMs);
    // The sort applies only if the scheduled item is still valid and has a parent; it then sorts
    // that parent's children, so top-level items are never sorted here. The item is cleared either
    // way, so a stale id is not reused.
    connect(FSortTimer, &QTimer::timeout, this, [this] {
        if (FTree->IsValid(FSortItem) && FTree->Parent(FSortItem) != kNoNode) {
            SortChildren(*FTree, FTree->Parent(FSortItem), false);
            FTreeController->Refresh(FSortItem);
        }
        FSortItem = kNoNode;
    });
    FReloadTimer = new QTimer(this);
    FReloadTimer->setInterval(kReloadIntervalMs);
    connect(FReloadTimer, &QTimer::timeout, this, &TfrmMain::OnReloadTimer);
    FReloadTimer->start();
    FExpiryTimer = new QTimer(this);
    FExpiryTimer->setInterval(kExpiryIntervalMs);
    // Repainting the viewport redraws expiry marks that may have changed as time passed; the
    // recount then updates the status pane and may warn.
    connect(FExpiryTimer, &QTimer::timeout, this, [this] {
        FView->viewport()->update();
        OnExpiredCount(FTree->ExpiredCount(FNow()));
    });
    FExpiryTimer->start();

    ConnectCommands();
    // The filter goes on the viewport because a QPlainTextEdit's mouse events arrive at its
    // viewport, not at the widget itself.
    FComment->viewport()->installEventFilter(
        new TDoubleClickFilter(this, [this] { FRecordActions->CopyComment(FComment->toPlainText()); }));
    // InstallTree must come before ClearControls, which reads FTree and FView.
    InstallTree();
    ClearControls();
}

// Callbacks into this window are detached before its members are destroyed, so the host, session,
// controller and record actions cannot reach a half-destroyed window.
TfrmMain::~TfrmMain() {
    // The panel's code must not outlive the window it sends its commands to.
    FPanels->HideAndFree();
    // The host could otherwise still deliver requests to panel commands that are being destroyed.
    FPanelHost->OnRequest = nullptr;
    // The skin source refers to this window's options.
    ClearSkinSource(this);
    // From here on, a tree replacement must not rerun InstallTree, and the controller and record
    // actions drop their references to the session's tree.
    FSession->OnTreeReplaced = nullptr;
    FTreeController->SetOperations(nullptr);
    FRecordActions->SetTree(nullptr, nullptr);
}

// Looks the key up in this form's translation section.
QString TfrmMain::Text(const char* key) const {
    return GetText(kFormName, QLatin1String(key));
}

// The clock is pushed into the model and the current operations. The panel's Now lambda calls FNow
// itself, so it sees the new clock without being reset.
void TfrmMain::SetNow(std::function<double()> now) {
    FNow = std::move(now);
    FTreeController->Model().SetNow(FNow);
    if (FOps)
        FOps->SetNow(FNow);
}

// ---- layout -------------------------------------------------------------------------------

void TfrmMain::BuildLayout() {
    // This splitter puts the tree on the left and the info pane on the right; the names are kept
    // as they stand.
    FVerticalSplitter = new QSplitter(Qt::Horizontal, this);
    FVerticalSplitter->setObjectName(QStringLiteral("splVertical"));
    FVerticalSplitter->setChildrenCollapsible(false);

    auto* left = new QWidget(FVerticalSplitter);
    left->setObjectName(QStringLiteral("pnlTree"));
    left->setMinimumWidth(150);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    FView = new TKVTreeView(left);
    // With a custom policy the view emits customContextMenuRequested rather than showing a default
    // menu.
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    FTreeLink = new QLabel(left);
    FTreeLink->setObjectName(QStringLiteral("lblTreeTaskLink"));
    leftLayout->addWidget(FView);
    leftLayout->addWidget(FTreeLink);

    auto* right = new QWidget(FVerticalSplitter);
    right->setObjectName(QStringLiteral("pnlInfo"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    FRightSplitter = new QSplitter(Qt::Vertical, right);
    FRightSplitter->setObjectName(QStringLiteral("splHorizontal"));
    FRightSplitter->setChildrenCollapsible(false);
    // The right splitter stacks the field list above the comment pane.
    FFields = new TFieldList(FRightSplitter);
    FComment = new QPlainTextEdit(FRightSplitter);
    FComment->setObjectName(QStringLiteral("memComment"));
    FComment->setReadOnly(true);
    // Selectable by mouse only: the pane never shows a caret.
    FComment->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FComment->setMinimumHeight(50);
    // Extra height is shared 3:1 between the field list and the comment.
    FRightSplitter->setStretchFactor(0, 3);
    FRightSplitter->setStretchFactor(1, 1);
    auto* links = new QWidget(right);
    auto* linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(4, 2, 4, 2);
    FLink1 = new QLabel(links);
    FLink1->setObjectName(QStringLiteral("lblTaskLink1"));
    FLink2 = new QLabel(links);
    FLink2->setObjectName(QStringLiteral("lblTaskLink2"));
    linksLayout->addWidget(FLink1);
    linksLayout->addSpacing(16);
    linksLayout->addWidget(FLink2);
    linksLayout->addStretch();
    rightLayout->addWidget(FRightSplitter);
    rightLayout->addWidget(links);
    // Extra width is shared 2:3 between the tree panel and the info panel.
    FVerticalSplitter->setStretchFactor(0, 2);
    FVerticalSplitter->setStretchFactor(1, 3);
    // Page 0 is the usual mode, page 1 the icon bar.
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("pgcMain"));
    FPages->addWidget(FVerticalSplitter);
    FIconBar = new TIconBarPage(*FActions, FPages);
    FPages->addWidget(FIconBar);
    setCentralWidget(FPages);

    // The three panes show item, bookmark and expired counts, in that order. Only the third gets
    // stretch 1, so it takes the leftover width.
    const int widths[3] = {165, 180, 100};
    for (int i = 0; i < 3; ++i) {
        FStatus[i] = new QLabel(this);
        FStatus[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i));
        FStatus[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(FStatus[i], i == 2 ? 1 : 0);
    }
    // A read-only session says so for as long as it lasts.
    FReadOnlyStatus = new QLabel(this);
    FReadOnlyStatus->setObjectName(QStringLiteral("pnlReadOnly"));
    FReadOnlyStatus->hide();
    statusBar()->addPermanentWidget(FReadOnlyStatus);
    // Rich text lets the anchors from LinkHtml render as links, and the flags make them usable by
    // mouse and by keyboard.
    for (QLabel* link : {FTreeLink, FLink1, FLink2}) {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    }
}

// ---- tree ---------------------------------------------------------------------------------

void TfrmMain::InstallTree() {
    // Any pending sort is dropped because its item id belongs to the tree being replaced.
    FTree = &FSession->Tree();
    FOps = &FSession->Ops();
    FSortTimer->stop();
    FSortItem = kNoNode;
    FOps->SetNow(FNow);
    // The operations report the item to sort; only the last item reported before the timer fires
    // gets sorted.
    FOps->SetScheduleSort([this](TNodeId item) {
        FSortItem = item;
        FSortTimer->start();
    });
    TPassGenContext passGen{FContext.Account.SettingsFile(), FContext.Options.ReadOnly,
                            FContext.Platform.PrivateFolder()};
    // The editor context is rebuilt for each tree because it holds a reference to the current
    // operations. The empty braces leave members at their defaults, and some of them are filled in
    // just below.
    FEditors.reset(new TEditorContext{*FOps,
                                      FContext.Options,
                                      FContext.Folders,
                                      [this] { return FSession->StoreKey(); },
                                      passGen,
                                      {},
                                      {},
                                      {},
                                      {},
                                      [this] { return FRecordActions->AskToCopy(); }});
    // The item dialog's "Choose..." catches another window's caption; the item dialog, the record
    // editor and this window step aside meanwhile.
    if (TWindowPort* windows = FContext.Platform.Windows())
        FEditors->CatchWindow = [this, windows](QWidget* parent, QString& caption) {
            // This window is always stepped aside. The loop walks the parent chain from the dialog
            // and adds each distinct top-level window it meets.
            QList<QWidget*> aside = {this};
            for (QWidget* window = parent; window; window = window->parentWidget())
                if (!aside.contains(window->window()))
                    aside.append(window->window());
            return TfrmActiveWindowCatcher::Catch(windows, aside, nullptr, caption);
        };
    // A shown password copied in the record editor goes through the guard, as the generator's copies.
    FEditors->CopySecret = [this](const QString& secret) { FRecordActions->PutOnClipboard(secret); };
    // The password generator's copy callback is set to the same routine, so both copy through the
    // record actions.
    FEditors->PassGen.CopySecret = FEditors->CopySecret;
    // "Add URL..." and the record editor's address button read the browser used last.
    FEditors->BrowserUrl = [this] { return FAutoFill->LastBrowserUrl(); };
    // Moves between groups ask through the links dialog; group edits carry their change log over.
    InstallEditorHooks(*FEditors, this);
    // The search windows work on this tree: an open advanced window belongs to the old one.
    if (FAdvancedSearch)
        FAdvancedSearch->close();
    // The search and its context are rebuilt against the new tree. The context saves options only
    // when the session is not read-only.
    FSearch = std::make_unique<TTreeSearch>(*FTree);
    FSearchContext.reset(new TSearchContext{*FTree,
                                            *FSearch,
                                            FContext.Options.Ini(),
                                            [this] {
                                                if (!FContext.Options.ReadOnly)
                                                    FContext.Options.Save(FContext.Account.SettingsFile());
                                            },
                                            FContext.Options.ReadOnly,
                                            [this] { return FView->FocusedNode(); },
                                            FNow,
                                            {},
                                            {}});
    // These notifications are set on each new tree object, so they must be attached again on every
    // install.
    FTree->OnUpdateBookmarksInMenuRequest = [this] {
        UpdateStatus();
        UpdateBookmarksMenu();
        if (FPanels)
            FPanels->Refresh();
    };
    FTree->OnUpdateExpiredRecordCount = [this](int count) { OnExpiredCount(count); };
    FTree->OnKeyDerivationRaised = [this] { statusBar()->showMessage(Text("msgKeyDerivationRaised"), 15000); };
    // The controller and record actions are switched to the new operations and tree last, after
    // the editors and search exist.
    FTreeController->SetOperations(FOps);
    FTreeController->Model().SetNow(FNow);
    FRecordActions->SetTree(FTree, &FSession->StoreKey());
    UpdateStatus();
    UpdateBookmarksMenu();
}

// Before a tree is installed there are no editors, so nothing happens.
void TfrmMain::AddGroup() {
    if (FEditors)
        FinishEditor(RunAddGroup(*FEditors, this));
}

void TfrmMain::AddRecord() {
    if (FEditors)
        FinishEditor(RunAddRecord(*FEditors, this, FView->FocusedNode()));
}

// An invalid focus or a missing editor context does nothing. Groups and records open their
// editors, folders are renamed through the controller, and any other kind is ignored.
void TfrmMain::EditItem() {
    const TNodeId node = FView->FocusedNode();
    if (!FEditors || !FTree->IsValid(node))
        return;
    switch (FTree->Kind(node)) {
    case nkGroup:
        FinishEditor(RunEditGroup(*FEditors, this, node));
        break;
    case nkRecord:
        FinishEditor(RunEditRecord(*FEditors, this, node));
        break;
    case nkFolder:
        FTreeController->RenameFolder();
        break;
    default:
        break;
    }
}

// A refusal is shown and returns without updating the panes. An abandoned edit skips the refresh
// but still updates the panes.
void TfrmMain::FinishEditor(const TTreeResult& result) {
    if (!result.Refusal.isEmpty()) {
        FTreeController->ShowRefusal(result);
        return;
    }
    // The refresh puts the focus on the node the editor reports.
    if (!result.Abandoned)
        FTreeController->Refresh(result.Focus);
    UpdateInfo();
}

// The title and skin are set before loading. The controls are cleared whether or not loading
// succeeded, and the session fills the error text on failure.
bool TfrmMain::LoadTree(QString* error) {
    setWindowTitle(QXDialogs::ApplicationTitle() + QStringLiteral(" - ") + FContext.Account.Name());
    UseAccountSkin();
    const bool loaded = FSession->Load(error);
    // On success the expired count may raise a warning, and autofill is told the new tree.
    ClearControls();
    if (loaded) {
        OnExpiredCount(FTree->ExpiredCount(FNow()));
        FAutoFill->SessionOpened(*FTree);
    }
    return loaded;
}

// The panel is freed before the session closes, so it does not keep using the closing session's
// tree.
void TfrmMain::UnloadTree() {
    FPanels->HideAndFree();
    // A password this program copied does not outlive the account's session.
    FClipboard->ClearIfOwn();
    FSession->Close();
    ClearControls();
}

bool TfrmMain::SavePendingTree() {
    return FSession->FlushPending();
}

// While locked, the session's state stays in place and only what is on screen and on the clipboard
// is cleared. Unlocking refills the panes from the unchanged focus.
void TfrmMain::SetSessionLocked(bool locked) {
    if (locked) {
        // Nothing that shows a secret stays filled behind the lock; the focus stays, so the
        // unlocked window shows the same item again. The panel waits hidden.
        FPanels->Hide();
        CloseSessionDialogs();
        FFields->Clear();
        FComment->clear();
        FClipboard->ClearIfOwn();
        FSession->Lock();
        return;
    }
    // Errors the session held back while locked are shown now, one dialog each.
    FSession->Unlock();
    UpdateInfo();
    for (const QString& text : FSession->TakeDeferredErrors())
        QXDialogs::Error(text, this);
    FPanels->ShowWhenWanted();
}

// FReloadWaiting keeps timer ticks from stacking a second wait on top of one already running.
void TfrmMain::OnReloadTimer() {
    if (FReloadWaiting || !FSession->ShouldReload())
        return;
    // The other program may still be writing: wait a second before reading.
    FReloadWaiting = true;
    // The need is checked again after the wait, because the change may already have been dealt
    // with.
    QTimer::singleShot(kReloadWaitMs, this, [this] {
        FReloadWaiting = false;
        if (!FSession->ShouldReload())
            return;
        TNodeId focus = kNoNode;
        QString error;
        // The session receives the current focus and returns the focus to restore. Only when the
        // tree was swapped is it refreshed, while an error is reported either way.
        const bool swapped = FSession->Reload(FView->FocusedNode(), focus, error);
        if (!error.isEmpty())
            QXDialogs::Error(error, this);
        if (swapped)
            FTreeController->Refresh(focus);
    });
}

// The warning is shown on every call with a positive count while the option is on, and that
// includes each ten-minute expiry tick. For example, a count of 3 puts 3 in the third pane and,
// with the option set, shows the warning.
void TfrmMain::OnExpiredCount(int count) {
    FStatus[2]->setText(Text("strExpiredRecordCount").arg(count));
    if (count > 0 && FContext.Options.ShowExpireRecordsWarning)
        QXDialogs::Warning(Text("msgExpiredRecordsFound"), this);
}

// All three counts come from one pass over the tree at the current time. The read-only pane stays
// hidden unless the session is read-only.
void TfrmMain::UpdateStatus() {
    const TTreeCounts counts = CountTree(*FTree, FNow());
    FStatus[0]->setText(Text("strItemsInTreeCount").arg(counts.Items));
    FStatus[1]->setText(Text("strBookMarkedRecordsCount").arg(counts.Bookmarked));
    FStatus[2]->setText(Text("strExpiredRecordCount").arg(counts.Expired));
    FReadOnlyStatus->setText(Text("strReadOnlyStatus"));
    FReadOnlyStatus->setVisible(FContext.Options.ReadOnly);
}

// The first matching case wins, so later settings are ignored.
void TfrmMain::OnTreeDoubleClicked(TNodeId id) {
    if (!FTree->IsValid(id))
        return;
    // With action 1 the edit command runs, and only if it is enabled for the current focus.
    if (FContext.Options.DoubleClickTreeAction == 1) {
        UpdateActions();
        if (FActions->actEdit->isEnabled())
            FActions->actEdit->trigger();
        return;
    }
    // For a record, a nonzero add action is passed to the record actions.
    if (FTree->Kind(id) == nkRecord && FContext.Options.DoubleClickTreeAddAction != 0) {
        FRecordActions->PerformRecordAction(id, FContext.Options.DoubleClickTreeAddAction);
        return;
    }
    // Otherwise the node's expansion is toggled, unless AutoExpandTreeView is set. For example,
    // with both actions 0 and AutoExpandTreeView off, double-clicking a group flips its expanded
    // state.
    if (!FContext.Options.AutoExpandTreeView) {
        const QModelIndex index = FTreeController->Model().IndexOf(id);
        FView->setExpanded(index, !FView->isExpanded(index));
    }
}

// Returns true only when the answer proves the master password. A cancelled prompt returns false
// and shows no error.
bool TfrmMain::AskMasterPassword() {
    const bool biometric = FContext.Account.Type() == atBiometric;
    // A fingerprint that gives the master password answers at once; any other outcome leaves
    // the question to the prompt.
    if (biometric && BiometricManagerInstalled(FContext.Global)) {
        // The identified bytes are held in a TWipeOnExit for the rest of this block, and only an
        // exact match with the account password answers at once.
        QByteArray identified = IdentifyBiometricPassword(FContext.Global, this);
        TWipeOnExit wipe(identified);
        if (!identified.isEmpty() && identified == FContext.Account.Password())
            return true;
    }
    const QXDialogs::TDialogAnswer answer =
        QXDialogs::PasswordPrompt(Text("strMasterPassword"), Text("strPasswordRequired"), this, biometric);
    if (!answer.Accepted && !answer.Biometric)
        return false;
    // The prompt's biometric flag lets it offer a fingerprint. An answer that is neither accepted
    // nor biometric ends here.
    QByteArray given = PromptedPassword(answer.Biometric, answer.Text, FContext.Global, this);
    TWipeOnExit wipeGiven(given);
    const bool proved =
        AnswerProvesMasterPassword(FContext.Account.Type(), given, FContext.Account.Password(),
                                   FContext.Global.AutoLogonShortcutPassword, [this]() -> std::optional<QByteArray> {
                                       const std::optional<QByteArray> identity = FContext.Platform.UserIdentity();
                                       return identity ? DeriveAutoLogonPassword(*identity) : std::nullopt;
                                   });
    // A biometric answer that produced no password fails without an error message; any other
    // failure reports an invalid password.
    if (!proved && !(answer.Biometric && given.isEmpty()))
        QXDialogs::Error(GetText(QStringLiteral("Global"), QStringLiteral("msgInvalidPassword")), this);
    return proved;
}

// ---- panes --------------------------------------------------------------------------------

void TfrmMain::UpdateInfo() {
    // Rows are built for the focused node with the window's masking options. The comment is stored
    // as UTF-8, and an invalid node gives an empty comment.
    const TNodeId node = FView->FocusedNode();
    TMaskingOptions masking;
    masking.HidePasswords = FContext.Options.HidePasswordsInMainWindow;
    masking.RandomAsterisksCount = FContext.Options.RandomAsterisksCount;
    FFields->Fill(FieldRowsOf(*FTree, node, masking, FNow()));
    // An empty comment hides the comment pane entirely.
    const QString comment = FTree->IsValid(node) ? QString::fromUtf8(FTree->Comment(node)) : QString();
    FComment->setPlainText(comment);
    FComment->setVisible(!comment.isEmpty());
    UpdateTaskLinks();
}

void TfrmMain::UpdateTaskLinks() {
    // The tree link offers adding a record when a node is focused and adding a group otherwise,
    // and it follows that action's enabled state.
    FTreeLink->setText(LinkHtml(Text(FView->FocusedNode() != kNoNode ? "strAddRecord" : "strAddGroup")));
    FTreeLink->setEnabled(FView->FocusedNode() != kNoNode ? FActions->actAddRecord->isEnabled()
                                                          : FActions->actAddGroup->isEnabled());
    const TFieldRow* row = FFields->SelectedRow();
    if (!row) {
        FLink1->setText(QString());
        FLink2->setText(QString());
        FLink1->setEnabled(false);
        FLink2->setEnabled(false);
        return;
    }
    const char* first = "strCopyToClipboard";
    // A row with a negative Field is treated as text. For example, a URL field gets "go to URL"
    // plus a second copy link, while a text field gets only the copy link, with the second link
    // empty and disabled.
    switch (row->Field < 0 ? std::uint8_t(ftText) : row->Type) {
    case ftFile:
        first = "strSaveFile";
        break;
    case ftURL:
        first = "strGoToURL";
        break;
    case ftEmail:
        first = "strWriteEmail";
        break;
    case ftCommandLine:
        first = "strExecute";
        break;
    default:
        break;
    }
    // The second copy link appears only for real fields whose type has a special first action, or
    // whose type is ftIPAddress or later in the enum.
    const bool second = row->Field >= 0 && (row->Type == ftFile || row->Type == ftURL || row->Type == ftEmail ||
                                            row->Type == ftCommandLine || row->Type >= ftIPAddress);
    FLink1->setText(LinkHtml(Text(first)));
    FLink1->setEnabled(true);
    FLink2->setText(second ? LinkHtml(Text("strCopyToClipboard")) : QString());
    FLink2->setEnabled(second);
}

// Link 0 is the tree link and link 1 the first field link; any other value acts as the second,
// copy link.
void TfrmMain::ActivateLink(int link) {
    if (link == 0) {
        if (FView->FocusedNode() != kNoNode)
            FActions->actAddRecord->trigger();
        else
            FActions->actAddGroup->trigger();
        return;
    }
    const TFieldRow* row = FFields->SelectedRow();
    if (!row)
        return;
    // The selected row is copied, so the action works on its own value rather than on the list's
    // entry.
    const TFieldRow copy = *row;
    if (link == 1)
        FRecordActions->ActivateRow(FView->FocusedNode(), copy);
    else
        FRecordActions->CopyRow(FView->FocusedNode(), copy);
}

// When the tree is not empty, focus moves to its first top-level item, and the panes and actions
// are rebuilt for that focus.
void TfrmMain::ClearControls() {
    FFields->Clear();
    FComment->clear();
    FComment->hide();
    FLink1->setEnabled(false);
    FLink2->setEnabled(false);
    if (!FTree->IsEmpty())
        FView->FocusNode(FTree->Child(kNoNode, 0));
    UpdateInfo();
    UpdateActions();
}

// ---- bookmarks ----------------------------------------------------------------------------

void TfrmMain::AddBookmarkItems(QMenu& menu, int clickAction) {
    if (!FOps)
        return;
    // The items appear in the order the operations return them.
    for (const TNodeId record : FOps->BookmarkMenu()) {
        // Each ampersand in a name is doubled, so it shows as a literal "&" and not as a menu
        // mnemonic.
        QAction* item =
            menu.addAction(TKVTreeModel::Icon(TKVTreeModel::ikBookmarked),
                           QString::fromUtf8(FTree->Name(record)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(item, &QAction::triggered, this, [this, record, clickAction] {
            // The record is checked again when the item is clicked, because the tree may have
            // changed since the menu was built. Click action 0 focuses the record; any other value
            // is passed to the record actions.
            if (!FTree->IsValid(record) || FTree->Kind(record) != nkRecord)
                return;
            if (clickAction == 0)
                FView->FocusNode(record);
            else
                FRecordActions->PerformRecordAction(record, clickAction);
        });
    }
}

void TfrmMain::UpdateBookmarksMenu() {
    QMenu* menu = FActions->BookmarksMenu();
    // The menu is rebuilt from scratch. Both bookmark commands always stay, and the record list
    // follows only when the option is on.
    menu->clear();
    menu->addActions({FActions->actAddToBookmarks, FActions->actRemoveFromBookmarks});
    if (!FContext.Options.ShowBookmarksMenu)
        return;
    menu->addSeparator();
    AddBookmarkItems(*menu, FContext.Options.DefaultMainMenuClickAction);
}

void TfrmMain::FillTrayMenu(QMenu& menu) {
    // Opening the tray menu closes the about box.
    CloseAboutBox();
    if (FContext.Options.ShowBookmarksMenu)
        AddBookmarkItems(menu, FContext.Options.DefaultTrayClickAction);
}

void TfrmMain::FillTrayCommands(QMenu& menu) {
    // The tray's own items: usable only while the main window is enabled, except help.
    UpdateActions();
    const bool enabled = isEnabled();
    const auto add = [this, &menu, enabled](TMainCommand command, bool always) {
        QAction* source = FActions->Action(command);
        QAction* item = menu.addAction(source->icon(), source->text());
        // The object name takes the command's Name without its first three characters.
        item->setObjectName(QStringLiteral("itmTray") + QLatin1String(CommandInfo(command).Name + 3));
        item->setCheckable(source->isCheckable());
        item->setChecked(source->isChecked());
        // Each item copies its source action's state at build time. Help is usable even while the
        // window is disabled, and every other item needs the window enabled.
        item->setEnabled(source->isEnabled() && (always || enabled));
        item->setVisible(source->isVisible());
        connect(item, &QAction::triggered, source, &QAction::trigger);
    };
    add(mcShowFloatingPanel, false);
    add(mcShowHelp, true);
    add(mcCheckUpdates, false);
    add(mcShowAboutBox, false);
}

// ---- view options, state, positions ---------------------------------------------------------

void TfrmMain::ApplyViewOptions() {
    // Retranslates the form, the menus, the toolbar and the icon bar, then reapplies hotkeys and
    // the look.
    const TOptions& options = FContext.Options;
    TranslateForm(this);
    setWindowTitle(QXDialogs::ApplicationTitle() + QStringLiteral(" - ") + FContext.Account.Name());
    FFields->setHeaderLabels({Text("strParam"), Text("strValue")});
    const QPair<QMenu*, const char*> titles[] = {
        {FActions->FileMenu(), "strFile"},      {FActions->EditMenu(), "strEdit"},
        {FActions->ViewMenu(), "strView"},      {FActions->BookmarksMenu(), "strBookMarks"},
        {FActions->ToolsMenu(), "strTools"},    {FActions->OptionsMenu(), "strOptions"},
        {FActions->HelpMenu(), "strHelp"},      {FActions->SearchMenu(), "strSearch"},
        {FActions->ToolbarMenu(), "actToolbar"}};
    for (const auto& [menu, key] : titles)
        menu->setTitle(Text(key));
    FToolbar->Translate();
    FIconBar->Translate();
    FActions->ApplyHotKeys(options);
    ApplyLook();
    FView->AutoExpandGroup = options.AutoExpandGroup;
    // Every trash shows the language's name.
    const QByteArray trash = TrashCaption();
    for (TNodeId group : FTree->Children(kNoNode))
        if (const TNodeId bin = FTree->TrashOf(group); bin != kNoNode)
            FTree->SetName(bin, trash);
    // A model reset loses the view's focus, so it is captured first and restored afterwards.
    const TNodeId focused = FView->FocusedNode();
    FTreeController->Model().Reset();
    FView->RestoreAfterReset(focused);
    UpdateBookmarksMenu();
    ApplyWorkingMode();
    UpdateInfo();
    UpdateActions();
    UpdateStatus();
    FPanels->ShowWhenWanted();
}

void TfrmMain::SetShowProgramRequest(std::function<void()> request) {
    FShowProgramRequest = std::move(request);
}

void TfrmMain::ApplyLook() {
    const TOptions& options = FContext.Options;
    // The common font (or the system's) for the window; the menu bar and the status bar take
    // the common font only when their options ask for it.
    QFont common = QApplication::font();
    // A custom font is used only when the system font is not chosen and a name is set, and its
    // size is applied only when positive.
    if (!options.UseSystemCommonFont && !options.Font.Name.isEmpty()) {
        common.setFamily(options.Font.Name);
        if (options.Font.Size > 0)
            common.setPointSize(options.Font.Size);
    }
    setFont(common);
    // A font type of 1 gives the menu bar and the status bar the common font; any other value
    // keeps the application font.
    menuBar()->setFont(options.ToolbarFontType == 1 ? common : QApplication::font());
    statusBar()->setFont(options.StatusBarFontType == 1 ? common : QApplication::font());
    FToolbar->ApplyStyle(options);
    FFields->setToolTip(options.ShowHintsToRecFields ? Text("strlvwMainHint") : QString());
    FComment->setToolTip(options.ShowHintsToRecFields ? Text("strMemoHint") : QString());
    statusBar()->setVisible(options.ShowStatusBar);
    // Changing a window flag on a shown Qt widget hides it, so the window is shown again when it
    // was visible.
    const bool onTop = (windowFlags() & Qt::WindowStaysOnTopHint) != 0;
    if (onTop != options.StayOnTop) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, options.StayOnTop);
        if (shown)
            show();
    }
    // Web style: the row under the mouse is highlighted in the tree and the field list.
    FView->setMouseTracking(options.WebStyle);
    // Hover attributes let the tree paint the row under the mouse.
    FView->setAttribute(Qt::WA_Hover, options.WebStyle);
    FFields->setMouseTracking(options.WebStyle);
    // With web style the icon bar's icons show the hand cursor, as links do.
    FIconBar->lvwDummy->viewport()->setCursor(options.WebStyle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FView->viewport()->update();
}

// Does nothing unless the option is on and the tree has items. The saved nodes are expanded, then
// focus goes to the saved node if it is still valid, or else to the first top-level item.
void TfrmMain::RestoreTreeState() {
    if (!FContext.Options.RememberTreeViewState || FTree->IsEmpty())
        return;
    const TExpandedState state = RestoreExpandedState(*FTree, FContext.Options.Ini());
    for (const TNodeId id : state.Expanded)
        FView->ExpandNode(id);
    FView->FocusNode(FTree->IsValid(state.Focused) ? state.Focused : FTree->Child(kNoNode, 0));
}

void TfrmMain::SaveTreeState() {
    // Nothing is written for a read-only session or an empty tree.
    if (!FContext.Options.RememberTreeViewState || FContext.Options.ReadOnly || FTree->IsEmpty())
        return;
    SaveExpandedState(
        *FTree, [this](TNodeId id) { return FView->IsNodeExpanded(id); }, FView->FocusedNode(), FContext.Options.Ini());
    FContext.Options.Save(FContext.Account.SettingsFile());
}

void TfrmMain::SavePositions(int topLimit) {
    TOptions& options = FContext.Options;
    // A window whose top edge is at or below topLimit is not saved.
    if (!options.SaveFormPosition || options.ReadOnly || geometry().top() >= topLimit)
        return;
    // Without a screen, a 1024x768 size is recorded.
    const QSize screen = this->screen() ? this->screen()->size() : QSize(1024, 768);
    const QRect bounds = geometry();
    const QList<int> tree = FVerticalSplitter->sizes();
    const QList<int> right = FRightSplitter->sizes();
    // The parts store the tree panel's width and the comment pane's height.
    const QList<TPartBounds> parts = {
        {QStringLiteral("pnlTree"), {0, 0, tree.value(0), 0}},
        {QStringLiteral("memComment"), {0, 0, 0, right.value(1)}},
    };
    // The values store the first column width, the field list height and the info panel width, in
    // that order, which RestorePositions reads back by index.
    const QList<int> values = {FFields->columnWidth(0), right.value(0), tree.value(1)};
    kv::SavePositions(options.Ini(), options.ReadOnly, kFormName, screen.width(), screen.height(),
                      {bounds.left(), bounds.top(), bounds.width(), bounds.height()}, parts, values);
    options.Save(FContext.Account.SettingsFile());
}

void TfrmMain::RestorePositions() {
    const TOptions& options = FContext.Options;
    // The current sizes are passed as the values to use when nothing is stored.
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize screenSize = screen() ? screen()->size() : QSize(1024, 768);
    // Stored bounds are applied only when saving is enabled, the form entry is complete and the
    // mode is not the icon bar's.
    const QList<int> current = {FFields->columnWidth(0), FRightSplitter->sizes().value(0),
                                FVerticalSplitter->sizes().value(1)};
    const TRestoredPositions stored =
        kv::RestorePositions(options.Ini(), kFormName, screenSize.width(), screenSize.height(),
                             {QStringLiteral("pnlTree"), QStringLiteral("memComment")}, current);
    // The icon bar keeps the window where it is.
    if (options.SaveFormPosition && stored.FormComplete && options.DummyMode != 1) {
        setGeometry(stored.Form.Left, stored.Form.Top, std::max(stored.Form.Width, minimumWidth()),
                    std::max(stored.Form.Height, minimumHeight()));
        const int treeWidth = stored.Parts.value(0).Bounds.Width;
        const int commentHeight = stored.Parts.value(1).Bounds.Height;
        // A splitter is resized only when both of its stored sizes are positive. The first column
        // is kept at least 150 wide.
        if (treeWidth > 0 && stored.Values.value(2) > 0)
            FVerticalSplitter->setSizes({treeWidth, stored.Values.value(2)});
        if (commentHeight > 0 && stored.Values.value(1) > 0)
            FRightSplitter->setSizes({stored.Values.value(1), commentHeight});
        // For example, a stored width of 120 is raised to 150.
        if (stored.Values.value(0) > 0)
            FFields->setColumnWidth(0, std::max(150, stored.Values.value(0)));
        return;
    }
    // Fallback: the minimum size plus 100 each way is 700x500, centered on the available area. On
    // a 1920x1040 area at the origin, the center is (959,519), so the top-left is (609,269).
    const QSize size = minimumSize() + QSize(100, 100);
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TfrmMain::CloseSessionDialogs() {
    // The advanced search window lists items of this session's tree.
    if (FAdvancedSearch)
        FAdvancedSearch->close();
}

} // namespace kv
