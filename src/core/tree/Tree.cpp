/*
 * Holds the account tree as a flat vector of nodes addressed by TNodeId. Each parent keeps an
 * ordered list of its children, and each node keeps its row in that list; the groups form the top
 * level in FRoots. Removed slots are recycled through FFree, so an id means something only while
 * IsValid says its node is alive. Walks use NextPreOrder and NextPreOrderSkip without recursion.
 * Secret field values stay masked with FKeys according to their group's field types and are
 * unmasked only on the way out; changing a group's types or moving items to another group re-masks
 * the values concerned.
 */
#include "core/tree/Tree.h"

#include "core/tree/PackedTexts.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <sodium.h>

namespace kv {

namespace {

// Unmasks a stored value into the scratch's own storage by a byte copy: the scratch never
// shares a stored value, so walks over many values allocate only when it has to grow.
const QByteArray& UnmaskedInto(QByteArray& scratch, QByteArrayView stored, const TMaskKeys& keys) {
    scratch.resize(stored.size());
    std::memcpy(scratch.data(), stored.data(), size_t(stored.size()));
    // Only the copy in `scratch` is unmasked; the stored bytes stay masked.
    MaskValue(scratch, keys);
    return scratch;
}

// Where a node's texts lie among its packed texts: name, comment and trash path, then a
// record's values.
enum TTextIndex { tiName, tiComment, tiTrashPath, tiFirstValue };

} // namespace

// One node, kept small: a million records must fit in memory a few times over. Its texts lie in
// one block (see TTextIndex); records keep their secret values masked, and their types and
// defaults are their group's (Group is set on groups only). Nodes with equal auto-fill options
// share one copy, as most records carry their group's default.
struct TKVTree::TNode {
    // kNoNode for groups, which lie at the top level.
    TNodeId Parent = kNoNode;
    // The index in the parent's child list. Renumber keeps it in step after every insert, removal
    // and reorder, and navigation trusts it without searching.
    std::uint32_t Row = 0;
    TNodeKind Kind = nkRecord;
    // False for a freed slot waiting in FFree; IsValid relies on it.
    bool Alive = false;
    // Nonzero marks a record as a bookmark (see Bookmarks).
    std::uint8_t Flag = 0;
    std::uint16_t ExpirePeriod = 0;
    double LastChanged = 0;
    double ExpireDate = 0;
    TPackedTexts Texts;
    // Null reads as kNoAutoFill.
    std::shared_ptr<const TAutoFillOptions> AutoFill;
    // Kept behind a pointer so that a reference to a group's fields stays valid while FNodes
    // grows.
    std::unique_ptr<TGroupFields> Group;
    TNodesArray Children;

    QByteArrayView Text(int index) const { return Texts.At(index); }
    // The number of stored values after the three leading texts; 0 for nodes that store only those
    // three.
    int ValueCount() const { return std::max(Texts.Count() - tiFirstValue, 0); }
};

// The first empty name ends the count. For example, with names in fields 0, 1 and 3 and field 2
// empty, the count is 2.
int TGroupFields::Count() const {
    for (int i = 0; i < kMaxFields; ++i) {
        if (Names[i].isEmpty())
            return i;
    }
    return kMaxFields;
}

// Searches only the counted fields and returns -1 when none of them has the type.
int TGroupFields::IndexOfType(std::uint8_t type) const {
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        if (Types[i] == type)
            return i;
    }
    return -1;
}

namespace {

// Returned by reference for nodes without their own options or group fields, so callers always get
// an object to read.
const TAutoFillOptions kNoAutoFill;
const TGroupFields kNoFields;

} // namespace

// Makes the mask keys from the current day number.
TKVTree::TKVTree() : TKVTree(TMaskKeys::Make(NowDayNumber())) {}

TKVTree::TKVTree(TMaskKeys keys) : FKeys(std::move(keys)) {}

TKVTree::~TKVTree() {
    Clear();
}

void TKVTree::Clear() {
    // Secret values are wiped as their nodes go (see TPackedTexts).
    FNodes.clear();
    // Returns the vector's memory as well as its elements.
    FNodes.shrink_to_fit();
    FLastAutoFill.reset();
    FFree.clear();
    FRoots.clear();
    FLiveCount = 0;
}

TKVTree::TNode& TKVTree::NodeRef(TNodeId id) {
    if (!IsValid(id))
        throw std::logic_error("Invalid tree node");
    return FNodes[id];
}

const TKVTree::TNode& TKVTree::NodeRef(TNodeId id) const {
    if (!IsValid(id))
        throw std::logic_error("Invalid tree node");
    return FNodes[id];
}

// An id past the vector, or an id of a freed slot, is invalid. kNoNode is always invalid, because
// NewNode never lets the vector grow to that size.
bool TKVTree::IsValid(TNodeId id) const {
    return id < FNodes.size() && FNodes[id].Alive;
}

TNodeId TKVTree::Parent(TNodeId id) const {
    return NodeRef(id).Parent;
}

const TNodesArray& TKVTree::Children(TNodeId parent) const {
    // kNoNode as the parent gives the list of groups.
    return parent == kNoNode ? FRoots : NodeRef(parent).Children;
}

TNodesArray& TKVTree::ChildrenRef(TNodeId parent) {
    return parent == kNoNode ? FRoots : NodeRef(parent).Children;
}

TNodeId TKVTree::Child(TNodeId parent, int row) const {
    const TNodesArray& children = Children(parent);
    // A row outside the list gives kNoNode instead of throwing.
    return row >= 0 && row < int(children.size()) ? children[size_t(row)] : kNoNode;
}

int TKVTree::Row(TNodeId id) const {
    return int(NodeRef(id).Row);
}

// Groups are at level 0, their children at level 1, and so on.
int TKVTree::Level(TNodeId id) const {
    int level = 0;
    for (TNodeId up = NodeRef(id).Parent; up != kNoNode; up = FNodes[up].Parent)
        ++level;
    return level;
}

TNodeKind TKVTree::Kind(TNodeId id) const {
    return NodeRef(id).Kind;
}

TNodeId TKVTree::GroupOf(TNodeId id) const {
    // NodeRef only checks the id; the loop then climbs to the top-level ancestor.
    NodeRef(id);
    while (FNodes[id].Parent != kNoNode)
        id = FNodes[id].Parent;
    return id;
}

TNodeId TKVTree::TrashOf(TNodeId id) const {
    const TNodesArray& children = FNodes[GroupOf(id)].Children;
    // The trash is kept last; look further only for trees built by hand in another order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (FNodes[*it].Kind == nkTrash)
            return *it;
    }
    return kNoNode;
}

bool TKVTree::IsInTrash(TNodeId id) const {
    // The walk starts at the parent, so a trash itself is not counted as lying in a trash.
    for (TNodeId up = NodeRef(id).Parent; up != kNoNode; up = FNodes[up].Parent) {
        if (FNodes[up].Kind == nkTrash)
            return true;
    }
    return false;
}

bool TKVTree::IsInSubtree(TNodeId id, TNodeId ancestor) const {
    // A node counts as lying in its own subtree. MoveNode relies on this to refuse a move of an
    // item into itself.
    for (TNodeId up = id; up != kNoNode; up = NodeRef(up).Parent) {
        if (up == ancestor)
            return true;
    }
    return false;
}

bool TKVTree::TrashIsLast(TNodeId group) const {
    const TNodesArray& children = NodeRef(group).Children;
    for (size_t i = 0; i < children.size(); ++i) {
        // Also true when the group has no trash.
        if (FNodes[children[i]].Kind == nkTrash && i + 1 != children.size())
            return false;
    }
    return true;
}

// Returns the first child, otherwise the next sibling, otherwise the next sibling of the nearest
// ancestor that has one. For G holding F (with R1) and then R2, the order is G, F, R1, R2.
TNodeId TKVTree::NextPreOrder(TNodeId id) const {
    if (id == kNoNode)
        return FRoots.empty() ? kNoNode : FRoots.front();
    const TNode& node = NodeRef(id);
    if (!node.Children.empty())
        return node.Children.front();
    return NextPreOrderSkip(id);
}

// Same as NextPreOrder without entering the children of `id`: the item after its whole subtree, or
// kNoNode after the last group.
TNodeId TKVTree::NextPreOrderSkip(TNodeId id) const {
    while (id != kNoNode) {
        const TNode& node = NodeRef(id);
        const TNodesArray& siblings = Children(node.Parent);
        // Row is the node's index among its siblings, so the next sibling is found without a
        // search.
        if (node.Row + 1 < siblings.size())
            return siblings[node.Row + 1];
        id = node.Parent;
    }
    return kNoNode;
}

void TKVTree::ForEachPreOrder(const std::function<void(TNodeId, int)>& visit) const {
    // An explicit stack of (children list, next index) keeps deep trees off the call stack.
    std::vector<std::pair<const TNodesArray*, size_t>> stack;
    stack.emplace_back(&FRoots, 0);
    while (!stack.empty()) {
        // `next` is advanced before any push, because emplace_back can reallocate the stack and
        // leave this binding dangling.
        auto& [children, next] = stack.back();
        if (next >= children->size()) {
            stack.pop_back();
            continue;
        }
        const TNodeId id = (*children)[next++];
        // Groups get level 0, as their list is the first entry on the stack.
        const int level = int(stack.size()) - 1;
        visit(id, level);
        if (!FNodes[id].Children.empty())
            stack.emplace_back(&FNodes[id].Children, 0);
    }
}

// A linear walk from the start of the tree; -1 when the id is not found.
int TKVTree::PreOrderIndex(TNodeId id) const {
    int index = 0;
    for (TNodeId at = NextPreOrder(kNoNode); at != kNoNode; at = NextPreOrder(at), ++index) {
        if (at == id)
            return index;
    }
    return -1;
}

TNodeId TKVTree::NodeAtPreOrderIndex(int index) const {
    if (index < 0)
        return kNoNode;
    TNodeId at = NextPreOrder(kNoNode);
    // Stops early at the end of the tree, so an index past the last item gives kNoNode.
    for (int i = 0; i < index && at != kNoNode; ++i)
        at = NextPreOrder(at);
    return at;
}

TNodeId TKVTree::FindPath(const QByteArray& path) const {
    // Each '/'-separated segment names one level. A name containing '/' cannot be reached, and an
    // empty path looks for an item with an empty name.
    const QList<QByteArray> names = path.split('/');
    TNodeId at = kNoNode;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        TNodeId exact = kNoNode;
        TNodeId folded = kNoNode;
        const QByteArray lower = names[i].toLower();
        for (TNodeId child : Children(at)) {
            const TNode& node = FNodes[child];
            // Only the last segment may name a record, because records cannot hold anything.
            if (!last && node.Kind == nkRecord)
                continue;
            const QByteArrayView name = node.Text(tiName);
            if (name == names[i]) {
                exact = child;
                break;
            }
            // The first case-insensitive match is kept as a fallback, while an exact match
            // anywhere among the children wins. For example, "Mail/Work" finds a folder "work"
            // when no "Work" exists.
            if (folded == kNoNode && name.size() == lower.size() && name.toByteArray().toLower() == lower)
                folded = child;
        }
        at = exact != kNoNode ? exact : folded;
        if (at == kNoNode)
            return kNoNode;
    }
    return at;
}

QByteArray TKVTree::PathOf(TNodeId id) const {
    QByteArray path = NodeRef(id).Text(tiName).toByteArray();
    for (TNodeId up = FNodes[id].Parent; up != kNoNode; up = FNodes[up].Parent)
        path = FNodes[up].Text(tiName).toByteArray() + '/' + path;
    return path;
}

QByteArray TKVTree::OriginPath(TNodeId id) const {
    // Starts with '\r' and prepends '\r' and the name of each ancestor below the group; the group
    // and the node itself are left out. A record under G/F1/F2 gives "\rF1\rF2\r".
    QByteArray path = "\r";
    for (TNodeId up = NodeRef(id).Parent; up != kNoNode && FNodes[up].Parent != kNoNode; up = FNodes[up].Parent)
        path = '\r' + FNodes[up].Text(tiName).toByteArray() + path;
    return path;
}

QByteArray TKVTree::Name(TNodeId id) const {
    return NodeRef(id).Text(tiName).toByteArray();
}

QByteArrayView TKVTree::NameView(TNodeId id) const {
    return NodeRef(id).Text(tiName);
}

std::uint8_t TKVTree::Flag(TNodeId id) const {
    return NodeRef(id).Flag;
}

QByteArray TKVTree::Comment(TNodeId id) const {
    return NodeRef(id).Text(tiComment).toByteArray();
}

QByteArrayView TKVTree::CommentView(TNodeId id) const {
    return NodeRef(id).Text(tiComment);
}

QByteArray TKVTree::TrashPath(TNodeId id) const {
    return NodeRef(id).Text(tiTrashPath).toByteArray();
}

double TKVTree::LastChanged(TNodeId id) const {
    return NodeRef(id).LastChanged;
}

std::uint16_t TKVTree::ExpirePeriod(TNodeId id) const {
    return NodeRef(id).ExpirePeriod;
}

double TKVTree::ExpireDate(TNodeId id) const {
    return NodeRef(id).ExpireDate;
}

const TAutoFillOptions& TKVTree::AutoFill(TNodeId id) const {
    const TNode& node = NodeRef(id);
    return node.AutoFill ? *node.AutoFill : kNoAutoFill;
}

const TGroupFields& TKVTree::GroupFields(TNodeId id) const {
    // Every node reads its top-level group's fields; a group without them reads as the empty
    // kNoFields.
    const TNode& group = FNodes[GroupOf(id)];
    return group.Group ? *group.Group : kNoFields;
}

bool TKVTree::HasFieldValue(TNodeId id, int index) const {
    const TNode& node = NodeRef(id);
    return node.Kind == nkRecord && index >= 0 && index < kMaxFields && !node.Text(tiFirstValue + index).isEmpty();
}

QByteArray TKVTree::FieldValue(TNodeId id, int index) const {
    const TNode& node = NodeRef(id);
    if (node.Kind != nkRecord || index < 0 || index >= kMaxFields)
        return {};
    // Copied before unmasking, so the stored bytes stay masked.
    QByteArray value = node.Text(tiFirstValue + index).toByteArray();
    if (IsMaskedFieldType(GroupFields(id).Types[size_t(index)]))
        MaskValue(value, FKeys);
    return value;
}

int TKVTree::FirstFieldWhere(TNodeId id, int first, QByteArray& scratch,
                             const std::function<bool(int, const QByteArray&)>& test) const {
    const TNode& node = NodeRef(id);
    if (node.Kind != nkRecord)
        return -1;
    const TFieldTypes& types = GroupFields(id).Types;
    // A negative `first` is treated as 0. The text index is offset by tiFirstValue, and empty
    // values are never passed to `test`.
    const int found = node.Texts.FindText(tiFirstValue + std::max(first, 0), [&](int index, QByteArrayView stored) {
        const int i = index - tiFirstValue;
        if (i >= kMaxFields || stored.isEmpty())
            return false;
        if (IsMaskedFieldType(types[size_t(i)]))
            return test(i, UnmaskedInto(scratch, stored, FKeys));
        // A plain value is handed over without a copy; the test must not keep it.
        return test(i, QByteArray::fromRawData(stored.data(), stored.size()));
    });
    // Converts the text index back to a field number from 0 to kMaxFields-1, or gives -1 when
    // nothing passed the test.
    return found < 0 ? -1 : found - tiFirstValue;
}

TUnmaskedEntry TKVTree::Entry(TNodeId id) const {
    const TNode& node = NodeRef(id);
    TPasswordEntry entry;
    entry.Name = node.Text(tiName).toByteArray();
    entry.Kind = node.Kind;
    entry.Comment = node.Text(tiComment).toByteArray();
    entry.LastChanged = node.LastChanged;
    entry.ExpirePeriod = node.ExpirePeriod;
    entry.ExpireDate = node.ExpireDate;
    entry.AutoFill = AutoFill(id);
    entry.Flag = node.Flag;
    entry.TrashPath = node.Text(tiTrashPath).toByteArray();
    // Groups, trashes and records carry their group's types and defaults. Only a group also
    // carries the field names, because a record uses Fields for its values instead; folders get
    // neither.
    if (node.Kind == nkGroup || node.Kind == nkTrash || node.Kind == nkRecord) {
        const TGroupFields& fields = GroupFields(id);
        entry.FieldTypes = fields.Types;
        entry.DefaultValues = fields.Defaults;
        if (node.Kind == nkGroup)
            entry.Fields = fields.Names;
    }
    TUnmaskedEntry result(std::move(entry));
    if (node.Kind == nkRecord) {
        // The values are unmasked only into the result's own entry.
        TPasswordEntry& out = result.Edit();
        // Limited to kMaxFields, and to the number of values the node actually stores.
        const int count = std::min(node.ValueCount(), int(kMaxFields));
        for (int i = 0; i < count; ++i) {
            out.Fields[size_t(i)] = node.Text(tiFirstValue + i).toByteArray();
            if (IsMaskedFieldType(out.FieldTypes[size_t(i)]))
                MaskValue(out.Fields[size_t(i)], FKeys);
        }
    }
    return result;
}

void TKVTree::StoreEntry(TNode& node, const TPasswordEntry& entry, const TGroupFields* fields) {
    node.LastChanged = entry.LastChanged;
    node.ExpirePeriod = entry.ExpirePeriod;
    node.ExpireDate = entry.ExpireDate;
    node.AutoFill = SharedAutoFill(entry.AutoFill);
    node.Flag = entry.Flag;
    // The three leading texts come first. Only a record adds its kMaxFields values, so other kinds
    // store exactly three texts.
    QByteArrayView texts[tiFirstValue + kMaxFields] = {entry.Name, entry.Comment, entry.TrashPath};
    int count = tiFirstValue;
    if (node.Kind == nkGroup) {
        // Created on the first store; later stores overwrite it in place, so the pointer and any
        // references to it stay valid.
        if (!node.Group)
            node.Group = std::make_unique<TGroupFields>();
        node.Group->Names = entry.Fields;
        node.Group->Types = entry.FieldTypes;
        node.Group->Defaults = entry.DefaultValues;
    } else if (node.Kind == nkRecord) {
        for (int i = 0; i < kMaxFields; ++i)
            texts[tiFirstValue + i] = entry.Fields[size_t(i)];
        count += kMaxFields;
    }
    StoreTexts(node, texts, count, fields);
}

void TKVTree::StoreTexts(TNode& node, const QByteArrayView* texts, int count, const TGroupFields* fields) {
    // The texts are packed in clear first; the values of masked fields are then masked in place.
    node.Texts.Assign(texts, count);
    // With a null `fields`, nothing is masked. SetEntry passes null only for groups, which store
    // no values.
    if (node.Kind == nkRecord && fields) {
        node.Texts.ForEachMutable([&](int index, char* bytes, qsizetype size) {
            const int i = index - tiFirstValue;
            if (i >= 0 && i < kMaxFields && bytes && IsMaskedFieldType(fields->Types[size_t(i)]))
                MaskBytes(bytes, size, FKeys);
        });
    }
}

void TKVTree::MaskText(TNode& node, int index) const {
    qsizetype size = 0;
    // Masks the stored bytes in place; nothing happens when MutableAt gives no bytes.
    if (char* bytes = node.Texts.MutableAt(index, size))
        MaskBytes(bytes, size, FKeys);
}

std::shared_ptr<const TAutoFillOptions> TKVTree::SharedAutoFill(const TAutoFillOptions& options) {
    // Only the last distinct options are remembered. A run of equal options, such as records
    // loaded one after another, share one object, while options that alternate each get a new
    // copy.
    if (!FLastAutoFill || !(*FLastAutoFill == options))
        FLastAutoFill = std::make_shared<const TAutoFillOptions>(options);
    return FLastAutoFill;
}

void TKVTree::RemaskGroup(TNodeId group, const TFieldTypes& oldTypes, const TFieldTypes& newTypes) {
    // Only a change in whether a field is masked needs work; a change between two masked types, or
    // between two plain ones, keeps the stored bytes.
    bool same = true;
    for (int i = 0; i < kMaxFields; ++i)
        same = same && IsMaskedFieldType(oldTypes[size_t(i)]) == IsMaskedFieldType(newTypes[size_t(i)]);
    if (same)
        return;
    // Covers the group's descendants only. The range is empty for a group without children,
    // because both ends are then the same item.
    RemaskNodes(NextPreOrder(group), NextPreOrderSkip(group), oldTypes, newTypes);
}

// MaskText is applied once to each value whose masked state differs between the two type sets,
// both when a field becomes masked and when it stops being masked.
void TKVTree::RemaskNodes(TNodeId first, TNodeId end, const TFieldTypes& oldTypes, const TFieldTypes& newTypes) {
    for (TNodeId at = first; at != end; at = NextPreOrder(at)) {
        TNode& node = FNodes[at];
        if (node.Kind != nkRecord)
            continue;
        const int count = std::min(node.ValueCount(), int(kMaxFields));
        for (int i = 0; i < count; ++i) {
            if (IsMaskedFieldType(oldTypes[size_t(i)]) != IsMaskedFieldType(newTypes[size_t(i)]))
                MaskText(node, tiFirstValue + i);
        }
    }
}

void TKVTree::SetEntry(TNodeId id, const TPasswordEntry& entry) {
    TNode& node = NodeRef(id);
    if (node.Kind == nkGroup) {
        // Copied before StoreEntry overwrites the group's types.
        const TFieldTypes oldTypes = node.Group ? node.Group->Types : TFieldTypes{};
        StoreEntry(node, entry, nullptr);
        RemaskGroup(id, oldTypes, entry.FieldTypes);
        return;
    }
    const TGroupFields& fields = GroupFields(id);
    StoreEntry(FNodes[id], entry, &fields);
}

void TKVTree::SetName(TNodeId id, const QByteArray& name) {
    // Neither LastChanged nor any other field changes with the name.
    NodeRef(id).Texts.Set(tiName, name);
}

void TKVTree::SetFlag(TNodeId id, std::uint8_t flag) {
    NodeRef(id).Flag = flag;
}

void TKVTree::SetComment(TNodeId id, const QByteArray& comment) {
    NodeRef(id).Texts.Set(tiComment, comment);
}

void TKVTree::SetTrashPath(TNodeId id, const QByteArray& trashPath) {
    NodeRef(id).Texts.Set(tiTrashPath, trashPath);
}

void TKVTree::SetFieldValue(TNodeId id, int index, const QByteArray& value) {
    TNode& node = NodeRef(id);
    // Throws for non-records and for indexes outside 0 to kMaxFields-1, instead of ignoring them
    // as FieldValue does.
    if (node.Kind != nkRecord || index < 0 || index >= kMaxFields)
        throw std::logic_error("This is not a record!");
    // The clear value is stored first and then masked in place when its field type asks for
    // masking.
    node.Texts.Set(tiFirstValue + index, value);
    if (IsMaskedFieldType(GroupFields(id).Types[size_t(index)]))
        MaskText(node, tiFirstValue + index);
}

void TKVTree::Reserve(int nodes) {
    if (nodes > 0)
        FNodes.reserve(size_t(nodes));
}

TNodeId TKVTree::NewNode() {
    TNodeId id;
    // Freed ids are reused last-freed first, so an id stored elsewhere can come to name a
    // different node after a removal.
    if (!FFree.empty()) {
        id = FFree.back();
        FFree.pop_back();
    } else {
        // The vector never grows to kNoNode, so kNoNode never becomes a valid id.
        if (FNodes.size() >= kNoNode)
            throw std::length_error("Too many tree nodes");
        id = TNodeId(FNodes.size());
        // This can reallocate FNodes and invalidate every TNode reference taken before the call.
        FNodes.emplace_back();
    }
    FNodes[id].Alive = true;
    ++FLiveCount;
    return id;
}

void TKVTree::Renumber(TNodesArray& children, int from) {
    // Rows before `from` are unchanged by an insert or erase at `from`, so only the rest are
    // renumbered.
    for (size_t i = size_t(std::max(from, 0)); i < children.size(); ++i)
        FNodes[children[i]].Row = std::uint32_t(i);
}

void TKVTree::Attach(TNodeId id, TNodeId parent, int row) {
    TNodesArray& children = ChildrenRef(parent);
    int limit = int(children.size());
    // Nothing goes after a group's trash.
    if (parent != kNoNode && FNodes[parent].Kind == nkGroup && FNodes[id].Kind != nkTrash && !children.empty() &&
        FNodes[children.back()].Kind == nkTrash)
        --limit;
    // Any row out of range, -1 included, appends the node before the trash. For example, with
    // children [F, R, Trash], row -1 inserts at row 2.
    if (row < 0 || row > limit)
        row = limit;
    children.insert(children.begin() + row, id);
    FNodes[id].Parent = parent;
    Renumber(children, row);
}

void TKVTree::Detach(TNodeId id) {
    TNode& node = FNodes[id];
    TNodesArray& children = ChildrenRef(node.Parent);
    const int row = int(node.Row);
    // The node stays alive with its subtree; only its link to the parent is cut.
    children.erase(children.begin() + row);
    Renumber(children, row);
    node.Parent = kNoNode;
}

void TKVTree::CheckParentFor(TNodeKind kind, TNodeId parent) const {
    // A trash can be made only by AddTrash. A folder or record may lie under a group, a folder or
    // a trash, but never under a record.
    if (kind == nkGroup) {
        if (parent != kNoNode)
            throw std::logic_error("A group belongs to the top level");
    } else if (kind == nkFolder || kind == nkRecord) {
        if (parent == kNoNode || FNodes.size() <= parent || !FNodes[parent].Alive || FNodes[parent].Kind == nkRecord)
            throw std::logic_error("This item cannot hold a folder or record");
    } else {
        throw std::logic_error("Use AddTrash to make a trash");
    }
}

TNodeId TKVTree::InsertNode(TNodeId parent, int row, const TPasswordEntry& entry) {
    CheckParentFor(entry.Kind, parent);
    const TNodeId id = NewNode();
    TNode& node = FNodes[id];
    // The kind is set first, because StoreEntry branches on it.
    node.Kind = entry.Kind;
    if (entry.Kind == nkRecord) {
        // Groups hold their fields behind a pointer, so the reference survives NewNode.
        StoreEntry(FNodes[id], entry, &GroupFields(parent));
    } else {
        StoreEntry(node, entry, nullptr);
    }
    Attach(id, parent, row);
    return id;
}

TNodeId TKVTree::AppendRecord(TNodeId parent, const TRecordView& record) {
    CheckParentFor(nkRecord, parent);
    // Taken before NewNode; the reference survives FNodes growing because group fields lie behind
    // a pointer or are the static kNoFields.
    const TGroupFields& fields = GroupFields(parent);
    const TNodeId id = NewNode();
    TNode& node = FNodes[id];
    node.Kind = nkRecord;
    node.LastChanged = record.LastChanged;
    node.ExpirePeriod = record.ExpirePeriod;
    node.ExpireDate = record.ExpireDate;
    node.Flag = record.Flag;
    node.AutoFill = SharedAutoFill(record.AutoFill ? *record.AutoFill : kNoAutoFill);
    QByteArrayView texts[tiFirstValue + kMaxFields] = {record.Name, record.Comment, record.TrashPath};
    std::copy(record.Fields.begin(), record.Fields.end(), texts + tiFirstValue);
    StoreTexts(node, texts, tiFirstValue + kMaxFields, &fields);
    // Appended last, or just before the group's trash.
    Attach(id, parent, -1);
    return id;
}

TNodeId TKVTree::AddTrash(TNodeId group, const QByteArray& name) {
    if (NodeRef(group).Kind != nkGroup)
        throw std::logic_error("This is not a group!");
    const TNodeId existing = TrashOf(group);
    // A group keeps at most one trash; the existing one is returned and `name` is ignored.
    if (existing != kNoNode)
        return existing;
    const TNodeId id = NewNode();
    FNodes[id].Kind = nkTrash;
    FNodes[id].Texts.Set(tiName, name);
    Attach(id, group, -1);
    return id;
}

void TKVTree::FreeSubtree(TNodeId id) {
    // Iterative, so deep subtrees do not grow the call stack.
    std::vector<TNodeId> pending{id};
    while (!pending.empty()) {
        const TNodeId at = pending.back();
        pending.pop_back();
        TNode& node = FNodes[at];
        pending.insert(pending.end(), node.Children.begin(), node.Children.end());
        // Resetting the slot drops its texts and group fields and sets Alive to false; its
        // children have already been queued.
        node = TNode();
        FFree.push_back(at);
        --FLiveCount;
    }
}

void TKVTree::RemoveNode(TNodeId id) {
    NodeRef(id);
    // Detached first, so the siblings are renumbered before the slots are freed.
    Detach(id);
    FreeSubtree(id);
}

void TKVTree::MoveNode(TNodeId id, TNodeId newParent, int row) {
    TNode& node = NodeRef(id);
    if (node.Kind == nkGroup) {
        if (newParent != kNoNode)
            throw std::logic_error("A group belongs to the top level");
    } else if (node.Kind == nkTrash) {
        throw std::logic_error("A trash cannot be moved");
    } else if (newParent == kNoNode || NodeRef(newParent).Kind == nkRecord || IsInSubtree(newParent, id)) {
        throw std::logic_error("Cannot move an item here");
    }
    // Taken before Detach, because the group is read by climbing parents.
    const TNodeId oldGroup = GroupOf(id);
    Detach(id);
    // `row` counts positions after the item has left. Among [A, B, C], moving A to row 2 in the
    // same parent gives [B, C, A].
    Attach(id, newParent, row);
    const TNodeId newGroup = GroupOf(id);
    if (oldGroup != newGroup) {
        // Secret values follow the types of the group they now lie in.
        RemaskNodes(id, NextPreOrderSkip(id), GroupFields(oldGroup).Types, GroupFields(newGroup).Types);
    }
}

void TKVTree::ReorderChildren(TNodeId parent, const TNodesArray& order) {
    TNodesArray& children = ChildrenRef(parent);
    TNodesArray sortedOld = children;
    TNodesArray sortedNew = order;
    std::sort(sortedOld.begin(), sortedOld.end());
    std::sort(sortedNew.begin(), sortedNew.end());
    // Comparing sorted copies also catches duplicates and missing ids.
    if (sortedOld != sortedNew)
        throw std::logic_error("Not a permutation of the children");
    children = order;
    if (parent != kNoNode && FNodes[parent].Kind == nkGroup) {
        auto trash =
            std::find_if(children.begin(), children.end(), [this](TNodeId c) { return FNodes[c].Kind == nkTrash; });
        if (trash != children.end())
            std::rotate(trash, trash + 1, children.end());
    }
    Renumber(children, 0);
}

bool TKVTree::IsExpired(TNodeId id, double now) const {
    const TNode& node = NodeRef(id);
    return node.Kind == nkRecord && kv::IsExpired(node.LastChanged, node.ExpirePeriod, node.ExpireDate, now);
}

int TKVTree::ExpiredCount(double now) const {
    int count = 0;
    for (TNodeId at = NextPreOrder(kNoNode); at != kNoNode;) {
        if (FNodes[at].Kind == nkTrash) {
            // Trash contents are not counted: the walk skips the trash's whole subtree.
            at = NextPreOrderSkip(at);
            continue;
        }
        if (IsExpired(at, now))
            ++count;
        at = NextPreOrder(at);
    }
    return count;
}

TNodesArray TKVTree::Bookmarks() const {
    TNodesArray marks;
    ForEachPreOrder([&](TNodeId id, int) {
        // Walks the whole tree, so records in a trash are listed too.
        if (FNodes[id].Kind == nkRecord && FNodes[id].Flag != 0)
            marks.push_back(id);
    });
    return marks;
}

QByteArray UniqueChildName(const TKVTree& tree, TNodeId container, const QByteArray& name) {
    auto taken = [&](const QByteArray& candidate) {
        for (TNodeId child : tree.Children(container)) {
            if (tree.Name(child) == candidate)
                return true;
        }
        return false;
    };
    QByteArray result = name;
    // Names are compared byte for byte, so case matters. For example, with "Mail" and "Mail (1)"
    // taken, the result is "Mail (2)".
    for (int n = 1; taken(result); ++n)
        result = name + " (" + QByteArray::number(n) + ')';
    return result;
}

} // namespace kv
