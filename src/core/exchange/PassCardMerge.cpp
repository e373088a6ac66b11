/*
 * Merges a pass card that has been read into the tree, through a private plan built in three
 * stages. TMergePlan first picks a compatible top-level group or plans a new one. It then walks
 * the card's items, matching existing folders and records by case-folded name or planning
 * additions, and asks the callback about each existing record. Next it stores file contents in a
 * copy of the attachment store. Only the final Apply step changes the tree. Plan node 0 is the
 * destination, and each node refers to its parent by index into FNodes.
 */
#include "core/exchange/PassCardMerge.h"

#include "core/exchange/PassCardFormat.h"
#include "core/tree/Payload.h"
#include "core/tree/TreeOperations.h"
#include "core/util/SecureMemory.h"

#include <QHash>
#include <QScopeGuard>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kv {
namespace {

QString NameKey(const QByteArray& name) {
    // Case folding makes "Mail" and "MAIL" the same name for every lookup in the plan.
    return QString::fromUtf8(name).toCaseFolded();
}

QByteArray AttachmentKey(const TAttachmentRef& ref) {
    // The lower-cased file name and id form a key for counting how many records point at one
    // stored content.
    return (ref.FileName + Mark() + ref.Id).toLower();
}

// One item of the merge: an item of the tree the card meets, or one the card adds.
struct TPlanNode {
    enum TAction { paNone, paAdd, paReplace };
    // kNoNode marks an item that the card adds.
    TNodeId Existing = kNoNode;
    int Parent = -1;
    // paNone leaves an existing item untouched.
    TAction Action = paNone;
    TNodeKind Kind = nkFolder;
    TPasswordEntry Entry;                          // the data written (paAdd, paReplace)
    std::vector<std::pair<int, QByteArray>> Files; // field index and content to store
    // The names of the children known to the merge, by kind, without regard to case.
    QHash<QString, int> Folders;
    QHash<QString, int> Records;
    // Set once the container's existing children are loaded into Folders and Records, so each
    // container is scanned at most once.
    bool Indexed = false;
    // The tree node after Apply: either the one added or the existing one.
    TNodeId Placed = kNoNode;
};

class TMergePlan {
public:
    TMergePlan(TTreeOperations& ops, const TPassCard& card, const TAskReplace& ask)
        : FOps(ops), FTree(ops.Tree()), FCard(card), FAsk(ask) {}

    // The plan holds copies of card entries and file contents. They are wiped here, which also
    // happens when Run throws partway through.
    ~TMergePlan() {
        for (TPlanNode& node : FNodes) {
            node.Entry.WipeSecrets();
            for (auto& file : node.Files)
                WipeBytes(file.second);
        }
    }

    // The order matters. Placement gathers the files that SealAttachments stores, and Apply needs
    // the field values that storing rewrote with fresh ids.
    TPassCardMergeResult Run(const TStoreKey& storeKey, const std::function<QByteArray()>& newId) {
        ChooseDestination();
        const int carried = PlaceItems();
        SealAttachments(storeKey, newId);
        return Apply(carried);
    }

private:
    void ChooseDestination() {
        TNodeId exact = kNoNode, last = kNoNode;
        for (TNodeId group : FTree.Children(kNoNode)) {
            const TGroupFields& fields = FTree.GroupFields(group);
            // Only a top-level group with the same field names and types can take the card's
            // records.
            if (fields.Names != FCard.Group.Fields || fields.Types != FCard.Group.FieldTypes)
                continue;
            last = group;
            // A compatible group with the card's name wins. Otherwise the last compatible group in
            // child order is used.
            if (exact == kNoNode && FTree.Name(group) == FCard.Group.Name)
                exact = group;
        }
        TPlanNode destination;
        destination.Kind = nkGroup;
        destination.Existing = exact != kNoNode ? exact : last;
        if (destination.Existing == kNoNode) {
            destination.Action = TPlanNode::paAdd;
            destination.Entry = FCard.Group;
            const QByteArray name = FCard.Group.Name;
            // A new group gets a free name: "Mail" is tried first, then "Mail (2)", "Mail (3)" and
            // so on.
            for (int n = 2; FOps.GroupNameExists(destination.Entry.Name); ++n)
                destination.Entry.Name = name + " (" + QByteArray::number(n) + ")";
        }
        FNodes.push_back(std::move(destination));
    }

    // The child of container `parent` of this kind and name, -1 when there is none.
    int FindChild(int parent, TNodeKind kind, const QByteArray& name) {
        // The existing children are indexed lazily, on the first lookup in this container.
        if (!FNodes[size_t(parent)].Indexed) {
            FNodes[size_t(parent)].Indexed = true;
            const TNodeId existing = FNodes[size_t(parent)].Existing;
            if (existing != kNoNode) {
                for (TNodeId child : FTree.Children(existing)) {
                    const TNodeKind childKind = FTree.Kind(child);
                    // Trashes and items of other kinds are never indexed, so card items are never
                    // merged into them.
                    if (childKind != nkFolder && childKind != nkRecord)
                        continue;
                    TPlanNode node;
                    node.Existing = child;
                    node.Parent = parent;
                    node.Kind = childKind;
                    Register(parent, FTree.Name(child), std::move(node));
                }
            }
        }
        // Register may reallocate FNodes, so the container is looked up again after the scan
        // rather than held by reference.
        const TPlanNode& container = FNodes[size_t(parent)];
        const QHash<QString, int>& names = kind == nkFolder ? container.Folders : container.Records;
        return names.value(NameKey(name), -1);
    }

    int Register(int parent, const QByteArray& name, TPlanNode node) {
        const TNodeKind kind = node.Kind;
        const int index = int(FNodes.size());
        FNodes.push_back(std::move(node));
        // The parent is looked up after push_back because the push may have moved it.
        QHash<QString, int>& names = kind == nkFolder ? FNodes[size_t(parent)].Folders : FNodes[size_t(parent)].Records;
        // The first of equal names is the one a lookup finds, as in the tree's own checks.
        if (!names.contains(NameKey(name)))
            names.insert(NameKey(name), index);
        return index;
    }

    int AddNew(int parent, const TPasswordEntry& entry) {
        TPlanNode node;
        node.Parent = parent;
        node.Kind = entry.Kind;
        node.Action = TPlanNode::paAdd;
        node.Entry = entry;
        const int index = Register(parent, entry.Name, std::move(node));
        // An added node has no existing children, so it is marked as indexed and never scanned.
        FNodes[size_t(index)].Indexed = true;
        return index;
    }

    // Decides where every card item goes; returns the plan index of the carried item (-1 for
    // a group card).
    int PlaceItems() {
        // The stack starts with the destination at level 0. Items pop back to their parent by
        // level: after items at levels 1, 2 and 3, a level-2 item pops to the level-1 entry.
        std::vector<std::pair<int, int>> stack{{0, 0}}; // (relative level, plan index)
        std::optional<bool> toAll;
        int carried = -1;
        qsizetype nextContent = 0;
        for (const TPassCard::TItem& item : FCard.Items) {
            while (stack.back().first >= item.Level)
                stack.pop_back();
            const int parent = stack.back().second;
            const TPasswordEntry& entry = item.Entry;
            // The contents of this record's files, taken off the list whatever happens to it.
            std::vector<std::pair<int, QByteArray>> files;
            // File contents are consumed in payload order for every record, including kept ones,
            // so each later record still gets its own files.
            if (entry.Kind == nkRecord) {
                for (int field : CardFileFields(FCard.Group, entry.Fields))
                    files.emplace_back(field, FCard.Contents[nextContent++]);
            }
            int node = FindChild(parent, entry.Kind, entry.Name);
            if (node < 0) {
                node = AddNew(parent, entry);
                FNodes[size_t(node)].Files = std::move(files);
            } else if (entry.Kind == nkFolder) {
                TPlanNode& folder = FNodes[size_t(node)];
                folder.Entry = entry;
                if (folder.Action == TPlanNode::paNone)
                    folder.Action = TPlanNode::paReplace;
            } else {
                bool replace = false;
                // After a "to all" answer the question is not asked again. Without a callback the
                // answer is no.
                if (toAll) {
                    replace = *toAll;
                } else {
                    const TReplaceAnswer answer = FAsk ? FAsk(entry.Name) : raNo;
                    replace = answer == raYes || answer == raYesToAll;
                    if (answer == raYesToAll || answer == raNoToAll)
                        toAll = replace;
                }
                TPlanNode& record = FNodes[size_t(node)];
                if (replace) {
                    // The earlier planned data and files are wiped before being overwritten, so a
                    // record met twice keeps only the last data.
                    record.Entry.WipeSecrets();
                    record.Entry = entry;
                    for (auto& file : record.Files)
                        WipeBytes(file.second);
                    record.Files = std::move(files);
                    if (record.Action == TPlanNode::paNone)
                        record.Action = TPlanNode::paReplace;
                    ++FReplaced;
                } else {
                    for (auto& file : files)
                        WipeBytes(file.second);
                    ++FKept;
                }
            }
            // Every item, whether added, replaced or kept, becomes the parent of the deeper items
            // that follow it.
            stack.emplace_back(item.Level, node);
            // For a folder or record card, the first item placed is the carried item.
            if (carried < 0 && FCard.Kind != nkGroup)
                carried = node;
        }
        return carried;
    }

    // Stores the contents under fresh ids in a copy of the store and removes what replaced
    // records referred to; the tree is not touched yet.
    void SealAttachments(const TStoreKey& storeKey, const std::function<QByteArray()>& newId) {
        std::vector<TAttachmentRef> dropped;
        bool adds = false;
        for (TPlanNode& node : FNodes) {
            // Only records that are added or replaced can bring files or drop them.
            if (node.Kind != nkRecord || node.Action == TPlanNode::paNone)
                continue;
            adds = adds || !node.Files.empty();
            if (node.Action == TPlanNode::paReplace) {
                for (TAttachmentRef& ref : AttachmentsOf(FTree, node.Existing))
                    dropped.push_back(std::move(ref));
            }
        }
        // With nothing to store and nothing to drop, the store is not copied and FStore stays
        // empty.
        if (!adds && dropped.empty())
            return;

        // A content that another record still refers to stays.
        QHash<QByteArray, int> references;
        // References are counted over the attachments of each top-level group, and those of the
        // replaced records are then subtracted. A key left at 0 or below is referred to by no
        // other record.
        for (TNodeId group : FTree.Children(kNoNode)) {
            for (const TAttachmentRef& ref : AttachmentsOf(FTree, group))
                ++references[AttachmentKey(ref)];
        }
        for (const TAttachmentRef& ref : dropped)
            --references[AttachmentKey(ref)];

        // Changes go to a copy, so the tree's store stays as it was until Apply hands over the
        // held contents.
        FStore = FTree.Attachments();
        TAttachmentBatch batch(*FStore, storeKey);
        for (const TAttachmentRef& ref : dropped) {
            const QByteArray key = AttachmentKey(ref);
            if (references.value(key) <= 0) {
                batch.Delete(ref.FileName, ref.Id);
                // Raising the count to 1 makes a second drop of the same key skip the delete.
                references[key] = 1; // deleted once
            }
        }
        for (TPlanNode& node : FNodes) {
            for (auto& [field, content] : node.Files) {
                QByteArray& value = node.Entry.Fields[size_t(field)];
                const TAttachmentRef ref = SplitAttachmentValue(value);
                QByteArray fileName;
                if (!ref.Valid) {
                    // A value that does not parse as an attachment reference is kept as it is, and
                    // its content is not stored.
                    continue; // not an attached file: nothing to store
                }
                if (!SafeAttachmentFileName(ref.FileName, fileName)) {
                    // A file name refused by SafeAttachmentFileName clears the field, so no field
                    // points at content that was never stored.
                    value.clear();
                    continue;
                }
                // The content is stored under a fresh id, so the card's own id never lands in the
                // field.
                const QByteArray id = batch.AddUnderFreshId(fileName, content, newId);
                value = MakeAttachmentValue(fileName, id);
            }
        }
        batch.Commit();
    }

    TPassCardMergeResult Apply(int carried) {
        TPassCardMergeResult result;
        TPlanNode& destination = FNodes.front();
        // A new group is added at the top level and gets a trash of its own.
        if (destination.Action == TPlanNode::paAdd) {
            destination.Placed = FOps.AddItem(kNoNode, destination.Entry, false, false);
            FTree.AddTrash(destination.Placed, TrashCaption());
            result.NewGroup = true;
        } else {
            destination.Placed = destination.Existing;
        }
        // Nodes are in creation order, so every parent is placed before its children. Index 0, the
        // destination, is skipped.
        for (size_t i = 1; i < FNodes.size(); ++i) {
            TPlanNode& node = FNodes[i];
            switch (node.Action) {
            case TPlanNode::paAdd:
                // Added items go after the existing folders of their parent's placed node.
                node.Placed = FOps.AddItemAfterFolders(FNodes[size_t(node.Parent)].Placed, node.Entry, false, true);
                ++result.Added;
                break;
            case TPlanNode::paReplace:
                FOps.ApplyEdit(node.Existing, node.Entry, false);
                node.Placed = node.Existing;
                break;
            case TPlanNode::paNone:
                node.Placed = node.Existing;
                break;
            }
        }
        // This runs only when SealAttachments made a copy. The held contents then replace the
        // tree's in one step.
        if (FStore)
            FTree.Attachments().SetHeld(FStore->Held());
        // The focus is the carried item for a folder or record card, and the destination group
        // otherwise.
        result.Focus = carried < 0 ? destination.Placed : FNodes[size_t(carried)].Placed;
        result.Replaced = FReplaced;
        result.Kept = FKept;
        return result;
    }

    TTreeOperations& FOps;
    TKVTree& FTree;
    const TPassCard& FCard;
    const TAskReplace& FAsk;
    std::vector<TPlanNode> FNodes;
    std::optional<TAttachmentStore> FStore;
    int FReplaced = 0;
    int FKept = 0;
};

} // namespace

TPassCardMergeResult MergePassCard(TTreeOperations& ops, const TStoreKey& storeKey, const TPassCard& card,
                                   const TAskReplace& ask, const std::function<QByteArray()>& newId) {
    TMergePlan plan(ops, card, ask);
    return plan.Run(storeKey, newId);
}

} // namespace kv
