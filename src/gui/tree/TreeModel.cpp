/*
 * Exposes the core tree to Qt views without any per-node objects. Each index stores its node id as
 * the internal id, and rows, parents and child counts are read from the tree on demand. A rename
 * typed in the view goes through setData to the operations' RenameInPlace, and OnRenamed reports
 * every result. A drag encodes process id, model address and node id. A drop is checked with
 * CanDrop and passed to OnDrop without moving any row here. Tree changes made elsewhere must be
 * followed by Reset, since cached indexes hold stale row numbers.
 */
#include "gui/tree/TreeModel.h"

#include "core/tree/TreeOperations.h"
#include "gui/skins/SkinLoader.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <array>

#include <unistd.h>

namespace kv {

const QString TKVTreeModel::kMimeType = QStringLiteral("application/x-korvane-tree-node");

// The expiry icon uses FNow, which starts as NowDayNumber and can be replaced through SetNow.
TKVTreeModel::TKVTreeModel(QObject* parent) : QAbstractItemModel(parent), FNow(NowDayNumber) {}

// The swap happens inside the reset brackets, so views discard every index that pointed into the
// old tree.
void TKVTreeModel::SetTree(TKVTree* tree, TTreeOperations* operations) {
    beginResetModel();
    FTree = tree;
    FOperations = operations;
    endResetModel();
}

// An empty reset: the tree has already changed, and views re-read rows, names and icons from it.
void TKVTreeModel::Reset() {
    beginResetModel();
    endResetModel();
}

void TKVTreeModel::NodeChanged(TNodeId id) {
    const QModelIndex index = IndexOf(id);
    if (index.isValid())
        Q_EMIT dataChanged(index, index);
}

QIcon TKVTreeModel::Icon(TIconKind kind) {
    // Positions in the tree's picture list, by what a node shows; the arrow at 5 is the field list's.
    static constexpr std::array<int, ikCount> kPosition = {0, 1, 2, 6, 3, 4};
    // The array is indexed by TIconKind, so its order must follow the enum. For example, ikTrash
    // (3) takes position 6 and ikExpired (4) takes position 3.
    return TreeIcons().value(kPosition[kind]);
}

TKVTreeModel::TIconKind TKVTreeModel::IconKindOf(TNodeId id) const {
    return IconKindOf(*FTree, id, FNow());
}

// Static so the icon choice can be computed from any tree and clock. For records expiry wins, so
// an expired bookmarked record shows the expired icon.
TKVTreeModel::TIconKind TKVTreeModel::IconKindOf(const TKVTree& tree, TNodeId id, double now) {
    switch (tree.Kind(id)) {
    case nkGroup:
        return ikGroup;
    case nkFolder:
        return ikFolder;
    case nkTrash:
        return ikTrash;
    case nkRecord:
        break;
    }
    if (tree.IsExpired(id, now))
        return ikExpired;
    return tree.Flag(id) != 0 ? ikBookmarked : ikRecord;
}

QModelIndex TKVTreeModel::IndexOf(TNodeId id) const {
    // An unknown id gives the invalid index, which Qt treats as the root.
    if (!FTree || !FTree->IsValid(id))
        return QModelIndex();
    return createIndex(FTree->Row(id), 0, quintptr(id));
}

TNodeId TKVTreeModel::NodeOf(const QModelIndex& index) {
    // The invalid root index maps to kNoNode, which the tree's Child and ChildCount take as the
    // top level.
    return index.isValid() ? TNodeId(index.internalId()) : kNoNode;
}

QModelIndex TKVTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!FTree || column != 0 || row < 0)
        return QModelIndex();
    // A row past the last child yields kNoNode from the tree, and so an invalid index.
    const TNodeId child = FTree->Child(NodeOf(parent), row);
    return child == kNoNode ? QModelIndex() : createIndex(row, 0, quintptr(child));
}

QModelIndex TKVTreeModel::parent(const QModelIndex& child) const {
    if (!FTree || !child.isValid())
        return QModelIndex();
    // A parent that is not a valid node becomes the invalid root index.
    return IndexOf(FTree->Parent(NodeOf(child)));
}

int TKVTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (!FTree || parent.column() > 0)
        return 0;
    return FTree->ChildCount(NodeOf(parent));
}

int TKVTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TKVTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TKVTreeModel::data(const QModelIndex& index, int role) const {
    if (!FTree || !index.isValid())
        return QVariant();
    const TNodeId id = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromUtf8(FTree->Name(id));
    case Qt::DecorationRole:
        return Icon(IconKindOf(id));
    default:
        return QVariant();
    }
}

bool TKVTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only edits are handled; the name itself comes from the tree, not from this call.
    if (!FTree || !FOperations || !index.isValid() || role != Qt::EditRole)
        return false;
    const TNodeId id = NodeOf(index);
    const TTreeResult result = FOperations->RenameInPlace(id, value.toString().toUtf8());
    // The callback runs on success too, with an empty refusal.
    if (OnRenamed)
        OnRenamed(id, result.Refusal);
    // Returning false makes the view keep the old name.
    if (!result.Done())
        return false;
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags TKVTreeModel::flags(const QModelIndex& index) const {
    // The empty area below the rows only accepts drops. Trash nodes accept drops but can be
    // neither renamed nor dragged.
    if (!FTree || !index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (FTree->Kind(NodeOf(index)) != nkTrash)
        flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions TKVTreeModel::supportedDragActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TKVTreeModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList TKVTreeModel::mimeTypes() const {
    return {kMimeType};
}

QMimeData* TKVTreeModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Only the first index is encoded, matching the view's single selection. The node id is
    // written as 32 bits.
    stream << qint64(getpid()) << quintptr(this) << quint32(NodeOf(indexes.first()));
    auto* data = new QMimeData;
    data->setData(kMimeType, bytes);
    return data;
}

// Refuses data from another process or another model instance, data that is truncated, and a node
// that no longer exists.
TNodeId TKVTreeModel::DraggedNode(const QMimeData* data) const {
    if (!FTree || !data || !data->hasFormat(kMimeType))
        return kNoNode;
    QDataStream stream(data->data(kMimeType));
    qint64 pid = 0;
    quintptr model = 0;
    quint32 node = kNoNode;
    stream >> pid >> model >> node;
    if (stream.status() != QDataStream::Ok || pid != qint64(getpid()) || model != quintptr(this) ||
        !FTree->IsValid(node))
        return kNoNode;
    return node;
}

bool TKVTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const {
    // Dropping on empty space is refused. Row and column are ignored because drops land on items.
    if (!FOperations || !parent.isValid())
        return false;
    const TNodeId item = DraggedNode(data);
    return item != kNoNode && FOperations->CanDrop(item, NodeOf(parent));
}

bool TKVTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The change is made by the owner once the drag has ended; the view must not remove the
    // dragged row itself, so the drop reports that nothing was moved here.
    if (OnDrop)
        OnDrop(DraggedNode(data), NodeOf(parent), action == Qt::CopyAction);
    return false;
}

} // namespace kv
