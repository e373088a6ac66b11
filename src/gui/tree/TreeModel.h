#pragma once

#include "core/tree/Tree.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>

namespace kv {

class TTreeOperations;

// The item model of the account tree over the core tree itself: an index's internal id is the
// node id, rows and parents come straight from the tree, so a view of 100 000 records costs no
// per-node object and children are asked for only when a branch is opened.
//
// The tree is changed by the tree operations, not through the model; after each change the
// owner calls Reset() (the view's expansion is restored by the tree view). Names are edited in
// place through setData, which hands the text to the operations' in-place rename.
class TKVTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The drag format; it carries the process id so a drag from another program is refused.
    static const QString kMimeType;
    // Icons by what a node shows (group, folder, record, trash, expired, bookmarked).
    enum TIconKind { ikGroup, ikFolder, ikRecord, ikTrash, ikExpired, ikBookmarked, ikCount };

    explicit TKVTreeModel(QObject* parent = nullptr);

    // The tree shown (null: nothing) and the operations used for renames and drops.
    void SetTree(TKVTree* tree, TTreeOperations* operations);
    TKVTree* Tree() const { return FTree; }
    // The whole model again after the tree changed.
    void Reset();
    // A node's name or icon changed.
    void NodeChanged(TNodeId id);
    // The clock the expiry icon is decided with (day numbers).
    void SetNow(std::function<double()> now) { FNow = std::move(now); }
    // Called with the result of a refused or abandoned in-place rename and after each drop.
    std::function<void(TNodeId item, const QString& refusal)> OnRenamed;
    // A drop that the view accepted: carried out by the owner after the drag ends.
    std::function<void(TNodeId item, TNodeId target, bool copy)> OnDrop;

    QModelIndex IndexOf(TNodeId id) const;
    static TNodeId NodeOf(const QModelIndex& index);
    static QIcon Icon(TIconKind kind);
    TIconKind IconKindOf(TNodeId id) const;
    static TIconKind IconKindOf(const TKVTree& tree, TNodeId id, double now);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The node a drag from this tree carries; kNoNode for a drag from anywhere else.
    TNodeId DraggedNode(const QMimeData* data) const;

private:
    TKVTree* FTree = nullptr;
    TTreeOperations* FOperations = nullptr;
    std::function<double()> FNow;
};

} // namespace kv
