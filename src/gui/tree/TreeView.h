#pragma once

#include "core/tree/Tree.h"

#include <QSet>
#include <QTreeView>

#include <functional>
#include <optional>

namespace kv {

class TKVTreeModel;

// The account tree's view: uniform rows over TKVTreeModel, drags within itself only, drops on
// items (never between them), in-place rename guarded after a double click, and the expanded
// branches remembered by node so that they survive the model's resets.
class TKVTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TKVTreeView(QWidget* parent = nullptr);

    void SetTreeModel(TKVTreeModel* model);
    TKVTreeModel* TreeModel() const { return FModel; }

    TNodeId FocusedNode() const;
    // Makes the node current and selected, opening its parents, and scrolls to it.
    void FocusNode(TNodeId id);

    bool IsNodeExpanded(TNodeId id) const { return FExpanded.contains(id); }
    // A node's name is being edited in place.
    bool IsEditingName() const { return state() == EditingState; }
    void ExpandNode(TNodeId id);
    // The model was reset: opens the remembered branches again and restores the focus.
    void RestoreAfterReset(TNodeId focus);
    // Forgets the remembered branches (a new tree).
    void ForgetExpanded() { FExpanded.clear(); }

    // Whether an in-place edit may start on the node this long after the last double click.
    std::function<bool(TNodeId, qint64 msSinceDoubleClick)> CanStartRename;
    // A monotonic clock in milliseconds that times the wait after a double click; a test sets
    // its own.
    std::function<qint64()> Clock;
    // "AutoExpandGroup": opening a group first closes every other branch.
    bool AutoExpandGroup = false;

Q_SIGNALS:
    void FocusedNodeChanged(TNodeId id);
    void NodeDoubleClicked(TNodeId id);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void OnExpanded(const QModelIndex& index);
    void OnCollapsed(const QModelIndex& index);

    TKVTreeModel* FModel = nullptr;
    QSet<TNodeId> FExpanded;
    std::optional<qint64> FDoubleClickAt;
    bool FAutoCollapsing = false;
};

} // namespace kv
