#pragma once

#include "core/exchange/ExportSelection.h"

#include <QAbstractItemModel>

namespace kv {

// The export wizard's selection tree: the account's groups, folders and records with the tree's
// icons and a check box each. A tick or a clear spreads to everything below the item; the
// selection decides, this model shows it.
class TExportSelectionModel : public QAbstractItemModel {
    Q_OBJECT
public:
    TExportSelectionModel(const TKVTree& tree, TExportSelection& selection, double now, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The model index of a selection item.
    QModelIndex IndexOfItem(int item) const;
    // "All" and "None".
    void SetAll(bool ticked);

private:
    int ItemOf(const QModelIndex& index) const { return int(index.internalId()); }

    const TKVTree& FTree;
    TExportSelection& FSelection;
    double FNow;
};

} // namespace kv
