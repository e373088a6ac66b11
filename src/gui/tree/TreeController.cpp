/*
 * Runs the tree commands of the main window against the loaded tree's operations. Each command
 * reads the focused node from the view, checks it with the matching Can* query, and may ask for
 * input in a box or dialog. It then hands the operation's TTreeResult to Finish, which shows a
 * refusal or resets the model and restores expansion and focus. The controller also answers the
 * operations' questions, master-password check and progress notes as their TTreeQuestions. It
 * hands renames and drops from the model to the same result handling.
 */
#include "gui/tree/TreeController.h"

#include "core/commands/MainCommands.h"
#include "gui/main/MainActions.h"

#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "gui/tree/FolderCommentDialog.h"
#include "gui/tree/MoveToFolderDialog.h"
#include "gui/tree/TreeModel.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"

#include <QAction>
#include <QDialog>
#include <QTimer>

#include <exception>

namespace kv {

namespace {
// Looks a key up in the tree's text section; the helper for prompts whose key is a fixed literal.
QString Text(const char* key) {
    return GetText(QLatin1String(kTreeTextSection), QLatin1String(key));
}
} // namespace

// The model is a QObject child of the controller, so it lives exactly as long as the controller
// does.
TTreeController::TTreeController(TKVTreeView& view, const TOptions& options, QWidget* window)
    : QObject(window), FView(view), FOptions(options), FWindow(window), FModel(new TKVTreeModel(this)) {
    FView.SetTreeModel(FModel);
    // With no operations loaded, an in-place rename never starts. Otherwise the operations decide
    // from the node and the milliseconds since the last double click.
    FView.CanStartRename = [this](TNodeId id, qint64 since) { return FOps && FOps->CanStartRenameInPlace(id, since); };
    // setData reports every rename attempt here. An empty refusal means the rename went through,
    // so only the change callback runs; setData has already refreshed the row itself.
    FModel->OnRenamed = [this](TNodeId, const QString& refusal) {
        if (!refusal.isEmpty())
            ShowRefusal(TTreeResult::Refused(refusal));
        else if (OnTreeChanged)
            OnTreeChanged();
    };
    // The drop changes the tree once the drag has ended, never inside the view's drop event.
    FModel->OnDrop = [this](TNodeId item, TNodeId target, bool copy) {
        // The ids are captured by value, and Drop checks them again because the tree may have
        // changed before the zero-length timer fires.
        QTimer::singleShot(0, this, [this, item, target, copy] { Drop(item, target, copy); });
    };
}

TTreeController::~TTreeController() = default;

// The remembered branches are dropped before the new tree is shown, because node ids of the old
// tree could name other nodes in the new one.
void TTreeController::SetOperations(TTreeOperations* operations) {
    FOps = operations;
    FView.ForgetExpanded();
    FModel->SetTree(operations ? &operations->Tree() : nullptr, operations);
}

TNodeId TTreeController::Focused() const {
    return FView.FocusedNode();
}

// Tests swap in ExecDialog to answer a modal dialog without showing it.
int TTreeController::Exec(QDialog& dialog) {
    return ExecDialog ? ExecDialog(dialog) : dialog.exec();
}

// The current node is read before Reset, because the reset invalidates the view's current index.
// Focus is chosen in this order: the given node, else the old focus if it is still valid, else the
// first top-level node, else none for an empty tree.
void TTreeController::Refresh(TNodeId focus) {
    const TNodeId current = Focused();
    FModel->Reset();
    if (focus == kNoNode && FOps && FOps->Tree().IsValid(current))
        focus = current;
    if (focus == kNoNode && FOps && !FOps->Tree().IsEmpty())
        focus = FOps->Tree().Child(kNoNode, 0);
    FView.RestoreAfterReset(focus);
    if (OnTreeChanged)
        OnTreeChanged();
}

// A warning result gets a warning box and anything else an error box. The refusal key is turned
// into text by TreeRefusalText.
void TTreeController::ShowRefusal(const TTreeResult& result) {
    if (result.Refusal.isEmpty())
        return;
    const QString text = TreeRefusalText(result.Refusal);
    if (result.IsWarning())
        QXDialogs::Warning(text, FWindow);
    else
        QXDialogs::Error(text, FWindow);
}

// A refused operation shows its box without a refresh, and an abandoned one changes nothing on
// screen. Every other result resets the view and focuses result.Focus; kNoNode there keeps the old
// focus when possible.
void TTreeController::Finish(const TTreeResult& result) {
    if (!result.Refusal.isEmpty()) {
        ShowRefusal(result);
        return;
    }
    if (result.Abandoned)
        return;
    Refresh(result.Focus);
}

// ---- questions ----------------------------------------------------------------------------

bool TTreeController::AskYesNo(const QString& key, const QString& name) {
    // Only a non-null name fills the text's placeholder. An empty but non-null name still replaces
    // it with nothing.
    QString text = GetText(QLatin1String(kTreeTextSection), key);
    if (!name.isNull())
        text = text.arg(name);
    return QXDialogs::Question(text, FWindow);
}

bool TTreeController::AskMasterPassword() {
    // Without a question installed the answer is yes.
    return !MasterPasswordQuestion || MasterPasswordQuestion();
}

void TTreeController::BeginProgress(const QString& key) {
    // Assigning a new wait widget destroys any earlier one still held. EndProgress destroys the
    // current one.
    FProgress = QXDialogs::ShowWait(GetText(QLatin1String(kTreeTextSection), key), FWindow);
}

void TTreeController::EndProgress() {
    FProgress.reset();
}

// ---- commands -----------------------------------------------------------------------------

void TTreeController::AddFolder(bool subfolder) {
    // Both the check and the operation use the same focused node, captured once before the input
    // box opens. A cancelled box adds nothing.
    const TNodeId focused = Focused();
    if (!FOps || !FOps->CanAddFolder(focused, subfolder))
        return;
    const QXDialogs::TDialogAnswer answer =
        QXDialogs::InputBox(QXDialogs::ApplicationTitle(), Text("strEnterFolderName"), QString(), FWindow);
    if (!answer.Accepted)
        return;
    Finish(FOps->AddFolder(focused, answer.Text.toUtf8(), subfolder));
}

void TTreeController::MakeCopy() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanMakeCopy(focused))
        Finish(FOps->MakeCopy(focused));
}

void TTreeController::ConnectCommands(const TMainActions& a) {
    // The helper only fits commands without arguments. AddFolder and SetBookmark take a flag, so
    // they are connected through their own lambdas.
    const auto on = [this, &a](TMainCommand command, void (TTreeController::*work)()) {
        connect(a.Action(command), &QAction::triggered, this, work);
    };
    connect(a.Action(mcAddFolder), &QAction::triggered, this, [this] { AddFolder(false); });
    connect(a.Action(mcAddSubFolder), &QAction::triggered, this, [this] { AddFolder(true); });
    on(mcDeleteBesideTheTrash, &TTreeController::DeleteBesideTrash);
    on(mcRestore, &TTreeController::Restore);
    on(mcClearTrush, &TTreeController::ClearTrash);
    on(mcEditFolderComment, &TTreeController::EditFolderComment);
    on(mcMoveToFolder, &TTreeController::MoveToFolder);
    on(mcCopyRecord, &TTreeController::MakeCopy);
    on(mcMoveItemUp, &TTreeController::MoveUp);
    on(mcMoveItemDown, &TTreeController::MoveDown);
    on(mcCollapseAll, &TTreeController::CollapseAll);
    on(mcExpandAll, &TTreeController::ExpandAll);
    on(mcSort, &TTreeController::Sort);
    on(mcSortAll, &TTreeController::SortAll);
    connect(a.Action(mcAddToBookmarks), &QAction::triggered, this, [this] { SetBookmark(true); });
    connect(a.Action(mcRemoveFromBookmarks), &QAction::triggered, this, [this] { SetBookmark(false); });
}

void TTreeController::RenameFolder() {
    const TNodeId focused = Focused();
    // Only folders are renamed here, and only in a writable tree on a node the operations allow
    // editing.
    if (!FOps || FOps->ReadOnly() || !FOps->CanEdit(focused) || FOps->Tree().Kind(focused) != nkFolder)
        return;
    // The guard lives to the end of the function, so it spans the input box and the rename.
    const TAskedFirst asked(*FOps);
    if (!asked.Granted())
        return;
    const QXDialogs::TDialogAnswer answer = QXDialogs::InputBox(QXDialogs::ApplicationTitle(), Text("strRenameFolder"),
                                                                QString::fromUtf8(FOps->Tree().Name(focused)), FWindow);
    if (answer.Accepted)
        Finish(FOps->RenameFolder(focused, answer.Text.toUtf8()));
}

void TTreeController::Delete() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanDelete(focused))
        Finish(FOps->Delete(focused));
}

void TTreeController::DeleteBesideTrash() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanDelete(focused))
        Finish(FOps->DeleteBesideTrash(focused));
}

void TTreeController::ClearTrash() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanClearTrash(focused))
        Finish(FOps->ClearTrash(focused));
}

void TTreeController::Restore() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanRestore(focused))
        Finish(FOps->RestoreItem(focused));
}

void TTreeController::MoveUp() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanMoveUp(focused))
        Finish(FOps->MoveUp(focused));
}

void TTreeController::MoveDown() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanMoveDown(focused))
        Finish(FOps->MoveDown(focused));
}

void TTreeController::Sort() {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanSort(focused))
        Finish(FOps->Sort(focused));
}

void TTreeController::SortAll() {
    // Sorting everything needs no focused node, only a writable, non-empty tree.
    if (FOps && !FOps->ReadOnly() && !FOps->Tree().IsEmpty())
        Finish(FOps->SortAllItems());
}

void TTreeController::SetBookmark(bool on) {
    const TNodeId focused = Focused();
    if (FOps && FOps->CanBookmark(focused, on))
        Finish(FOps->SetBookmark(focused, on));
}

void TTreeController::MoveToFolder() {
    const TNodeId focused = Focused();
    if (!FOps || FOps->ReadOnly() || !FOps->CanEdit(focused))
        return;
    // The dialog opens on the focused node's current parent. Cancelling, or accepting with no
    // target chosen, leaves the tree alone.
    TfrmMoveToFolder dialog(FOps->Tree(), FWindow);
    dialog.SetTarget(FOps->Tree().Parent(focused));
    if (Exec(dialog) != QDialog::Accepted || dialog.Target() == kNoNode)
        return;
    // An exception from the move is shown as an error. The view is then reset without a chosen
    // focus, so it matches whatever state the tree was left in.
    try {
        Finish(FOps->MoveToFolder(focused, dialog.Target(), dialog.Copy()));
    } catch (const std::exception& error) {
        QXDialogs::Error(QString::fromUtf8(error.what()), FWindow);
        Refresh();
    }
}

void TTreeController::EditFolderComment() {
    const TNodeId focused = Focused();
    // Neither read-only state nor edit rights are checked here. Any refusal SetFolderComment
    // returns is shown by Finish.
    if (!FOps || !FOps->Tree().IsValid(focused) || FOps->Tree().Kind(focused) != nkFolder)
        return;
    TfrmFolderComment dialog(QString::fromUtf8(FOps->Tree().Comment(focused)), FWindow);
    if (Exec(dialog) != QDialog::Accepted)
        return;
    Finish(FOps->SetFolderComment(focused, dialog.Comment().toUtf8()));
}

// Expanding and collapsing only change the view, so no refresh follows.
void TTreeController::ExpandAll() {
    FView.expandAll();
}

void TTreeController::CollapseAll() {
    FView.collapseAll();
}

void TTreeController::Drop(TNodeId item, TNodeId target, bool copy) {
    // Both nodes must still exist and the drop must still be allowed when the deferred call runs.
    // A stale drop is dropped silently.
    if (!FOps || !FOps->Tree().IsValid(item) || !FOps->Tree().IsValid(target) || !FOps->CanDrop(item, target))
        return;
    try {
        Finish(FOps->Drop(item, target, copy));
    } catch (const std::exception& error) {
        QXDialogs::Error(QString::fromUtf8(error.what()), FWindow);
        Refresh();
    }
}

} // namespace kv
