#pragma once

#include "core/tree/Tree.h"

#include <QDialog>

class QComboBox;
class QTreeWidget;

namespace kv {

// "Move to folder...": every group and every folder outside the trashes as a fully expanded
// tree with the tree's icons, and the choice of copying (the default) or moving. The target
// checks are the tree operations'; this dialog only chooses.
class TfrmMoveToFolder : public QDialog {
    Q_OBJECT
public:
    TfrmMoveToFolder(const TKVTree& tree, QWidget* parent = nullptr);

    TNodeId Target() const;
    void SetTarget(TNodeId id);
    bool Copy() const;
    void SetCopy(bool copy);

private:
    QTreeWidget* FTree;
    QComboBox* FAction;
};

} // namespace kv
