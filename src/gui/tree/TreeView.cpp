/*
 * Shows the account tree as a single-selection QTreeView. It keeps the set of expanded node ids,
 * fed by the expanded and collapsed signals, and reopens those branches after each model reset. An
 * in-place edit first has to pass CanStartRename, which is given the time since the last double
 * click. A double click on a node is reported as a signal rather than expanding it, and focus
 * changes are reported as node ids.
 */
#include "gui/tree/TreeView.h"

#include "gui/tree/TreeModel.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <chrono>

namespace kv {

TKVTreeView::TKVTreeView(QWidget* parent) : QTreeView(parent) {
    // A steady clock, so changes to the wall clock cannot distort the time since a double click.
    Clock = [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    setObjectName(QStringLiteral("tvMain"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is not an edit trigger. Editing starts from the edit key or from a click on the
    // already selected item.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Drops land on an item, never between two.
    setDragDropOverwriteMode(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The double click is reported as NodeDoubleClicked instead of expanding or collapsing the
    // node.
    setExpandsOnDoubleClick(false);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeView::expanded, this, &TKVTreeView::OnExpanded);
    connect(this, &QTreeView::collapsed, this, &TKVTreeView::OnCollapsed);
}

void TKVTreeView::SetTreeModel(TKVTreeModel* model) {
    FModel = model;
    setModel(model);
}

TNodeId TKVTreeView::FocusedNode() const {
    return TKVTreeModel::NodeOf(currentIndex());
}

void TKVTreeView::FocusNode(TNodeId id) {
    const QModelIndex index = FModel ? FModel->IndexOf(id) : QModelIndex();
    // A node with no index clears the current item rather than keeping a stale one.
    if (!index.isValid()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    // Every ancestor is opened so the focused row is visible.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        if (!isExpanded(parent))
            expand(parent);
    setCurrentIndex(index);
    scrollTo(index);
}

void TKVTreeView::ExpandNode(TNodeId id) {
    const QModelIndex index = FModel ? FModel->IndexOf(id) : QModelIndex();
    if (index.isValid())
        expand(index);
}

// The set is copied and cleared first, because each reopened branch is added back by OnExpanded.
// Deleted nodes and nodes left without children drop out. AutoExpandGroup is switched off
// meanwhile, so reopening a group does not close the others.
void TKVTreeView::RestoreAfterReset(TNodeId focus) {
    const QSet<TNodeId> remembered = FExpanded;
    FExpanded.clear();
    const bool autoExpand = AutoExpandGroup;
    AutoExpandGroup = false;
    for (const TNodeId id : remembered)
        if (FModel && FModel->Tree() && FModel->Tree()->IsValid(id) && FModel->Tree()->ChildCount(id) > 0)
            ExpandNode(id);
    AutoExpandGroup = autoExpand;
    if (focus != kNoNode)
        FocusNode(focus);
}

void TKVTreeView::OnExpanded(const QModelIndex& index) {
    const TNodeId id = TKVTreeModel::NodeOf(index);
    // The flag stops this from running again for the expand call below. That call re-adds the
    // group once the set has been emptied.
    if (AutoExpandGroup && !FAutoCollapsing && FModel && FModel->Tree() && FModel->Tree()->Kind(id) == nkGroup) {
        FAutoCollapsing = true;
        collapseAll();
        FExpanded.clear();
        expand(index);
        FAutoCollapsing = false;
    }
    FExpanded.insert(id);
}

void TKVTreeView::OnCollapsed(const QModelIndex& index) {
    FExpanded.remove(TKVTreeModel::NodeOf(index));
}

bool TKVTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Edits requested in code with AllEditTriggers skip the guard. Before any double click, the
    // elapsed time counts as 1000000 ms.
    if (trigger != QAbstractItemView::AllEditTriggers && index.isValid() && CanStartRename) {
        const qint64 since = FDoubleClickAt ? Clock() - *FDoubleClickAt : 1000000;
        if (!CanStartRename(TKVTreeModel::NodeOf(index), since))
            return false;
    }
    return QTreeView::edit(index, trigger, event);
}

void TKVTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The time is recorded for every double click, including ones on empty space or with other
    // buttons.
    FDoubleClickAt = Clock();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        Q_EMIT NodeDoubleClicked(TKVTreeModel::NodeOf(index));
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TKVTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // The signal follows the base call, so receivers already see the new current index.
    Q_EMIT FocusedNodeChanged(TKVTreeModel::NodeOf(current));
}

} // namespace kv
