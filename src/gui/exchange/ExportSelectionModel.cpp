/*
 * Exposes a TExportSelection as a one-column Qt tree with check boxes and the account tree's
 * icons. Each index stores its selection item number as the internal id. Children(-1) gives the
 * top-level items, and each item's Parent and Row fields lead back to its parent index. A tick
 * goes to the selection through SetTicked, and the model then reports every changed row under the
 * item. SetAll resets the whole model.
 */
#include "gui/exchange/ExportSelectionModel.h"

#include "gui/tree/TreeModel.h"

namespace kv {

// The tree and the selection are held by reference, so both must outlive the model. now is the
// time used for the expiry icon.
TExportSelectionModel::TExportSelectionModel(const TKVTree& tree, TExportSelection& selection, double now,
                                             QObject* parent)
    : QAbstractItemModel(parent), FTree(tree), FSelection(selection), FNow(now) {}

QModelIndex TExportSelectionModel::index(int row, int column, const QModelIndex& parent) const {
    // An invalid parent means the top level, which the selection lists under item -1.
    const std::vector<int>& children = FSelection.Children(parent.isValid() ? ItemOf(parent) : -1);
    if (column != 0 || row < 0 || row >= int(children.size()))
        return QModelIndex();
    // The item number is stored in the index, so the other methods read it back through ItemOf.
    return createIndex(row, 0, quintptr(children[size_t(row)]));
}

QModelIndex TExportSelectionModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return QModelIndex();
    // A negative Parent marks a top-level item, whose parent is the invalid root index.
    const int parent = FSelection.Item(ItemOf(child)).Parent;
    return parent < 0 ? QModelIndex() : IndexOfItem(parent);
}

int TExportSelectionModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(FSelection.Children(parent.isValid() ? ItemOf(parent) : -1).size());
}

int TExportSelectionModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TExportSelectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const TSelectionItem& item = FSelection.Item(ItemOf(index));
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(FTree.Name(item.Node));
    case Qt::CheckStateRole:
        return item.Ticked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
        // Groups and folders keep their own icons. A record shows as expired first, then as
        // bookmarked when it has a flag, else as a plain record.
        TKVTreeModel::TIconKind kind = TKVTreeModel::ikRecord;
        if (item.Kind == nkGroup)
            kind = TKVTreeModel::ikGroup;
        else if (item.Kind == nkFolder)
            kind = TKVTreeModel::ikFolder;
        else if (FTree.IsExpired(item.Node, FNow))
            kind = TKVTreeModel::ikExpired;
        else if (FTree.Flag(item.Node) != 0)
            kind = TKVTreeModel::ikBookmarked;
        return TKVTreeModel::Icon(kind);
    }
    default:
        return QVariant();
    }
}

bool TExportSelectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    const int item = ItemOf(index);
    FSelection.SetTicked(item, value.toInt() == Qt::Checked);
    // The item, and below it every parent's block of children.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // The loop takes the items from item up to End as the item and everything below it. For
    // example, item 3 with End 7 covers items 3 to 6, and each of them with children sends one
    // signal spanning its first to last child.
    const int end = FSelection.Item(item).End;
    for (int i = item; i < end; ++i) {
        const std::vector<int>& children = FSelection.Children(i);
        if (!children.empty())
            Q_EMIT dataChanged(IndexOfItem(children.front()), IndexOfItem(children.back()), {Qt::CheckStateRole});
    }
    return true;
}

Qt::ItemFlags TExportSelectionModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QModelIndex TExportSelectionModel::IndexOfItem(int item) const {
    if (item < 0)
        return QModelIndex();
    // The row comes from the selection's own record of the item, so it is the item's position
    // among its parent's children.
    return createIndex(FSelection.Item(item).Row, 0, quintptr(item));
}

void TExportSelectionModel::SetAll(bool ticked) {
    // A reset makes views drop their expanded state, so callers expand the tree again afterwards.
    beginResetModel();
    FSelection.SetAll(ticked);
    endResetModel();
}

} // namespace kv
