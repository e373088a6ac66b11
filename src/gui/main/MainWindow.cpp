#include "gui/main/MainWindow.h"

#include "core/login/AutoLogon.h"
#include "core/settings/Language.h"
#include "core/settings/MasterPasswordQuestion.h"
#include "core/settings/Options.h"
#include "core/settings/PositionStore.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/tree/ExpandedState.h"
#include "core/tree/GroupLinking.h"
#include "core/tree/Payload.h"
#include "core/tree/TreeSort.h"
#include "gui/editors/EditorContext.h"
#include "gui/editors/Editors.h"
#include "gui/main/FieldList.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/search/AdvancedSearchWindow.h"
#include "gui/search/FindDialog.h"
#include "gui/search/SearchContext.h"
#include "gui/passgen/PasswordAnalyzerWindow.h"
#include "gui/main/MainActions.h"
#include "gui/main/QtClipboard.h"
#include "gui/main/RecordActions.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeModel.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kv {

namespace {

constexpr int kReloadIntervalMs = 7000;
constexpr int kReloadWaitMs = 1000;
constexpr int kExpiryIntervalMs = 600000;
constexpr int kSortDelayMs = 120;
constexpr int kSaveCheckMs = 200;
const QString kFormName = QStringLiteral("frmMain");

QString LinkHtml(const QString& text) {
    return QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped());
}

// Double click on the comment pane copies the comment.
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QObject* parent, std::function<void()> action) : QObject(parent), FAction(std::move(action)) {}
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

TfrmMain::TfrmMain(const TMainContext& context, QWidget* parent)
    : QMainWindow(parent), FContext(context), FTree(std::make_unique<TKVTree>()), FNow(NowDayNumber),
      FClipboardPort(std::make_unique<TQtClipboardPort>()), FClipboardTimer(new TQtClipboardTimer(this)) {
    setObjectName(kFormName);
    setMinimumSize(600, 400);
    FClipboard = std::make_unique<TKVClipboard>(*FClipboardPort, *FClipboardTimer);
    FClipboardTimer->OnTick = [this] { FClipboard->Tick(); };
    FSaver = std::make_unique<TSaveScheduler>([this](bool makeBackup) { Save(makeBackup); });

    FActions = new TMainActions(this);
    FActions->BuildMenus(*menuBar());
    BuildLayout();
    FTreeController = new TTreeController(*FView, FContext.Options, this);
    FTreeController->MasterPasswordQuestion = [this] { return AskMasterPassword(); };
    FTreeController->OnTreeChanged = [this] {
        UpdateInfo();
        UpdateStatus();
        UpdateBookmarksMenu();
        UpdateActions();
    };
    FRecordActions = new TRecordActions(*FClipboard, FContext.Options, FContext.Platform, this);
    FRecordActions->MasterPasswordQuestion = [this] { return AskMasterPassword(); };

    FSaveTimer = new QTimer(this);
    FSaveTimer->setInterval(kSaveCheckMs);
    connect(FSaveTimer, &QTimer::timeout, this, [this] {
        if (FSaver->IsPending())
            FSaver->RunIfDue();
    });
    FSaveTimer->start();
    FSortTimer = new QTimer(this);
    FSortTimer->setSingleShot(true);
    FSortTimer->setInterval(kSortDelayMs);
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
    connect(FExpiryTimer, &QTimer::timeout, this, [this] {
        FView->viewport()->update();
        OnExpiredCount(FTree->ExpiredCount(FNow()));
    });
    FExpiryTimer->start();

    ConnectCommands();
    InstallTree();
    ClearControls();
}

TfrmMain::~TfrmMain() {
    FTreeController->SetOperations(nullptr);
    FRecordActions->SetTree(nullptr, nullptr);
}

QString TfrmMain::Text(const char* key) const {
    return GetText(kFormName, QLatin1String(key));
}

void TfrmMain::SetNow(std::function<double()> now) {
    FNow = std::move(now);
    FTreeController->Model().SetNow(FNow);
    if (FOps)
        FOps->SetNow(FNow);
}

// ---- layout -------------------------------------------------------------------------------

void TfrmMain::BuildLayout() {
    FVerticalSplitter = new QSplitter(Qt::Horizontal, this);
    FVerticalSplitter->setObjectName(QStringLiteral("splVertical"));
    FVerticalSplitter->setChildrenCollapsible(false);

    auto* left = new QWidget(FVerticalSplitter);
    left->setObjectName(QStringLiteral("pnlTree"));
    left->setMinimumWidth(150);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    FView = new TKVTreeView(left);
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
    FFields = new TFieldList(FRightSplitter);
    FComment = new QPlainTextEdit(FRightSplitter);
    FComment->setObjectName(QStringLiteral("memComment"));
    FComment->setReadOnly(true);
    // Selectable by mouse only: the pane never shows a caret.
    FComment->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FComment->setMinimumHeight(50);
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
    FVerticalSplitter->setStretchFactor(0, 2);
    FVerticalSplitter->setStretchFactor(1, 3);
    setCentralWidget(FVerticalSplitter);

    const int widths[3] = {165, 180, 100};
    for (int i = 0; i < 3; ++i) {
        FStatus[i] = new QLabel(this);
        FStatus[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i));
        FStatus[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(FStatus[i], i == 2 ? 1 : 0);
    }
    for (QLabel* link : {FTreeLink, FLink1, FLink2}) {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    }
}

void TfrmMain::ConnectCommands() {
    InstallTools();
    InstallSearch();
    TMainActions& a = *FActions;
    TTreeController* tree = FTreeController;
    connect(a.actAddFolder, &QAction::triggered, tree, [tree] { tree->AddFolder(false); });
    connect(a.actAddSubFolder, &QAction::triggered, tree, [tree] { tree->AddFolder(true); });
    connect(a.actAddGroup, &QAction::triggered, this, &TfrmMain::AddGroup);
    connect(a.actAddRecord, &QAction::triggered, this, &TfrmMain::AddRecord);
    connect(a.actEdit, &QAction::triggered, this, &TfrmMain::EditItem);
    connect(a.actEditRecord, &QAction::triggered, this, &TfrmMain::EditItem);
    connect(a.actDelete, &QAction::triggered, tree, &TTreeController::Delete);
    connect(a.actDeleteBesideTheTrash, &QAction::triggered, tree, &TTreeController::DeleteBesideTrash);
    connect(a.actRestore, &QAction::triggered, tree, &TTreeController::Restore);
    connect(a.actClearTrush, &QAction::triggered, tree, &TTreeController::ClearTrash);
    connect(a.actEditFolderComment, &QAction::triggered, tree, &TTreeController::EditFolderComment);
    connect(a.actMoveToFolder, &QAction::triggered, tree, &TTreeController::MoveToFolder);
    connect(a.actCopyRecord, &QAction::triggered, tree, &TTreeController::MakeCopy);
    connect(a.actMoveItemUp, &QAction::triggered, tree, &TTreeController::MoveUp);
    connect(a.actMoveItemDown, &QAction::triggered, tree, &TTreeController::MoveDown);
    connect(a.actCollapseAll, &QAction::triggered, tree, &TTreeController::CollapseAll);
    connect(a.actExpandAll, &QAction::triggered, tree, &TTreeController::ExpandAll);
    connect(a.actSort, &QAction::triggered, tree, &TTreeController::Sort);
    connect(a.actSortAll, &QAction::triggered, tree, &TTreeController::SortAll);
    connect(a.actAddToBookmarks, &QAction::triggered, tree, [tree] { tree->SetBookmark(true); });
    connect(a.actRemoveFromBookmarks, &QAction::triggered, tree, [tree] { tree->SetBookmark(false); });
    connect(a.actCopyLogin, &QAction::triggered, this,
            [this] { FRecordActions->CopyFirstOfType(FView->FocusedNode(), ftLogin); });
    connect(a.actCopyPassword, &QAction::triggered, this,
            [this] { FRecordActions->CopyFirstOfType(FView->FocusedNode(), ftPassword); });
    connect(a.actClearClipboard, &QAction::triggered, this, [this] { FClipboard->ClearAll(); });
    connect(a.actRefresh, &QAction::triggered, this, &TfrmMain::UpdateInfo);
    connect(a.CopyFieldsMenu(), &QMenu::aboutToShow, this, &TfrmMain::UpdateCopyFieldsMenu);
    connect(a.EditMenu(), &QMenu::aboutToShow, this, &TfrmMain::UpdateActions);
    connect(a.TreeMenu(), &QMenu::aboutToShow, this, &TfrmMain::UpdateActions);

    connect(FView, &TKVTreeView::FocusedNodeChanged, this, [this] {
        UpdateInfo();
        UpdateActions();
    });
    connect(FView, &TKVTreeView::NodeDoubleClicked, this, &TfrmMain::OnTreeDoubleClicked);
    connect(FView, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = FView->indexAt(point);
        if (index.isValid())
            FView->setCurrentIndex(index);
        UpdateActions();
        FActions->TreeMenu()->popup(FView->viewport()->mapToGlobal(point));
    });
    FFields->OnCopyRow = [this](const TFieldRow& row) { FRecordActions->CopyRow(FView->FocusedNode(), row); };
    FFields->OnActivateRow = [this](const TFieldRow& row) { FRecordActions->ActivateRow(FView->FocusedNode(), row); };
    FFields->DragData = [this](const TFieldRow& row) -> QMimeData* {
        // A drag carries what the row would copy, marked as a secret like every copy.
        const TNodeId node = FView->FocusedNode();
        if (!FTree->IsValid(node))
            return nullptr;
        QString text = row.Shown;
        if (row.Field >= 0)
            text = UsedFieldValue(MacroRecordOf(*FTree, node), row.Field);
        auto* data = new QMimeData;
        data->setText(text);
        data->setData(TQtClipboardPort::kHintMimeType, QByteArrayLiteral("secret"));
        return data;
    };
    connect(FFields, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::UpdateTaskLinks);
    FComment->viewport()->installEventFilter(
        new TDoubleClickFilter(this, [this] { FRecordActions->CopyComment(FComment->toPlainText()); }));
    connect(FTreeLink, &QLabel::linkActivated, this, [this] { ActivateLink(0); });
    connect(FLink1, &QLabel::linkActivated, this, [this] { ActivateLink(1); });
    connect(FLink2, &QLabel::linkActivated, this, [this] { ActivateLink(2); });
}

// ---- tree ---------------------------------------------------------------------------------

void TfrmMain::InstallTree() {
    FOps = std::make_unique<TTreeOperations>(*FTree, FContext.Options, *FSaver, *FTreeController);
    FOps->SetStoreKey(FStoreKey);
    FOps->SetNow(FNow);
    FOps->SetScheduleSort([this](TNodeId item) {
        FSortItem = item;
        FSortTimer->start();
    });
    FOps->SetGroupTransfer([this](TKVTree& tree, TNodeId item, TNodeId target, bool copy) {
        return GroupTransfer(tree, item, target, copy);
    });
    TPassGenContext passGen{FContext.Account.SettingsFile(), FContext.Options.ReadOnly, QString()};
    FEditors.reset(new TEditorContext{
        *FOps, FContext.Options, FContext.Folders, [this] { return FStoreKey; }, passGen, {}, {}, {}, {}, {}});
    // Moves between groups ask through the links dialog; group edits carry their change log over.
    InstallEditorHooks(*FEditors, this);
    // The search windows work on this tree: an open advanced window belongs to the old one.
    if (FAdvancedSearch)
        FAdvancedSearch->close();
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
    FTree->OnUpdateBookmarksInMenuRequest = [this] {
        UpdateStatus();
        UpdateBookmarksMenu();
    };
    FTree->OnUpdateExpiredRecordCount = [this](int count) { OnExpiredCount(count); };
    FTreeController->SetOperations(FOps.get());
    FTreeController->Model().SetNow(FNow);
    FRecordActions->SetTree(FTree.get(), &FStoreKey);
    UpdateStatus();
    UpdateBookmarksMenu();
}

void TfrmMain::AddGroup() {
    if (FEditors)
        FinishEditor(RunAddGroup(*FEditors, this));
}

void TfrmMain::AddRecord() {
    if (FEditors)
        FinishEditor(RunAddRecord(*FEditors, this, FView->FocusedNode()));
}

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

void TfrmMain::InstallTools() {
    QMenu* tools = findChild<QMenu*>(QStringLiteral("mnuTools"));
    if (!tools)
        return;
    const auto make = [this](const char* name, const QKeySequence& key) {
        auto* action = new QAction(GetText(kFormName, QLatin1String(name)), this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        addAction(action);
        return action;
    };
    QAction* generator = make("actShowPassgenForm", QKeySequence(Qt::Key_F9));
    generator->setToolTip(Text("stractShowPassgenFormHint"));
    QAction* analyzer = make("actPasswordAnalyzer", QKeySequence(Qt::Key_F11));
    QAction* first = tools->actions().value(0);
    tools->insertAction(first, generator);
    tools->insertAction(first, analyzer);
    if (first)
        tools->insertSeparator(first);
    connect(generator, &QAction::triggered, this, &TfrmMain::ShowPasswordGenerator);
    connect(analyzer, &QAction::triggered, this, &TfrmMain::ShowPasswordAnalyzer);
}

void TfrmMain::ShowPasswordGenerator() {
    TPassGenContext context{FContext.Account.SettingsFile(), FContext.Options.ReadOnly, QString()};
    kv::ShowPasswordGenerator(context, this);
}

void TfrmMain::ShowPasswordAnalyzer() {
    if (!FTree)
        return;
    TfrmPasswordAnalyzer analyzer(*FTree, this);
    // "Edit" opens the record editor on the row's record; the list is filled again afterwards.
    analyzer.OnEditRecord = [this](TNodeId record) {
        if (!FTree->IsValid(record) || FContext.Options.ReadOnly)
            return;
        FView->FocusNode(record);
        EditItem();
    };
    analyzer.exec();
}

void TfrmMain::InstallSearch() {
    QMenu* edit = findChild<QMenu*>(QStringLiteral("mnuEdit"));
    if (!edit)
        return;
    const auto make = [this](const char* name, const QKeySequence& key) {
        auto* action = new QAction(GetText(kFormName, QLatin1String(name)), this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        addAction(action);
        return action;
    };
    QAction* find = make("actSearch", QKeySequence(QStringLiteral("Ctrl+F")));
    find->setToolTip(Text("stractSearchHint"));
    FFindNext = make("actFindNext", QKeySequence(Qt::Key_F3));
    QAction* advanced = make("actAdvancedSearch", QKeySequence());
    QMenu* search = edit->addMenu(GetText(kFormName, QStringLiteral("strSearch")));
    search->setObjectName(QStringLiteral("mnuSearch"));
    search->addActions({find, FFindNext, advanced});
    connect(find, &QAction::triggered, this, [this] { FindItem(false); });
    connect(FFindNext, &QAction::triggered, this, [this] { FindItem(true); });
    connect(advanced, &QAction::triggered, this, &TfrmMain::ShowAdvancedSearch);
    connect(search, &QMenu::aboutToShow, this,
            [this] { FFindNext->setEnabled(FSearchContext && CanFindNext(*FSearchContext)); });
}

void TfrmMain::FindItem(bool next) {
    if (!FSearchContext)
        return;
    FSearchContext->ReadOnly = FContext.Options.ReadOnly;
    const TFindResult result = next ? FindNext(*FSearchContext, this) : RunFindDialog(*FSearchContext, this);
    if (result.Found())
        GoToFound(result.Item);
}

void TfrmMain::ShowAdvancedSearch() {
    if (!FSearchContext)
        return;
    if (!FAdvancedSearch) {
        FSearchContext->ReadOnly = FContext.Options.ReadOnly;
        FAdvancedSearch = new TfrmAdvancedSearch(*FSearchContext, this);
        FAdvancedSearch->OnGoToItem = [this](TNodeId item) { GoToFound(item); };
    }
    FAdvancedSearch->show();
    FAdvancedSearch->raise();
    FAdvancedSearch->activateWindow();
}

void TfrmMain::GoToFound(TNodeId item) {
    if (!FTree->IsValid(item))
        return;
    FView->FocusNode(item);
    UpdateInfo();
}

void TfrmMain::FinishEditor(const TTreeResult& result) {
    if (!result.Refusal.isEmpty()) {
        FTreeController->ShowRefusal(result);
        return;
    }
    if (!result.Abandoned)
        FTreeController->Refresh(result.Focus);
    UpdateInfo();
}

bool TfrmMain::GroupTransfer(TKVTree& tree, TNodeId item, TNodeId target, bool copy) {
    TGroupTransferHooks hooks;
    // The links dialog is not here yet: a move that needs a decision is refused with a
    // message, one that links every field by itself goes ahead.
    hooks.DecideLinks = [this](TFieldsLinks&) {
        QXDialogs::Error(Text("msgMoveNeedsFieldLinks"), this);
        return false;
    };
    hooks.Warn = [this](const TGroupMessage& warning) { QXDialogs::Warning(warning.Text(), this); };
    std::unique_ptr<QXDialogs::TWaitWindow> wait;
    hooks.ProgressBegin = [this, &wait](const QString& text) { wait = QXDialogs::ShowWait(text, this); };
    hooks.ProgressEnd = [&wait] { wait.reset(); };
    hooks.SortContainer = [&tree](TNodeId container) { SortChildren(tree, container, false); };
    const TGroupTransferResult result = TransferToGroup(tree, item, target, {copy, true, !copy}, hooks, FStoreKey);
    if (result.Done && result.NewItem != kNoNode)
        QTimer::singleShot(0, this, [this, node = result.NewItem] {
            if (FTree->IsValid(node))
                FView->FocusNode(node);
        });
    return result.Done;
}

bool TfrmMain::LoadTree() {
    setWindowTitle(QXDialogs::ApplicationTitle() + QStringLiteral(" - ") + FContext.Account.Name());
    FStoreKey = {&FContext.Plugins, FContext.Account.Password(), FContext.Account.Method()};
    FTree = std::make_unique<TKVTree>();
    bool loaded = true;
    try {
        kv::LoadTree(*FTree, FContext.Account, FContext.Plugins);
    } catch (const std::exception& error) {
        FTree->Clear();
        QXDialogs::Error(QString::fromUtf8(error.what()), this);
        loaded = false;
    }
    InstallTree();
    ClearControls();
    if (loaded)
        OnExpiredCount(FTree->ExpiredCount(FNow()));
    return loaded;
}

void TfrmMain::UnloadTree() {
    FSaver->Cancel();
    FSortTimer->stop();
    FTree = std::make_unique<TKVTree>();
    FStoreKey = {};
    InstallTree();
    ClearControls();
}

bool TfrmMain::Save(bool makeBackup) {
    if (FContext.Options.ReadOnly)
        return false;
    TStorageEnvironment env;
    env.Plugins = &FContext.Plugins;
    env.Account = &FContext.Account;
    env.Backup = BackupPolicyFrom(FContext.Options, FContext.Folders);
    env.LockMode = LockModeFrom(FContext.Options);
    env.AskRetryFreeSpace = [this](const QString& mountPoint) {
        return QXDialogs::Question(
            GetText(QStringLiteral("Global"), QStringLiteral("msgNotEnoughFreeSpace")).arg(mountPoint), this);
    };
    env.ReportBackupError = [this](const QString& text) { QXDialogs::Error(text, this); };
    try {
        return kv::SaveTree(*FTree, FContext.Account, env, makeBackup);
    } catch (const std::exception& error) {
        QXDialogs::Error(QString::fromUtf8(error.what()), this);
        return false;
    }
}

bool TfrmMain::HasUnsavedChanges() const {
    return FSaver->IsPending();
}

void TfrmMain::SavePendingTree() {
    FSaver->FlushOnClose(FContext.Options.ReadOnly);
}

bool TfrmMain::SaveTreeNow(bool makeBackup) {
    FSaver->Cancel();
    return Save(makeBackup);
}

void TfrmMain::OnReloadTimer() {
    if (FReloadWaiting || !FReload.ShouldReload(FContext.Account, FContext.Options.ReadOnly))
        return;
    // The other program may still be writing: wait a second before reading.
    FReloadWaiting = true;
    QTimer::singleShot(kReloadWaitMs, this, [this] {
        FReloadWaiting = false;
        TNodeId focus = kNoNode;
        QString error;
        const bool swapped = FReload.Reload(
            FTree, FContext.Account, FView->FocusedNode(),
            [this](TKVTree& tree) { kv::LoadTree(tree, FContext.Account, FContext.Plugins); }, focus, error);
        if (!error.isEmpty())
            QXDialogs::Error(error, this);
        if (!swapped)
            return;
        InstallTree();
        FTreeController->Refresh(focus);
    });
}

void TfrmMain::OnExpiredCount(int count) {
    FStatus[2]->setText(Text("strExpiredRecordCount").arg(count));
    if (count > 0 && FContext.Options.ShowExpireRecordsWarning)
        QXDialogs::Warning(Text("msgExpiredRecordsFound"), this);
}

void TfrmMain::UpdateStatus() {
    const TTreeCounts counts = CountTree(*FTree, FNow());
    FStatus[0]->setText(Text("strItemsInTreeCount").arg(counts.Items));
    FStatus[1]->setText(Text("strBookMarkedRecordsCount").arg(counts.Bookmarked));
    FStatus[2]->setText(Text("strExpiredRecordCount").arg(counts.Expired));
}

void TfrmMain::OnTreeDoubleClicked(TNodeId id) {
    if (!FTree->IsValid(id))
        return;
    if (FContext.Options.DoubleClickTreeAction == 1) {
        UpdateActions();
        if (FActions->actEdit->isEnabled())
            FActions->actEdit->trigger();
        return;
    }
    if (FTree->Kind(id) == nkRecord && FContext.Options.DoubleClickTreeAddAction != 0) {
        FRecordActions->PerformRecordAction(id, FContext.Options.DoubleClickTreeAddAction);
        return;
    }
    if (!FContext.Options.AutoExpandTreeView) {
        const QModelIndex index = FTreeController->Model().IndexOf(id);
        FView->setExpanded(index, !FView->isExpanded(index));
    }
}

bool TfrmMain::AskMasterPassword() {
    const QXDialogs::TDialogAnswer answer =
        QXDialogs::PasswordPrompt(Text("strMasterPassword"), Text("strPasswordRequired"), this);
    if (!answer.Accepted)
        return false;
    const bool proved =
        AnswerProvesMasterPassword(FContext.Account.Type(), answer.Text.toUtf8(), FContext.Account.Password(),
                                   QStringLiteral("quib"), [this]() -> std::optional<QByteArray> {
                                       const std::optional<QByteArray> identity = FContext.Platform.UserIdentity();
                                       return identity ? DeriveAutoLogonPassword(*identity) : std::nullopt;
                                   });
    if (!proved)
        QXDialogs::Error(GetText(QStringLiteral("Global"), QStringLiteral("msgInvalidPassword")), this);
    return proved;
}

// ---- panes --------------------------------------------------------------------------------

void TfrmMain::UpdateInfo() {
    const TNodeId node = FView->FocusedNode();
    TMaskingOptions masking;
    masking.HidePasswords = FContext.Options.HidePasswordsInMainWindow;
    masking.RandomAsterisksCount = FContext.Options.RandomAsterisksCount;
    FFields->Fill(FieldRowsOf(*FTree, node, masking, FNow()));
    const QString comment = FTree->IsValid(node) ? QString::fromUtf8(FTree->Comment(node)) : QString();
    FComment->setPlainText(comment);
    FComment->setVisible(!comment.isEmpty());
    UpdateTaskLinks();
}

void TfrmMain::UpdateTaskLinks() {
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
    const bool second = row->Field >= 0 && (row->Type == ftFile || row->Type == ftURL || row->Type == ftEmail ||
                                            row->Type == ftCommandLine || row->Type >= ftIPAddress);
    FLink1->setText(LinkHtml(Text(first)));
    FLink1->setEnabled(true);
    FLink2->setText(second ? LinkHtml(Text("strCopyToClipboard")) : QString());
    FLink2->setEnabled(second);
}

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
    const TFieldRow copy = *row;
    if (link == 1)
        FRecordActions->ActivateRow(FView->FocusedNode(), copy);
    else
        FRecordActions->CopyRow(FView->FocusedNode(), copy);
}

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

// ---- commands' enable rules -----------------------------------------------------------------

void TfrmMain::UpdateActions() {
    TMainActions& a = *FActions;
    const TNodeId node = FView->FocusedNode();
    const bool valid = FTree->IsValid(node);
    const bool readOnly = FContext.Options.ReadOnly;
    const TNodeKind kind = valid ? FTree->Kind(node) : nkGroup;
    const bool inTrash = valid && FTree->IsInTrash(node);
    const bool isRecord = valid && kind == nkRecord;
    TTreeOperations& ops = *FOps;

    a.actAddGroup->setEnabled(!readOnly);
    a.actAddRecord->setEnabled(valid && ops.CanAddRecord(node));
    a.actEditRecord->setEnabled(isRecord && !readOnly && ops.CanEdit(node));
    a.actAddFolder->setEnabled(valid && ops.CanAddFolder(node, false));
    a.actAddSubFolder->setEnabled(valid && ops.CanAddFolder(node, true));
    a.actEdit->setEnabled(valid && !readOnly && ops.CanEdit(node) && kind != nkTrash);
    a.actEdit->setText(kind == nkFolder && valid ? Text("strRename") : GetText(kFormName, QStringLiteral("actEdit")));
    const bool canDelete = valid && ops.CanDelete(node);
    a.actDelete->setEnabled(canDelete);
    a.actDeleteBesideTheTrash->setEnabled(canDelete);
    // A hidden action cannot be enabled: visibility first.
    const bool canRestore = valid && ops.CanRestore(node);
    a.actRestore->setVisible(canRestore);
    a.actRestore->setEnabled(canRestore);
    const bool canClearTrash = valid && ops.CanClearTrash(node);
    a.actClearTrush->setVisible(canClearTrash);
    a.actClearTrush->setEnabled(canClearTrash);
    a.actEditFolderComment->setVisible(valid && kind == nkFolder);
    a.actEditFolderComment->setEnabled(valid && kind == nkFolder && !readOnly && !inTrash);
    a.actMoveToFolder->setEnabled(valid && !readOnly && kind != nkTrash && !inTrash);
    a.actCopyRecord->setEnabled(valid && ops.CanMakeCopy(node));
    a.actMoveItemUp->setEnabled(valid && ops.CanMoveUp(node));
    a.actMoveItemDown->setEnabled(valid && ops.CanMoveDown(node));
    a.actCollapseAll->setEnabled(!FTree->IsEmpty());
    a.actExpandAll->setEnabled(!FTree->IsEmpty());
    a.actSort->setEnabled(valid && ops.CanSort(node));
    a.actSortAll->setEnabled(!FTree->IsEmpty() && !readOnly);
    a.actAddToBookmarks->setEnabled(valid && ops.CanBookmark(node, true));
    a.actRemoveFromBookmarks->setEnabled(valid && ops.CanBookmark(node, false));
    a.actCopyLogin->setEnabled(valid);
    a.actCopyPassword->setEnabled(valid);
    bool anyField = false;
    if (isRecord)
        for (int i = 0; i < FTree->GroupFields(node).Count() && !anyField; ++i)
            anyField = FTree->HasFieldValue(node, i);
    a.actCopyFields->setEnabled(anyField);
    UpdateTaskLinks();
}

void TfrmMain::UpdateCopyFieldsMenu() {
    QMenu* menu = FActions->CopyFieldsMenu();
    menu->clear();
    const TNodeId node = FView->FocusedNode();
    if (!FTree->IsValid(node) || FTree->Kind(node) != nkRecord)
        return;
    const TGroupFields& fields = FTree->GroupFields(node);
    for (int i = 0; i < fields.Count(); ++i) {
        if (!FTree->HasFieldValue(node, i))
            continue;
        QAction* item = menu->addAction(QString::fromUtf8(fields.Names[i]));
        connect(item, &QAction::triggered, this, [this, node, i] { FRecordActions->CopyField(node, i); });
    }
}

// ---- bookmarks ----------------------------------------------------------------------------

void TfrmMain::AddBookmarkItems(QMenu& menu, int clickAction) {
    if (!FOps)
        return;
    for (const TNodeId record : FOps->BookmarkMenu()) {
        QAction* item =
            menu.addAction(TKVTreeModel::Icon(TKVTreeModel::ikBookmarked),
                           QString::fromUtf8(FTree->Name(record)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(item, &QAction::triggered, this, [this, record, clickAction] {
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
    menu->clear();
    menu->addActions({FActions->actAddToBookmarks, FActions->actRemoveFromBookmarks});
    if (!FContext.Options.ShowBookmarksMenu)
        return;
    menu->addSeparator();
    AddBookmarkItems(*menu, FContext.Options.DefaultMainMenuClickAction);
}

void TfrmMain::FillTrayMenu(QMenu& menu) {
    if (FContext.Options.ShowBookmarksMenu)
        AddBookmarkItems(menu, FContext.Options.DefaultTrayClickAction);
}

// ---- view options, state, positions ---------------------------------------------------------

void TfrmMain::ApplyViewOptions() {
    const TOptions& options = FContext.Options;
    TranslateForm(this);
    setWindowTitle(QXDialogs::ApplicationTitle() + QStringLiteral(" - ") + FContext.Account.Name());
    FFields->setHeaderLabels({Text("strParam"), Text("strValue")});
    const QPair<QMenu*, const char*> titles[] = {{FActions->FileMenu(), "strFile"},
                                                 {FActions->EditMenu(), "strEdit"},
                                                 {FActions->BookmarksMenu(), "strBookMarks"},
                                                 {FActions->ToolsMenu(), "strTools"}};
    for (const auto& [menu, key] : titles)
        menu->setTitle(Text(key));
    FFields->setToolTip(options.ShowHintsToRecFields ? Text("strlvwMainHint") : QString());
    FComment->setToolTip(options.ShowHintsToRecFields ? Text("strMemoHint") : QString());
    statusBar()->setVisible(options.ShowStatusBar);
    const bool onTop = (windowFlags() & Qt::WindowStaysOnTopHint) != 0;
    if (onTop != options.StayOnTop) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, options.StayOnTop);
        if (shown)
            show();
    }
    // Web style: the row under the mouse is highlighted in the tree and the field list.
    FView->setMouseTracking(options.WebStyle);
    FView->setAttribute(Qt::WA_Hover, options.WebStyle);
    FFields->setMouseTracking(options.WebStyle);
    FView->AutoExpandGroup = options.AutoExpandGroup;
    // Every trash shows the language's name.
    const QByteArray trash = TrashCaption();
    for (TNodeId group : FTree->Children(kNoNode))
        if (const TNodeId bin = FTree->TrashOf(group); bin != kNoNode)
            FTree->SetName(bin, trash);
    FTreeController->Model().Reset();
    FView->RestoreAfterReset(FView->FocusedNode());
    UpdateBookmarksMenu();
    UpdateInfo();
    UpdateActions();
    UpdateStatus();
}

void TfrmMain::RestoreTreeState() {
    if (!FContext.Options.RememberTreeViewState || FTree->IsEmpty())
        return;
    const TExpandedState state = RestoreExpandedState(*FTree, FContext.Options.Ini());
    for (const TNodeId id : state.Expanded)
        FView->ExpandNode(id);
    FView->FocusNode(FTree->IsValid(state.Focused) ? state.Focused : FTree->Child(kNoNode, 0));
}

void TfrmMain::SaveTreeState() {
    if (!FContext.Options.RememberTreeViewState || FContext.Options.ReadOnly || FTree->IsEmpty())
        return;
    SaveExpandedState(
        *FTree, [this](TNodeId id) { return FView->IsNodeExpanded(id); }, FView->FocusedNode(), FContext.Options.Ini());
    FContext.Options.Save(FContext.Account.SettingsFile());
}

void TfrmMain::SavePositions(int topLimit) {
    TOptions& options = FContext.Options;
    if (!options.SaveFormPosition || options.ReadOnly || geometry().top() >= topLimit)
        return;
    const QSize screen = this->screen() ? this->screen()->size() : QSize(1024, 768);
    const QRect bounds = geometry();
    const QList<int> tree = FVerticalSplitter->sizes();
    const QList<int> right = FRightSplitter->sizes();
    const QList<TPartBounds> parts = {
        {QStringLiteral("pnlTree"), {0, 0, tree.value(0), 0}},
        {QStringLiteral("memComment"), {0, 0, 0, right.value(1)}},
    };
    const QList<int> values = {FFields->columnWidth(0), right.value(0), tree.value(1)};
    kv::SavePositions(options.Ini(), options.ReadOnly, kFormName, screen.width(), screen.height(),
                      {bounds.left(), bounds.top(), bounds.width(), bounds.height()}, parts, values);
    options.Save(FContext.Account.SettingsFile());
}

void TfrmMain::RestorePositions() {
    const TOptions& options = FContext.Options;
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize screenSize = screen() ? screen()->size() : QSize(1024, 768);
    const QList<int> current = {FFields->columnWidth(0), FRightSplitter->sizes().value(0),
                                FVerticalSplitter->sizes().value(1)};
    const TRestoredPositions stored =
        kv::RestorePositions(options.Ini(), kFormName, screenSize.width(), screenSize.height(),
                             {QStringLiteral("pnlTree"), QStringLiteral("memComment")}, current);
    if (options.SaveFormPosition && stored.FormComplete) {
        setGeometry(stored.Form.Left, stored.Form.Top, std::max(stored.Form.Width, minimumWidth()),
                    std::max(stored.Form.Height, minimumHeight()));
        const int treeWidth = stored.Parts.value(0).Bounds.Width;
        const int commentHeight = stored.Parts.value(1).Bounds.Height;
        if (treeWidth > 0 && stored.Values.value(2) > 0)
            FVerticalSplitter->setSizes({treeWidth, stored.Values.value(2)});
        if (commentHeight > 0 && stored.Values.value(1) > 0)
            FRightSplitter->setSizes({stored.Values.value(1), commentHeight});
        if (stored.Values.value(0) > 0)
            FFields->setColumnWidth(0, std::max(150, stored.Values.value(0)));
        return;
    }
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
