/*
 * A dialog that picks a target group or folder and the choice of copy or move. The constructor
 * mirrors the tree's groups and folders into a QTreeWidget whose items store their node id under
 * Qt::UserRole. Target reads that id back from the current item, and SetTarget searches for it.
 */
#include "gui/tree/MoveToFolderDialog.h"

#include "core/settings/Language.h"
#include "core/tree/TreeOperations.h"
#include "gui/tree/TreeModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
QString Text(const char* key) {
    return GetText(QLatin1String(kTreeTextSection), QLatin1String(key));
}
} // namespace

TfrmMoveToFolder::TfrmMoveToFolder(const TKVTree& tree, QWidget* parent)
    : QDialog(parent), FTree(new QTreeWidget(this)), FAction(new QComboBox(this)) {
    setObjectName(QStringLiteral("frmMoveToFolder"));
    // Drops the "&" shortcut marker of the menu text for the title.
    setWindowTitle(GetText(QStringLiteral("frmMain"), QStringLiteral("actMoveToFolder")).remove(QLatin1Char('&')));
    FTree->setObjectName(QStringLiteral("tvFolders"));
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    FAction->setObjectName(QStringLiteral("cbbAction"));
    // The item data is true for copy at index 0 and false for move at index 1; SetCopy relies on
    // that order.
    FAction->addItem(Text("strCopy"), true);
    FAction->addItem(Text("strMove"), false);

    // Only groups and folders outside the trashes: the walk skips records and trashes with
    // their subtrees, so a large account costs one pass over its folders.
    QHash<TNodeId, QTreeWidgetItem*> items;
    for (TNodeId id = tree.NextPreOrder(kNoNode); id != kNoNode;) {
        const TNodeKind kind = tree.Kind(id);
        if (kind == nkRecord || kind == nkTrash) {
            id = tree.NextPreOrderSkip(id);
            continue;
        }
        // Pre-order visits a parent before its children, so the parent's item is already in the
        // hash. A node whose parent has no item gets a null parentItem and becomes a top-level
        // item.
        QTreeWidgetItem* parentItem = items.value(tree.Parent(id));
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(FTree);
        item->setText(0, QString::fromUtf8(tree.Name(id)));
        item->setIcon(0, TKVTreeModel::Icon(kind == nkGroup ? TKVTreeModel::ikGroup : TKVTreeModel::ikFolder));
        item->setData(0, Qt::UserRole, quint32(id));
        items.insert(id, item);
        id = tree.NextPreOrder(id);
    }
    FTree->expandAll();

    auto* label = new QLabel(Text("strSelectAction"), this);
    label->setObjectName(QStringLiteral("lblAction"));
    label->setBuddy(FAction);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTree);
    layout->addWidget(label);
    layout->addWidget(FAction);
    layout->addWidget(buttons);
    resize(360, 420);
}

TNodeId TfrmMoveToFolder::Target() const {
    const QTreeWidgetItem* item = FTree->currentItem();
    // With no current item the result is kNoNode.
    return item ? TNodeId(item->data(0, Qt::UserRole).toUInt()) : kNoNode;
}

void TfrmMoveToFolder::SetTarget(TNodeId id) {
    // A linear search; an id with no item, such as a record, a trash or kNoNode, leaves the
    // selection unchanged.
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (TNodeId((*it)->data(0, Qt::UserRole).toUInt()) == id) {
            FTree->setCurrentItem(*it);
            return;
        }
}

bool TfrmMoveToFolder::Copy() const {
    return FAction->currentData().toBool();
}

void TfrmMoveToFolder::SetCopy(bool copy) {
    FAction->setCurrentIndex(copy ? 0 : 1);
}

} // namespace kv
