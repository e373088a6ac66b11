#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/RecordModel.h"
#include "core/tree/SavePolicy.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace kv {

class TOptions;

// The language section of the tree's messages and questions.
inline constexpr char kTreeTextSection[] = "frmMain";

// The outcome of a tree operation. A refusal carries the language key of its message (section
// kTreeTextSection), which the caller shows; the tree is then unchanged. An abandoned operation
// (failed master-password prompt, a question answered no) shows nothing.
struct TTreeResult {
    QString Refusal;
    bool Abandoned = false;
    // The item to focus afterwards (kNoNode: leave the focus as it is).
    TNodeId Focus = kNoNode;

    bool Done() const { return Refusal.isEmpty() && !Abandoned; }
    // True for the refusals shown as warnings rather than errors.
    bool IsWarning() const;
    static TTreeResult Refused(const QString& key) { return {key, false, kNoNode}; }
    static TTreeResult Abandon() { return {QString(), true, kNoNode}; }
    static TTreeResult DoneAt(TNodeId focus) { return {QString(), false, focus}; }
};

// The refusal's text in the current language.
QString TreeRefusalText(const QString& key);

// What the tree asks the user; the view implements it with message boxes, tests answer in
// advance.
class TTreeQuestions {
public:
    virtual ~TTreeQuestions() = default;
    // A yes/no question: the language text of `key` (section kTreeTextSection), formatted with
    // `name` when it is not null.
    virtual bool AskYesNo(const QString& key, const QString& name) = 0;
    // The master-password prompt of protected operations; false abandons the operation.
    virtual bool AskMasterPassword() { return true; }
    // A progress note ("msgDeleteInProgress", "msgProcessingChanges") shown from Begin to End.
    virtual void BeginProgress(const QString& key) { (void)key; }
    virtual void EndProgress() {}
};

// Moving or copying folders and records into another group with field linking (the links
// dialog may be shown). Returns whether it was carried out; it must not save, the tree
// operations do that. Without it such moves are refused with "msgCanNotMoveItemHere".
using TGroupTransfer = std::function<bool(TKVTree& tree, TNodeId item, TNodeId target, bool copy)>;
// Applies a group editor's change log to the records of `group`.
using TChangeLogApplier = std::function<void(TKVTree& tree, TNodeId group, const QList<QByteArray>& log)>;

// One change of the record editor to an attached file of a record.
struct TAttachmentChange {
    enum TAction { acAdd, acReplace, acRemove };
    TAction Action = acAdd;
    QByteArray FileName;    // acAdd: the name; acReplace/acRemove: the stored (old) name
    QByteArray Id;          // the attachment id (for acAdd the one in the record's value)
    QByteArray NewFileName; // acReplace
    QByteArray Content;     // acAdd, acReplace
};

// Every data rule of the tree's commands, apart from any widget: checks, refusals, questions,
// changes to the tree and the attachment store, and the save each change asks for.
class TTreeOperations {
public:
    TTreeOperations(TKVTree& tree, const TOptions& options, TSaveScheduler& saver, TTreeQuestions& questions);

    // The key that opens the attachment store (plug-ins, master password, method).
    void SetStoreKey(const TStoreKey& key) { FStoreKey = key; }
    void SetGroupTransfer(TGroupTransfer transfer) { FTransfer = std::move(transfer); }
    void SetChangeLogApplier(TChangeLogApplier applier) { FChangeLog = std::move(applier); }
    // The clock for LastChanged and expiry (day numbers); the local time by default.
    void SetNow(std::function<double()> now) { FNow = std::move(now); }
    // The source of new attachment ids (tests).
    void SetIdSource(std::function<QByteArray()> source) { FNewId = std::move(source); }
    // A new name in an auto-sorted group sorts its container a little later (the view's sort
    // timer); without this it sorts at once.
    void SetScheduleSort(std::function<void(TNodeId item)> schedule) { FScheduleSort = std::move(schedule); }
    // Raised for the item whose details should be shown again (kNoNode: none).
    std::function<void(TNodeId)> OnRequestInfo;

    TKVTree& Tree() { return FTree; }
    bool ReadOnly() const;

    // The master-password question of edits (when the account asks it), put before an editor
    // opens: true when it may open. While TAskedFirst holds the answer, the edit's own
    // operation does not ask again.
    bool AskEditFirst();

    // ---- Queries ---------------------------------------------------------------------------
    bool AutoSorted(TNodeId item) const;
    // Without regard to case. `except` is left out of the comparison.
    bool GroupNameExists(const QByteArray& name, TNodeId except = kNoNode) const;
    // Among the folders beside `item` (its siblings).
    bool FolderNameExistsBeside(TNodeId item, const QByteArray& name, TNodeId except = kNoNode) const;
    // Among the folders directly in `container`.
    bool FolderNameExistsIn(TNodeId container, const QByteArray& name, TNodeId except = kNoNode) const;
    // Among the records of a container: for a record its siblings, for a group or folder its children.
    bool RecordNameExists(TNodeId item, const QByteArray& name, TNodeId except = kNoNode) const;
    // The first value of a field of `type` in a record; empty when it has none. Raises
    // std::logic_error "This is not a record!" for other items.
    QByteArray FirstValueOfType(TNodeId record, std::uint8_t type) const;

    // ---- Adding ----------------------------------------------------------------------------
    // Inserts an item (group: after the last group; folder or record: after the last item of
    // its kind in the container, else first), sorts the container in an auto-sorted group and
    // saves when asked. The container is `item` when asChild, else its parent.
    TNodeId AddItem(TNodeId item, const TPasswordEntry& entry, bool save, bool asChild);
    // The variant of pass cards and record templates: always after the last folder.
    TNodeId AddItemAfterFolders(TNodeId item, const TPasswordEntry& entry, bool save, bool asChild);
    // A group from the group editor, with its trash; saves.
    TTreeResult AddGroup(const TPasswordEntry& group);
    bool CanAddRecord(TNodeId focused) const;
    bool CanAddFolder(TNodeId focused, bool subfolder) const;
    // A folder beside the focused folder or record, or (subfolder) inside the focused group or folder.
    TTreeResult AddFolder(TNodeId focused, const QByteArray& name, bool subfolder);
    // The entry the record editor starts from: the group's defaults, LastChanged now.
    TPasswordEntry NewRecordEntry(TNodeId focused) const;
    // The record editor's result, beside a focused record or inside a focused group or folder,
    // with the attachments it collected; saves.
    TTreeResult AddRecord(TNodeId focused, const TPasswordEntry& record, const std::vector<TAttachmentChange>& files);
    bool CanMakeCopy(TNodeId focused) const;
    // A copy beside the record, named "Copy <name>" until free, unbookmarked, with attached
    // files of its own; saves.
    TTreeResult MakeCopy(TNodeId record);

    // ---- Editing ---------------------------------------------------------------------------
    bool CanEdit(TNodeId focused) const;
    // Writes the entry into the item (see the group rules: sorting, change log); saves when asked.
    void ApplyEdit(TNodeId item, const TPasswordEntry& entry, bool save, const QList<QByteArray>* changeLog = nullptr);
    // The group editor's result (protected).
    TTreeResult EditGroup(TNodeId group, const TPasswordEntry& entry, const QList<QByteArray>& changeLog);
    // The folder rename box (protected).
    TTreeResult RenameFolder(TNodeId folder, const QByteArray& name);
    // The record editor's result with its attachment changes (protected).
    TTreeResult EditRecord(TNodeId record, const TPasswordEntry& entry, const std::vector<TAttachmentChange>& files);
    // The folder comment dialog.
    TTreeResult SetFolderComment(TNodeId folder, const QByteArray& comment);
    // In-place edit may start: not on a trash, and not within 700 ms after a double click.
    bool CanStartRenameInPlace(TNodeId item, qint64 msSinceDoubleClick) const;
    // The text of an in-place edit.
    TTreeResult RenameInPlace(TNodeId item, const QByteArray& name);

    // ---- Deleting --------------------------------------------------------------------------
    bool CanDelete(TNodeId focused) const;
    // Into the trash (folders and records when toTrash) or for good with the item's attachments.
    void DeleteItem(TNodeId item, bool toTrash);
    // "Delete": to the trash, or for good inside a trash or for a group, after the questions.
    TTreeResult Delete(TNodeId item);
    // "Delete beside the Trash": always for good.
    TTreeResult DeleteBesideTrash(TNodeId item);
    bool CanClearTrash(TNodeId focused) const;
    TTreeResult ClearTrash(TNodeId trash);
    bool CanRestore(TNodeId focused) const;
    // Back to the folder path it came from (folders made again when missing), asking before
    // an existing item of the same name takes the trashed one's data.
    TTreeResult RestoreItem(TNodeId item);

    // ---- Moving ----------------------------------------------------------------------------
    bool CanMoveUp(TNodeId item) const;
    // Never past a trash: a trash stays its group's last child.
    bool CanMoveDown(TNodeId item) const;
    TTreeResult MoveUp(TNodeId item);
    TTreeResult MoveDown(TNodeId item);
    // Whether a drag of `item` may be dropped on `target` (within the tree).
    bool CanDrop(TNodeId item, TNodeId target) const;
    // The drop (protected); `copy` when Ctrl alone is held.
    TTreeResult Drop(TNodeId item, TNodeId target, bool copy);
    // "Move to folder...": the dialog's target checks, then the drop.
    TTreeResult MoveToFolder(TNodeId item, TNodeId target, bool copy);

    // ---- Sorting ---------------------------------------------------------------------------
    bool CanSort(TNodeId focused) const;
    TTreeResult Sort(TNodeId item);
    TTreeResult SortAllItems();

    // ---- Bookmarks -------------------------------------------------------------------------
    bool CanBookmark(TNodeId focused, bool on) const;
    TTreeResult SetBookmark(TNodeId record, bool on);
    // At most 22 bookmarked records in tree order (the menus).
    TNodesArray BookmarkMenu() const;

private:
    TNodeId Insert(TNodeId item, const TPasswordEntry& entry, bool save, bool asChild, bool afterFolders);
    bool Protect();
    void SortContainerOf(TNodeId item);
    void ClearBookmarksInTrash(TNodeId trash);
    // Removes the attachments of every record in the subtree (one batch).
    void RemoveAttachmentsOf(TNodeId item);
    void RemoveAttachmentKeys(const std::vector<TAttachmentRef>& refs);
    void ApplyAttachmentChanges(const std::vector<TAttachmentChange>& files);
    // Gives every File value of the records in `copy` a stored copy under a new id.
    void DuplicateAttachments(const std::vector<TNodeId>& copies);
    QByteArray NewId() const;
    TNodeId FocusAfterRemoving(TNodeId item) const;
    // The checks, the questions and the delete of "Delete" and "Delete beside the Trash".
    TTreeResult ConfirmAndDelete(TNodeId item, bool forGood);
    void RemoveForGood(TNodeId item, bool withAttachments);
    TNodeId CopyInGroup(TNodeId item, TNodeId target);
    double Now() const;

    TKVTree& FTree;
    const TOptions& FOptions;
    TSaveScheduler& FSaver;
    TTreeQuestions& FQuestions;
    TStoreKey FStoreKey;
    TGroupTransfer FTransfer;
    TChangeLogApplier FChangeLog;
    std::function<double()> FNow;
    std::function<QByteArray()> FNewId;
    std::function<void(TNodeId)> FScheduleSort;
    bool FAskedFirst = false;
    friend class TAskedFirst;
};

// The edit question asked before an editor opens, valid for the editor's own operation only.
class TAskedFirst {
public:
    explicit TAskedFirst(TTreeOperations& ops) : FOps(ops), FGranted(ops.AskEditFirst()) {
        FOps.FAskedFirst = FGranted;
    }
    ~TAskedFirst() { FOps.FAskedFirst = false; }
    TAskedFirst(const TAskedFirst&) = delete;
    TAskedFirst& operator=(const TAskedFirst&) = delete;
    bool Granted() const { return FGranted; }

private:
    TTreeOperations& FOps;
    bool FGranted;
};

// The attachments a subtree refers to (every valid File value of its records).
std::vector<TAttachmentRef> AttachmentsOf(const TKVTree& tree, TNodeId item);

// The counts the status bar shows.
struct TTreeCounts {
    int Bookmarked = 0;
    int Items = 0; // every item, trashes included
    int Expired = 0;
};
TTreeCounts CountTree(const TKVTree& tree, double now);

} // namespace kv
