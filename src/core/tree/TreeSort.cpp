/*
 * Orders a container's children by kind weight plus locale-aware name. Weights of ±100 outweigh
 * the name's sign of -1..1, so kind always decides before name.
 */
#include "core/tree/TreeSort.h"

#include <QCollator>
#include <QString>

#include <algorithm>

namespace kv {
namespace {

int Weight(TNodeKind kind) {
    switch (kind) {
    case nkFolder:
        return -100;
    case nkTrash:
        return 100;
    default:
        return 0;
    }
}

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// One collator for the user's locale; case-sensitive, as the default QCollator is.
const QCollator& Collator() {
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator;
}

int CompareNames(const QByteArray& a, const QByteArray& b) {
    return Sign(Collator().compare(QString::fromUtf8(a), QString::fromUtf8(b)));
}

void SortOne(TKVTree& tree, TNodeId parent) {
    TNodesArray order = tree.Children(parent);
    if (order.size() < 2)
        return;
    // A stable sort leaves items that compare equal (same kind, same name) in their current order.
    std::stable_sort(order.begin(), order.end(),
                     [&tree](TNodeId a, TNodeId b) { return CompareTreeItems(tree, a, b) < 0; });
    tree.ReorderChildren(parent, order);
}

} // namespace

int CompareTreeItems(const QByteArray& nameA, TNodeKind kindA, const QByteArray& nameB, TNodeKind kindB) {
    // Folder "Z" against record "A": 1 + (-100) - 0 = -99, so the sign is -1 and the folder comes
    // first. Records "A" and "B": -1 + 0 - 0 gives -1.
    return Sign(CompareNames(nameA, nameB) + Weight(kindA) - Weight(kindB));
}

int CompareTreeItems(const TKVTree& tree, TNodeId a, TNodeId b) {
    return CompareTreeItems(tree.Name(a), tree.Kind(a), tree.Name(b), tree.Kind(b));
}

void SortChildren(TKVTree& tree, TNodeId parent, bool recursive) {
    SortOne(tree, parent);
    if (!recursive)
        return;
    // An explicit list keeps deep trees off the call stack.
    TNodesArray pending = tree.Children(parent);
    // The order in which containers are taken does not matter, because each SortOne reorders only
    // its own children.
    while (!pending.empty()) {
        const TNodeId at = pending.back();
        pending.pop_back();
        // Leaves need no sort, and their children add nothing to the list.
        if (tree.ChildCount(at) == 0)
            continue;
        SortOne(tree, at);
        const TNodesArray& children = tree.Children(at);
        pending.insert(pending.end(), children.begin(), children.end());
    }
}

void SortAll(TKVTree& tree) {
    SortChildren(tree, kNoNode, true);
}

} // namespace kv
