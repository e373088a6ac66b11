#include "core/tree/Tree.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <sodium.h>

namespace kv {

namespace {

// Unmasks a stored value into the scratch's own storage by a byte copy: the scratch never
// shares a stored value, so walks over many values allocate only when it has to grow.
const QByteArray& UnmaskedInto(QByteArray& scratch, const QByteArray& stored, const TMaskKeys& keys) {
    scratch.resize(stored.size());
    std::memcpy(scratch.data(), stored.constData(), size_t(stored.size()));
    MaskValue(scratch, keys);
    return scratch;
}

} // namespace

// One node. Records keep their values trimmed of trailing empty ones, secret ones masked; their
// types and defaults are their group's (Group is set on groups only).
struct TKVTree::TNode {
    TNodeId Parent = kNoNode;
    std::uint32_t Row = 0;
    TNodeKind Kind = nkRecord;
    bool Alive = false;
    std::uint8_t Flag = 0;
    std::uint16_t ExpirePeriod = 0;
    double LastChanged = 0;
    double ExpireDate = 0;
    QByteArray Name;
    QByteArray Comment;
    QByteArray TrashPath;
    QList<QByteArray> Values;
    TAutoFillOptions AutoFill;
    std::unique_ptr<TGroupFields> Group;
    TNodesArray Children;
};

int TGroupFields::Count() const {
    for (int i = 0; i < kMaxFields; ++i) {
        if (Names[i].isEmpty())
            return i;
    }
    return kMaxFields;
}

int TGroupFields::IndexOfType(std::uint8_t type) const {
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        if (Types[i] == type)
            return i;
    }
    return -1;
}

namespace {

const QByteArray kEmptyBytes;
const TAutoFillOptions kNoAutoFill;
const TGroupFields kNoFields;

void Wipe(QByteArray& value) {
    if (!value.isEmpty() && value.isDetached())
        sodium_memzero(value.data(), size_t(value.size()));
    value.clear();
}

} // namespace

TKVTree::TKVTree() : TKVTree(TMaskKeys::Make(NowDayNumber())) {}

TKVTree::TKVTree(TMaskKeys keys) : FKeys(std::move(keys)) {}

TKVTree::~TKVTree() {
    Clear();
}

void TKVTree::Clear() {
    // Secret values are wiped, not only freed.
    for (TNode& node : FNodes) {
        for (QByteArray& value : node.Values)
            Wipe(value);
    }
    FNodes.clear();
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

bool TKVTree::IsValid(TNodeId id) const {
    return id < FNodes.size() && FNodes[id].Alive;
}

TNodeId TKVTree::Parent(TNodeId id) const {
    return NodeRef(id).Parent;
}

const TNodesArray& TKVTree::Children(TNodeId parent) const {
    return parent == kNoNode ? FRoots : NodeRef(parent).Children;
}

TNodesArray& TKVTree::ChildrenRef(TNodeId parent) {
    return parent == kNoNode ? FRoots : NodeRef(parent).Children;
}

TNodeId TKVTree::Child(TNodeId parent, int row) const {
    const TNodesArray& children = Children(parent);
    return row >= 0 && row < int(children.size()) ? children[size_t(row)] : kNoNode;
}

int TKVTree::Row(TNodeId id) const {
    return int(NodeRef(id).Row);
}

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
    for (TNodeId up = NodeRef(id).Parent; up != kNoNode; up = FNodes[up].Parent) {
        if (FNodes[up].Kind == nkTrash)
            return true;
    }
    return false;
}

bool TKVTree::IsInSubtree(TNodeId id, TNodeId ancestor) const {
    for (TNodeId up = id; up != kNoNode; up = NodeRef(up).Parent) {
        if (up == ancestor)
            return true;
    }
    return false;
}

bool TKVTree::TrashIsLast(TNodeId group) const {
    const TNodesArray& children = NodeRef(group).Children;
    for (size_t i = 0; i < children.size(); ++i) {
        if (FNodes[children[i]].Kind == nkTrash && i + 1 != children.size())
            return false;
    }
    return true;
}

TNodeId TKVTree::NextPreOrder(TNodeId id) const {
    if (id == kNoNode)
        return FRoots.empty() ? kNoNode : FRoots.front();
    const TNode& node = NodeRef(id);
    if (!node.Children.empty())
        return node.Children.front();
    return NextPreOrderSkip(id);
}

TNodeId TKVTree::NextPreOrderSkip(TNodeId id) const {
    while (id != kNoNode) {
        const TNode& node = NodeRef(id);
        const TNodesArray& siblings = Children(node.Parent);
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
        auto& [children, next] = stack.back();
        if (next >= children->size()) {
            stack.pop_back();
            continue;
        }
        const TNodeId id = (*children)[next++];
        const int level = int(stack.size()) - 1;
        visit(id, level);
        if (!FNodes[id].Children.empty())
            stack.emplace_back(&FNodes[id].Children, 0);
    }
}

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
    for (int i = 0; i < index && at != kNoNode; ++i)
        at = NextPreOrder(at);
    return at;
}

TNodeId TKVTree::FindPath(const QByteArray& path) const {
    const QList<QByteArray> names = path.split('/');
    TNodeId at = kNoNode;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        TNodeId exact = kNoNode;
        TNodeId folded = kNoNode;
        const QByteArray lower = names[i].toLower();
        for (TNodeId child : Children(at)) {
            const TNode& node = FNodes[child];
            if (!last && node.Kind == nkRecord)
                continue;
            if (node.Name == names[i]) {
                exact = child;
                break;
            }
            if (folded == kNoNode && node.Name.toLower() == lower)
                folded = child;
        }
        at = exact != kNoNode ? exact : folded;
        if (at == kNoNode)
            return kNoNode;
    }
    return at;
}

QByteArray TKVTree::PathOf(TNodeId id) const {
    QByteArray path = NodeRef(id).Name;
    for (TNodeId up = FNodes[id].Parent; up != kNoNode; up = FNodes[up].Parent)
        path = FNodes[up].Name + '/' + path;
    return path;
}

QByteArray TKVTree::OriginPath(TNodeId id) const {
    QByteArray path = "\r";
    for (TNodeId up = NodeRef(id).Parent; up != kNoNode && FNodes[up].Parent != kNoNode; up = FNodes[up].Parent)
        path = '\r' + FNodes[up].Name + path;
    return path;
}

const QByteArray& TKVTree::Name(TNodeId id) const {
    return NodeRef(id).Name;
}

std::uint8_t TKVTree::Flag(TNodeId id) const {
    return NodeRef(id).Flag;
}

const QByteArray& TKVTree::Comment(TNodeId id) const {
    return NodeRef(id).Comment;
}

const QByteArray& TKVTree::TrashPath(TNodeId id) const {
    return NodeRef(id).TrashPath;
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
    return NodeRef(id).AutoFill;
}

const TGroupFields& TKVTree::GroupFields(TNodeId id) const {
    const TNode& group = FNodes[GroupOf(id)];
    return group.Group ? *group.Group : kNoFields;
}

bool TKVTree::HasFieldValue(TNodeId id, int index) const {
    const TNode& node = NodeRef(id);
    return index >= 0 && index < node.Values.size() && !node.Values[index].isEmpty();
}

QByteArray TKVTree::FieldValue(TNodeId id, int index) const {
    const TNode& node = NodeRef(id);
    if (node.Kind != nkRecord || index < 0 || index >= node.Values.size())
        return {};
    QByteArray value = node.Values[index];
    if (IsMaskedFieldType(GroupFields(id).Types[size_t(index)])) {
        value.detach();
        MaskValue(value, FKeys);
    }
    return value;
}

int TKVTree::FirstFieldWhere(TNodeId id, int first, QByteArray& scratch,
                             const std::function<bool(int, const QByteArray&)>& test) const {
    const TNode& node = NodeRef(id);
    if (node.Kind != nkRecord)
        return -1;
    const TFieldTypes& types = GroupFields(id).Types;
    const int count = int(node.Values.size());
    for (int i = std::max(first, 0); i < count; ++i) {
        const QByteArray& stored = node.Values[i];
        if (stored.isEmpty())
            continue;
        if (test(i, IsMaskedFieldType(types[size_t(i)]) ? UnmaskedInto(scratch, stored, FKeys) : stored))
            return i;
    }
    return -1;
}

TUnmaskedEntry TKVTree::Entry(TNodeId id) const {
    const TNode& node = NodeRef(id);
    TPasswordEntry entry;
    entry.Name = node.Name;
    entry.Kind = node.Kind;
    entry.Comment = node.Comment;
    entry.LastChanged = node.LastChanged;
    entry.ExpirePeriod = node.ExpirePeriod;
    entry.ExpireDate = node.ExpireDate;
    entry.AutoFill = node.AutoFill;
    entry.Flag = node.Flag;
    entry.TrashPath = node.TrashPath;
    if (node.Kind == nkGroup || node.Kind == nkTrash || node.Kind == nkRecord) {
        const TGroupFields& fields = GroupFields(id);
        entry.FieldTypes = fields.Types;
        entry.DefaultValues = fields.Defaults;
        if (node.Kind == nkGroup)
            entry.Fields = fields.Names;
    }
    TUnmaskedEntry result(std::move(entry));
    if (node.Kind == nkRecord) {
        TPasswordEntry& out = result.Edit();
        for (qsizetype i = 0; i < node.Values.size() && i < kMaxFields; ++i) {
            out.Fields[size_t(i)] = node.Values[i];
            if (IsMaskedFieldType(out.FieldTypes[size_t(i)]) && !out.Fields[size_t(i)].isEmpty()) {
                out.Fields[size_t(i)].detach();
                MaskValue(out.Fields[size_t(i)], FKeys);
            }
        }
    }
    return result;
}

void TKVTree::StoreEntry(TNode& node, const TPasswordEntry& entry, const TGroupFields* fields) {
    node.Name = entry.Name;
    node.Comment = entry.Comment;
    node.LastChanged = entry.LastChanged;
    node.ExpirePeriod = entry.ExpirePeriod;
    node.ExpireDate = entry.ExpireDate;
    node.AutoFill = entry.AutoFill;
    node.Flag = entry.Flag;
    node.TrashPath = entry.TrashPath;
    for (QByteArray& value : node.Values)
        Wipe(value);
    node.Values.clear();
    if (node.Kind == nkGroup) {
        if (!node.Group)
            node.Group = std::make_unique<TGroupFields>();
        node.Group->Names = entry.Fields;
        node.Group->Types = entry.FieldTypes;
        node.Group->Defaults = entry.DefaultValues;
    } else if (node.Kind == nkRecord) {
        int used = kMaxFields;
        while (used > 0 && entry.Fields[size_t(used - 1)].isEmpty())
            --used;
        node.Values.reserve(used);
        for (int i = 0; i < used; ++i) {
            QByteArray value = entry.Fields[size_t(i)];
            if (fields && IsMaskedFieldType(fields->Types[size_t(i)]) && !value.isEmpty()) {
                value.detach();
                MaskValue(value, FKeys);
            }
            node.Values.append(std::move(value));
        }
    }
}

void TKVTree::RemaskGroup(TNodeId group, const TFieldTypes& oldTypes, const TFieldTypes& newTypes) {
    bool same = true;
    for (int i = 0; i < kMaxFields; ++i)
        same = same && IsMaskedFieldType(oldTypes[size_t(i)]) == IsMaskedFieldType(newTypes[size_t(i)]);
    if (same)
        return;
    RemaskNodes(NextPreOrder(group), NextPreOrderSkip(group), oldTypes, newTypes);
}

void TKVTree::RemaskNodes(TNodeId first, TNodeId end, const TFieldTypes& oldTypes, const TFieldTypes& newTypes) {
    for (TNodeId at = first; at != end; at = NextPreOrder(at)) {
        TNode& node = FNodes[at];
        for (qsizetype i = 0; i < node.Values.size(); ++i) {
            if (IsMaskedFieldType(oldTypes[size_t(i)]) != IsMaskedFieldType(newTypes[size_t(i)]) &&
                !node.Values[i].isEmpty())
                MaskValue(node.Values[i], FKeys);
        }
    }
}

void TKVTree::SetEntry(TNodeId id, const TPasswordEntry& entry) {
    TNode& node = NodeRef(id);
    if (node.Kind == nkGroup) {
        const TFieldTypes oldTypes = node.Group ? node.Group->Types : TFieldTypes{};
        StoreEntry(node, entry, nullptr);
        RemaskGroup(id, oldTypes, entry.FieldTypes);
        return;
    }
    const TGroupFields& fields = GroupFields(id);
    StoreEntry(FNodes[id], entry, &fields);
}

void TKVTree::SetName(TNodeId id, const QByteArray& name) {
    NodeRef(id).Name = name;
}

void TKVTree::SetFlag(TNodeId id, std::uint8_t flag) {
    NodeRef(id).Flag = flag;
}

void TKVTree::SetComment(TNodeId id, const QByteArray& comment) {
    NodeRef(id).Comment = comment;
}

void TKVTree::SetTrashPath(TNodeId id, const QByteArray& trashPath) {
    NodeRef(id).TrashPath = trashPath;
}

void TKVTree::SetFieldValue(TNodeId id, int index, const QByteArray& value) {
    TNode& node = NodeRef(id);
    if (node.Kind != nkRecord || index < 0 || index >= kMaxFields)
        throw std::logic_error("This is not a record!");
    if (node.Values.size() <= index)
        node.Values.resize(index + 1);
    Wipe(node.Values[index]);
    QByteArray stored = value;
    if (IsMaskedFieldType(GroupFields(id).Types[size_t(index)]) && !stored.isEmpty()) {
        stored.detach();
        MaskValue(stored, FKeys);
    }
    node.Values[index] = std::move(stored);
    while (!node.Values.isEmpty() && node.Values.last().isEmpty())
        node.Values.removeLast();
}

TNodeId TKVTree::NewNode() {
    TNodeId id;
    if (!FFree.empty()) {
        id = FFree.back();
        FFree.pop_back();
    } else {
        if (FNodes.size() >= kNoNode)
            throw std::length_error("Too many tree nodes");
        id = TNodeId(FNodes.size());
        FNodes.emplace_back();
    }
    FNodes[id].Alive = true;
    ++FLiveCount;
    return id;
}

void TKVTree::Renumber(TNodesArray& children, int from) {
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
    children.erase(children.begin() + row);
    Renumber(children, row);
    node.Parent = kNoNode;
}

TNodeId TKVTree::InsertNode(TNodeId parent, int row, const TPasswordEntry& entry) {
    if (entry.Kind == nkGroup) {
        if (parent != kNoNode)
            throw std::logic_error("A group belongs to the top level");
    } else if (entry.Kind == nkFolder || entry.Kind == nkRecord) {
        if (parent == kNoNode || FNodes.size() <= parent || !FNodes[parent].Alive || FNodes[parent].Kind == nkRecord)
            throw std::logic_error("This item cannot hold a folder or record");
    } else {
        throw std::logic_error("Use AddTrash to make a trash");
    }
    const TNodeId id = NewNode();
    TNode& node = FNodes[id];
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

TNodeId TKVTree::AddTrash(TNodeId group, const QByteArray& name) {
    if (NodeRef(group).Kind != nkGroup)
        throw std::logic_error("This is not a group!");
    const TNodeId existing = TrashOf(group);
    if (existing != kNoNode)
        return existing;
    const TNodeId id = NewNode();
    FNodes[id].Kind = nkTrash;
    FNodes[id].Name = name;
    Attach(id, group, -1);
    return id;
}

void TKVTree::FreeSubtree(TNodeId id) {
    std::vector<TNodeId> pending{id};
    while (!pending.empty()) {
        const TNodeId at = pending.back();
        pending.pop_back();
        TNode& node = FNodes[at];
        pending.insert(pending.end(), node.Children.begin(), node.Children.end());
        for (QByteArray& value : node.Values)
            Wipe(value);
        node = TNode();
        FFree.push_back(at);
        --FLiveCount;
    }
}

void TKVTree::RemoveNode(TNodeId id) {
    NodeRef(id);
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
    const TNodeId oldGroup = GroupOf(id);
    Detach(id);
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
    for (int n = 1; taken(result); ++n)
        result = name + " (" + QByteArray::number(n) + ')';
    return result;
}

} // namespace kv
