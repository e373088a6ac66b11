// Moving, copying within a group, sorting and bookmarks of TTreeOperations.
#include "core/tree/TreeOperations.h"

#include "core/settings/Options.h"
#include "core/tree/TreeSort.h"

#include <QString>

#include <stdexcept>

namespace kv {
namespace {

// Message keys for the refusals used by several operations below; a refusal used only once names
// its key where it is made.
const QString kReadOnlyKey = QStringLiteral("msgCanNotEditItemBecauseAccountIsReadOnly");
const QString kMoveHereKey = QStringLiteral("msgCanNotMoveItemHere");

} // namespace

// Moving up needs a previous sibling and an item outside any trash. Items under automatic sorting
// keep the sorted order, so they cannot be moved by hand.
bool TTreeOperations::CanMoveUp(TNodeId item) const {
    return FTree.IsValid(item) && !ReadOnly() && FTree.Kind(item) != nkTrash && !FTree.IsInTrash(item) &&
           FTree.Row(item) > 0 && !AutoSorted(item);
}

bool TTreeOperations::CanMoveDown(TNodeId item) const {
    if (!FTree.IsValid(item) || ReadOnly() || FTree.Kind(item) == nkTrash || FTree.IsInTrash(item) || AutoSorted(item))
        return false;
    // A group has no parent, so Parent gives kNoNode and the next sibling is looked up among the
    // top-level groups.
    const TNodeId next = FTree.Child(FTree.Parent(item), FTree.Row(item) + 1);
    // Moving past the trash would put the item where the file cannot keep it.
    return next != kNoNode && FTree.Kind(next) != nkTrash;
}

// Read-only is tested first so the user gets the read-only message. Any other reason CanMoveUp
// fails abandons the move silently.
TTreeResult TTreeOperations::MoveUp(TNodeId item) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanMoveUp(item))
        return TTreeResult::Abandon();
    // Rows count without the item. For an item at row 3, removing it and inserting at row 2 puts
    // it just before its old previous sibling.
    FTree.MoveNode(item, FTree.Parent(item), FTree.Row(item) - 1);
    FSaver.Apply(srMoveWithinGroup, FOptions);
    return TTreeResult::DoneAt(item);
}

TTreeResult TTreeOperations::MoveDown(TNodeId item) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanMoveDown(item))
        return TTreeResult::Abandon();
    // The row counts without the item: its old row + 1 lies after the next sibling.
    FTree.MoveNode(item, FTree.Parent(item), FTree.Row(item) + 1);
    FSaver.Apply(srMoveWithinGroup, FOptions);
    return TTreeResult::DoneAt(item);
}

// A group can only be dropped on another group, which reorders the top level. Other kinds may not
// go onto their own parent, into their own subtree, onto another group's trash, or beside a record
// under the same auto-sorted parent.
bool TTreeOperations::CanDrop(TNodeId item, TNodeId target) const {
    if (!FTree.IsValid(item) || !FTree.IsValid(target) || ReadOnly() || item == target)
        return false;
    const TNodeKind kind = FTree.Kind(item);
    if (kind == nkTrash || FTree.IsInTrash(item) || FTree.IsInTrash(target))
        return false;
    const TNodeKind targetKind = FTree.Kind(target);
    if (kind == nkGroup)
        return targetKind == nkGroup;
    if (target == FTree.Parent(item))
        return false;
    if (targetKind == nkTrash && FTree.GroupOf(target) != FTree.GroupOf(item))
        return false;
    if (FTree.IsInSubtree(target, item))
        return false;
    if (AutoSorted(item) && targetKind == nkRecord && FTree.Parent(target) == FTree.Parent(item))
        return false;
    return true;
}

TTreeResult TTreeOperations::Drop(TNodeId item, TNodeId target, bool copy) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanDrop(item, target))
        return TTreeResult::Refused(kMoveHereKey);
    // When Protect() returns false, the drop is abandoned without a message.
    if (!Protect())
        return TTreeResult::Abandon();
    const TNodeKind kind = FTree.Kind(item);
    const TNodeKind targetKind = FTree.Kind(target);

    // A non-group item whose target lies in another group is handled by the FTransfer callback.
    // Without that callback the drop is refused. After a transfer no node is reported, so the
    // result carries kNoNode.
    if (kind != nkGroup && FTree.GroupOf(target) != FTree.GroupOf(item)) {
        if (!FTransfer)
            return TTreeResult::Refused(kMoveHereKey);
        if (!FTransfer(FTree, item, target, copy))
            return TTreeResult::Abandon();
        FSaver.Apply(srTransferToGroup, FOptions);
        return TTreeResult::DoneAt(kNoNode);
    }

    // Name clashes; an item dropped beside a record at its own depth is not compared.
    const QByteArray& name = FTree.Name(item);
    const bool onRecord = targetKind == nkRecord;
    const bool sameDepth = onRecord && FTree.Level(target) == FTree.Level(item);
    // A folder dropped on a record is checked against the record's siblings. A folder dropped on
    // any other target is checked against that target's children. In both cases the item itself is
    // excluded from the check.
    if (kind == nkFolder && !sameDepth) {
        const bool clash =
            onRecord ? FolderNameExistsBeside(target, name, item) : FolderNameExistsIn(target, name, item);
        if (clash)
            return TTreeResult::Refused(QStringLiteral("msgErrFolderAlreadyExists"));
    }
    if (kind == nkRecord && !sameDepth && RecordNameExists(target, name, item))
        return TTreeResult::Refused(QStringLiteral("msgErrRecordAlreadyExists"));

    // Copying applies only to folder and record targets. For a group or trash target, the code
    // below moves the item.
    if (copy && (targetKind == nkFolder || targetKind == nkRecord)) {
        const TNodeId made = CopyInGroup(item, target);
        FSaver.Apply(srTransferToGroup, FOptions);
        return TTreeResult::DoneAt(made);
    }

    TNodeId parent;
    int row;
    if (onRecord || kind == nkGroup) {
        // Beside the target: before it when it lies above the item, else after it. Rows count
        // as in the list without the item.
        parent = FTree.Parent(target);
        // Example under one parent: the item is at row 1 and the target at row 4. Here before is
        // false, and row goes 4, then 3, then 4. Once the item is removed the target sits at row
        // 3, so the item lands just after it.
        const bool before = FTree.PreOrderIndex(target) < FTree.PreOrderIndex(item);
        row = FTree.Row(target);
        if (FTree.Parent(item) == parent && FTree.Row(item) < row)
            --row;
        if (!before)
            ++row;
    } else if (kind == nkFolder) {
        // A folder becomes the first child of the target folder, group or trash.
        parent = target;
        row = 0;
    } else {
        // Last child, but never after a group's trash.
        parent = target;
        row = FTree.ChildCount(target);
        if (row > 0 && FTree.Kind(FTree.Child(target, row - 1)) == nkTrash)
            --row;
    }
    const bool intoTrash = targetKind == nkTrash;
    // OriginPath reads the item's current ancestors, so it must be recorded before MoveNode
    // changes them.
    if (intoTrash)
        FTree.SetTrashPath(item, FTree.OriginPath(item));
    FTree.MoveNode(item, parent, row);
    // Runs after the move, once the item is inside the trash and its bookmarks can be found there.
    if (intoTrash)
        ClearBookmarksInTrash(target);
    if (kind != nkGroup && AutoSorted(item))
        SortChildren(FTree, parent, false);
    FSaver.Apply(srMoveWithinGroup, FOptions);
    return TTreeResult::DoneAt(item);
}

TNodeId TTreeOperations::CopyInGroup(TNodeId item, TNodeId target) {
    // Copying onto a record places the copy beside the record, in the record's parent.
    const TNodeId container = FTree.Kind(target) == nkRecord ? FTree.Parent(target) : target;
    TUnmaskedEntry rootEntry = FTree.Entry(item);
    rootEntry.Edit().Name = UniqueChildName(FTree, container, rootEntry->Name);
    // The copy never carries a bookmark, so the bookmark count cannot grow by copying.
    rootEntry.Edit().Flag = 0;
    const TNodeId root = FTree.Kind(item) == nkFolder ? Insert(container, *rootEntry, false, true, false)
                                                      : Insert(container, *rootEntry, false, true, true);
    try {
        // The children keep their order below the new folder.
        std::vector<std::pair<TNodeId, TNodeId>> pending{{item, root}};
        // The stack decides only which folder is filled next. Each folder's children are appended
        // with row -1 in their original order. Each TUnmaskedEntry wipes its unmasked secrets at
        // the end of its loop iteration.
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            for (TNodeId child : FTree.Children(from)) {
                TUnmaskedEntry entry = FTree.Entry(child);
                entry.Edit().Name = UniqueChildName(FTree, to, entry->Name);
                entry.Edit().Flag = 0;
                const TNodeId made = FTree.InsertNode(to, -1, *entry);
                if (FTree.Kind(child) == nkFolder)
                    pending.emplace_back(child, made);
            }
        }
        DuplicateAttachments({root});
    } catch (...) {
        // The partial copy is removed with its whole subtree before the exception goes on, so a
        // failed copy leaves the tree unchanged.
        FTree.RemoveNode(root);
        throw;
    }
    return root;
}

// Gives more specific refusals than Drop, such as the own-child message. It accepts only folders
// and groups as targets, then lets Drop check again and perform the move.
TTreeResult TTreeOperations::MoveToFolder(TNodeId item, TNodeId target, bool copy) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!FTree.IsValid(item) || !FTree.IsValid(target))
        return TTreeResult::Refused(kMoveHereKey);
    if (target == item || target == FTree.Parent(item))
        return TTreeResult::Refused(kMoveHereKey);
    if (FTree.IsInSubtree(target, item))
        return TTreeResult::Refused(QStringLiteral("msgCanNotMoveFolderToHisChild"));
    if (FTree.Kind(target) == nkRecord || FTree.Kind(target) == nkTrash || !CanDrop(item, target))
        return TTreeResult::Refused(kMoveHereKey);
    return Drop(item, target, copy);
}

// Sorting applies to a group, folder or trash. It is allowed only while the group at the top of
// the focused node's path has Flag 0.
bool TTreeOperations::CanSort(TNodeId focused) const {
    return FTree.IsValid(focused) && !ReadOnly() && FTree.Kind(focused) != nkRecord &&
           FTree.Flag(FTree.GroupOf(focused)) == 0;
}

TTreeResult TTreeOperations::Sort(TNodeId item) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanSort(item))
        return TTreeResult::Abandon();
    SortChildren(FTree, item, true);
    FSaver.Apply(srMoveWithinGroup, FOptions);
    return TTreeResult::DoneAt(item);
}

TTreeResult TTreeOperations::SortAllItems() {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    // An empty tree has nothing to sort, so the operation is abandoned rather than saved.
    if (FTree.IsEmpty())
        return TTreeResult::Abandon();
    SortAll(FTree);
    FSaver.Apply(srMoveWithinGroup, FOptions);
    return TTreeResult::DoneAt(kNoNode);
}

// The on argument must match the current state. With on true the record's Flag must be 0; with on
// false it must be nonzero. So (Flag == 0) == on.
bool TTreeOperations::CanBookmark(TNodeId focused, bool on) const {
    return FTree.IsValid(focused) && !ReadOnly() && FTree.Kind(focused) == nkRecord && !FTree.IsInTrash(focused) &&
           (FTree.Flag(focused) == 0) == on;
}

TTreeResult TTreeOperations::SetBookmark(TNodeId record, bool on) {
    // Callers must pass a record. This is checked before read-only, so any other kind throws even
    // in a read-only account.
    if (FTree.Kind(record) != nkRecord)
        throw std::logic_error("This is not a record!");
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanBookmark(record, on))
        return TTreeResult::Abandon();
    // The limit counts every bookmarked record, including those inside trashes.
    if (on && FTree.Bookmarks().size() >= size_t(kMaxBookmarks))
        return TTreeResult::Refused(QStringLiteral("msgBookMarksCountMaximumRiched"));
    TUnmaskedEntry entry = FTree.Entry(record);
    entry.Edit().Flag = on ? 1 : 0;
    ApplyEdit(record, *entry, true);
    return TTreeResult::DoneAt(record);
}

} // namespace kv
