#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/RecordModel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kv {

// A node's handle: stable for the node's lifetime (a view may keep it as an internal id). A
// removed node's handle may be given to a later node.
using TNodeId = std::uint32_t;
inline constexpr TNodeId kNoNode = 0xFFFFFFFFu;
// Nodes handed between the tree, search and auto-fill.
using TNodesArray = std::vector<TNodeId>;
// A node and the index of one of its auto-fill items.
struct TNodeWithIndex {
    TNodeId Node = kNoNode;
    int Index = 0;
};
using TNodesArrayWithIndex = std::vector<TNodeWithIndex>;

// The seven ask-master-password flags of an account, in their stored order: AMPEditDeleteItems,
// AMPChangeSettings, AMPResetReadOnly, AMPShowEPW, AMPChangeHint, AMPCopyFieldsExtractFiles,
// AMPAutoFill.
// They are the one source of every master-password question: line 0 of the account's payload.
using TAmpFlags = std::array<bool, 7>;
enum TAmpFlag {
    ampEditDeleteItems,
    ampChangeSettings,
    ampResetReadOnly,
    ampShowEPW,
    ampChangeHint,
    ampCopyFieldsExtractFiles,
    ampAutoFill,
};

// A group's field definitions, which every record below the group uses (records hold none).
struct TGroupFields {
    TRecordFields Names;
    TFieldTypes Types{};
    TRecordFields Defaults;
    // The index of the first empty name (at most 20).
    int Count() const;
    // The index of the first field of `type` among the first Count(), or -1.
    int IndexOfType(std::uint8_t type) const;
};

// A record's content as views into bytes its maker keeps, for building many records without a
// copy per text (reading an account). The values are plain; secret ones are masked on the way
// in. `AutoFill` must be set.
struct TRecordView {
    QByteArrayView Name;
    QByteArrayView Comment;
    QByteArrayView TrashPath;
    std::array<QByteArrayView, kMaxFields> Fields{};
    double LastChanged = 0;
    std::uint16_t ExpirePeriod = 0;
    double ExpireDate = 0;
    std::uint8_t Flag = 0;
    const TAutoFillOptions* AutoFill = nullptr;
};

// A complete, unmasked copy of one node's entry for the length of one access; its secret
// values are wiped when it goes away. Edit() gives a copy to change and hand to SetEntry.
class TUnmaskedEntry {
public:
    explicit TUnmaskedEntry(TPasswordEntry entry) : FEntry(std::move(entry)) {}
    ~TUnmaskedEntry() { FEntry.WipeSecrets(); }
    TUnmaskedEntry(TUnmaskedEntry&&) = default;
    TUnmaskedEntry(const TUnmaskedEntry&) = delete;
    TUnmaskedEntry& operator=(const TUnmaskedEntry&) = delete;
    TUnmaskedEntry& operator=(TUnmaskedEntry&&) = delete;

    const TPasswordEntry& operator*() const { return FEntry; }
    const TPasswordEntry* operator->() const { return &FEntry; }
    TPasswordEntry& Edit() { return FEntry; }

private:
    TPasswordEntry FEntry;
};

// The record tree of an open account: groups at the top, folders and records below them, one
// trash as every group's last child. Holds every entry (secret values masked), the account's
// ask-master-password flags and its still enciphered attachment store.
//
// Structure promises: Parent, Row, Kind, Level, GroupOf are O(1) or O(depth); Children is the
// children in order; every group created through InsertNode/AddTrash keeps its trash (once it
// has one) as its last child, whatever row a caller asks for.
class TKVTree {
public:
    // Masking keys from the current time and random bytes.
    TKVTree();
    explicit TKVTree(TMaskKeys keys);
    ~TKVTree();
    TKVTree(const TKVTree&) = delete;
    TKVTree& operator=(const TKVTree&) = delete;

    // Removes every node (the flags and the attachment store stay).
    void Clear();
    bool IsEmpty() const { return FRoots.empty(); }
    // Live nodes, trashes included.
    int NodeCount() const { return FLiveCount; }

    // ---- Structure -------------------------------------------------------------------------
    bool IsValid(TNodeId id) const;
    // kNoNode for a group.
    TNodeId Parent(TNodeId id) const;
    // The children in order; kNoNode gives the groups.
    const TNodesArray& Children(TNodeId parent) const;
    int ChildCount(TNodeId parent) const { return int(Children(parent).size()); }
    // kNoNode when row is out of range.
    TNodeId Child(TNodeId parent, int row) const;
    // The node's index among its parent's children.
    int Row(TNodeId id) const;
    // Depth: groups 0, their children 1, ...
    int Level(TNodeId id) const;
    TNodeKind Kind(TNodeId id) const;
    // The group at the top of the node's path (the node itself for a group).
    TNodeId GroupOf(TNodeId id) const;
    // The trash among the children of GroupOf(id); kNoNode when the group has none.
    TNodeId TrashOf(TNodeId id) const;
    // True when an ancestor below the top level is a trash (a trash is not in a trash).
    bool IsInTrash(TNodeId id) const;
    // True when `ancestor` is `id` or lies above it.
    bool IsInSubtree(TNodeId id, TNodeId ancestor) const;
    // True when the group's trash is its last child (or it has none and no children).
    bool TrashIsLast(TNodeId group) const;

    // Pre-order: a node, then its children in order, depth first; trashes included.
    // NextPreOrder(kNoNode) is the first node; kNoNode after the last. NextPreOrderSkip skips
    // the node's subtree.
    TNodeId NextPreOrder(TNodeId id) const;
    TNodeId NextPreOrderSkip(TNodeId id) const;
    // Calls `visit(id, level)` for every node in pre-order.
    void ForEachPreOrder(const std::function<void(TNodeId, int)>& visit) const;
    // The index in pre-order counted from 0 over all nodes (the expanded-state key); O(n).
    int PreOrderIndex(TNodeId id) const;
    TNodeId NodeAtPreOrderIndex(int index) const;

    // The node at `path`, names joined by "/" from the group down (a trash by its name);
    // exact names first, else without regard to case; a name that leads further skips records.
    // kNoNode when nothing matches.
    TNodeId FindPath(const QByteArray& path) const;
    // Names from the group down joined by "/".
    QByteArray PathOf(TNodeId id) const;
    // "\r", then each ancestor's name and "\r" prepended, up to the group (not included).
    QByteArray OriginPath(TNodeId id) const;

    // ---- Entry reads (no unmasking) --------------------------------------------------------
    QByteArray Name(TNodeId id) const;
    std::uint8_t Flag(TNodeId id) const;
    QByteArray Comment(TNodeId id) const;
    QByteArray TrashPath(TNodeId id) const;
    // The name and comment without a copy, for walks over many nodes: valid only until the
    // node's texts change.
    QByteArrayView NameView(TNodeId id) const;
    QByteArrayView CommentView(TNodeId id) const;
    double LastChanged(TNodeId id) const;
    std::uint16_t ExpirePeriod(TNodeId id) const;
    double ExpireDate(TNodeId id) const;
    const TAutoFillOptions& AutoFill(TNodeId id) const;
    // The field definitions of GroupOf(id) (a trash keeps its group's).
    const TGroupFields& GroupFields(TNodeId id) const;
    // True when the record's value at `index` is not empty.
    bool HasFieldValue(TNodeId id, int index) const;
    // The unmasked value of a record's field (empty for other kinds or out of range).
    QByteArray FieldValue(TNodeId id, int index) const;
    // The first field of a record, from `first` on, whose value is not empty and passes
    // `test(index, value)`; -1 when none does (or the node is not a record). Made for walks over
    // many records: a plain value is the stored one, a masked one is unmasked into `scratch`,
    // whose storage is reused from value to value (the caller wipes it when the walk ends).
    int FirstFieldWhere(TNodeId id, int first, QByteArray& scratch,
                        const std::function<bool(int, const QByteArray&)>& test) const;
    // The whole entry, unmasked, with the group's types and defaults filled in for a record.
    TUnmaskedEntry Entry(TNodeId id) const;

    // ---- Changes ---------------------------------------------------------------------------
    // Writes the entry into the node; the node's kind stays. For a record, FieldTypes and
    // DefaultValues are ignored (they are the group's). For a group, field names, types and
    // defaults are replaced; when the set of masked fields changes, the values of every record
    // of the group are re-masked for the new types.
    void SetEntry(TNodeId id, const TPasswordEntry& entry);
    void SetName(TNodeId id, const QByteArray& name);
    void SetFlag(TNodeId id, std::uint8_t flag);
    void SetComment(TNodeId id, const QByteArray& comment);
    void SetTrashPath(TNodeId id, const QByteArray& trashPath);
    void SetFieldValue(TNodeId id, int index, const QByteArray& value);

    // Makes room for `nodes` nodes in all, so that reading a large account grows nothing.
    void Reserve(int nodes);

    // Makes a node from the entry (of kind group, folder or record) and inserts it at `row`
    // among `parent`'s children (-1: at the end). A group goes to the top level (parent must
    // be kNoNode); a folder or record needs a group or folder as parent (or a trash); a row
    // past a group's trash lands just before the trash. Raises std::logic_error for a parent
    // that cannot hold the kind.
    TNodeId InsertNode(TNodeId parent, int row, const TPasswordEntry& entry);
    // Makes a record from `record` as the last child of `parent` (before a group's trash); the
    // same checks as InsertNode.
    TNodeId AppendRecord(TNodeId parent, const TRecordView& record);
    // Makes the group's trash as its last child, named `name`; returns the existing one when
    // the group has a trash already.
    TNodeId AddTrash(TNodeId group, const QByteArray& name);
    // Removes the node and its subtree. Attachments are not touched.
    void RemoveNode(TNodeId id);
    // Moves the node with its subtree to `row` among `newParent`'s children (-1: at the end;
    // the row counts as in the list without the node; never past a group's trash). Raises
    // std::logic_error for a move into its own subtree or into a parent of the wrong kind.
    void MoveNode(TNodeId id, TNodeId newParent, int row);
    // Puts the children of `parent` in the given order (a permutation of Children(parent));
    // a group's trash is kept last. Raises std::logic_error for anything but a permutation.
    void ReorderChildren(TNodeId parent, const TNodesArray& order);

    // ---- Queries ---------------------------------------------------------------------------
    bool IsExpired(TNodeId id, double now) const;
    // Expired records outside the trashes.
    int ExpiredCount(double now) const;
    // Every record with Flag set, in tree order, trashes included.
    TNodesArray Bookmarks() const;

    // ---- Account data held by the tree -----------------------------------------------------
    const TAmpFlags& AmpFlags() const { return FAmpFlags; }
    // Whether the account asks the master password before the kind of action `flag` names.
    bool AsksMasterPassword(TAmpFlag flag) const { return FAmpFlags[size_t(flag)]; }
    void SetAmpFlags(const TAmpFlags& flags) { FAmpFlags = flags; }
    TAttachmentStore& Attachments() { return FAttachments; }
    const TAttachmentStore& Attachments() const { return FAttachments; }
    const TMaskKeys& MaskKeys() const { return FKeys; }

    // Raised after a load and after a save.
    std::function<void()> OnUpdateBookmarksInMenuRequest;
    std::function<void(int expiredCount)> OnUpdateExpiredRecordCount;
    // Raised after a save that made the account's key derivation as costly as new files get.
    std::function<void()> OnKeyDerivationRaised;

private:
    struct TNode;
    TNode& NodeRef(TNodeId id);
    const TNode& NodeRef(TNodeId id) const;
    TNodeId NewNode();
    void FreeSubtree(TNodeId id);
    void Attach(TNodeId id, TNodeId parent, int row);
    void Detach(TNodeId id);
    void Renumber(TNodesArray& children, int from);
    TNodesArray& ChildrenRef(TNodeId parent);
    void StoreEntry(TNode& node, const TPasswordEntry& entry, const TGroupFields* fields);
    // Stores a node's texts (see the text order in TNode) and masks a record's secret values.
    void StoreTexts(TNode& node, const QByteArrayView* texts, int count, const TGroupFields* fields);
    void CheckParentFor(TNodeKind kind, TNodeId parent) const;
    // Masks (or unmasks: masking twice gives the value back) one stored text in place.
    void MaskText(TNode& node, int index) const;
    // Options equal to the last ones stored share their copy.
    std::shared_ptr<const TAutoFillOptions> SharedAutoFill(const TAutoFillOptions& options);
    void RemaskGroup(TNodeId group, const TFieldTypes& oldTypes, const TFieldTypes& newTypes);
    // Re-masks the values, from `first` up to `end` in pre-order, of every field that is secret
    // under one of the two type lists and plain under the other.
    void RemaskNodes(TNodeId first, TNodeId end, const TFieldTypes& oldTypes, const TFieldTypes& newTypes);

    TMaskKeys FKeys;
    std::vector<TNode> FNodes;
    std::vector<TNodeId> FFree;
    TNodesArray FRoots;
    int FLiveCount = 0;
    TAmpFlags FAmpFlags{};
    TAttachmentStore FAttachments;
    std::shared_ptr<const TAutoFillOptions> FLastAutoFill;
};

// `name`, else `name (1)`, `name (2)`, ... whichever no item of `container` (kNoNode: the top
// level) has; names compared exactly.
QByteArray UniqueChildName(const TKVTree& tree, TNodeId container, const QByteArray& name);

} // namespace kv
