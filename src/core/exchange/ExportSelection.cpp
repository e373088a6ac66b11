/*
 * Builds the export's selection tree from a pre-order walk of the account tree, leaving out
 * trashes and everything in them. Items stay in walk order, so each subtree is the contiguous
 * index range from an item to its End. Ticking uses that range. Selected lists the ticked indexes
 * in order, and ReadableOrder rearranges them so that each ticked folder is followed by its ticked
 * records.
 */
#include "core/exchange/ExportSelection.h"

namespace kv {

TExportSelection::TExportSelection(const TKVTree& tree) {
    FItems.reserve(size_t(tree.NodeCount()));
    std::vector<int> open; // the item at each level of the walk's current path
    TNodeId id = tree.NextPreOrder(kNoNode);
    while (id != kNoNode) {
        const TNodeKind kind = tree.Kind(id);
        if (kind == nkTrash) {
            // NextPreOrderSkip passes over the trash's whole subtree, so nothing inside a trash
            // gets an item or an index.
            id = tree.NextPreOrderSkip(id);
            continue;
        }
        const int level = tree.Level(id);
        TSelectionItem item;
        item.Node = id;
        item.Kind = kind;
        item.Level = level;
        // open holds one item per level on the path to the current node, so its entry at level-1
        // is the parent. Level 0, or a level deeper than the path, gives -1, and the item is filed
        // among the groups.
        item.Parent = level > 0 && size_t(level) <= open.size() ? open[size_t(level - 1)] : -1;
        const int index = int(FItems.size());
        // siblings is filled before FChildren grows a few lines below, because emplace_back may
        // move the vectors this reference points into.
        std::vector<int>& siblings = item.Parent < 0 ? FGroups : FChildren[size_t(item.Parent)];
        item.Row = int(siblings.size());
        siblings.push_back(index);
        FItems.push_back(item);
        FChildren.emplace_back();
        // Cutting open down to this level drops the deeper entries of the previous branch before
        // this item becomes the end of the path.
        open.resize(size_t(level));
        open.push_back(index);
        // FIndexOfNode grows up to the largest id seen, and ids without an item hold -1.
        if (id >= FIndexOfNode.size())
            FIndexOfNode.resize(size_t(id) + 1, -1);
        FIndexOfNode[id] = index;
        id = tree.NextPreOrder(id);
    }
    // Subtree ends, from the back: an item's subtree ends where its last child's ends.
    for (int i = Count() - 1; i >= 0; --i) {
        const std::vector<int>& children = FChildren[size_t(i)];
        // A leaf ends one past itself. For example, group 0 holding folder 1, which holds records
        // 2 and 3: items 2 and 3 end at 3 and 4, and items 1 and 0 both end at 4.
        FItems[size_t(i)].End = children.empty() ? i + 1 : FItems[size_t(children.back())].End;
    }
    FTickedCount = Count();
}

const std::vector<int>& TExportSelection::Children(int index) const {
    return index < 0 ? FGroups : FChildren[size_t(index)];
}

int TExportSelection::IndexOf(TNodeId node) const {
    return node < FIndexOfNode.size() ? FIndexOfNode[node] : -1;
}

void TExportSelection::SetTicked(int index, bool ticked) {
    // The range from index to End covers the item and all its descendants, and the count changes
    // only for items whose tick really flips.
    const int end = FItems[size_t(index)].End;
    for (int i = index; i < end; ++i) {
        TSelectionItem& item = FItems[size_t(i)];
        if (item.Ticked != ticked)
            FTickedCount += ticked ? 1 : -1;
        item.Ticked = ticked;
    }
}

void TExportSelection::SetAll(bool ticked) {
    for (TSelectionItem& item : FItems)
        item.Ticked = ticked;
    FTickedCount = ticked ? Count() : 0;
}

std::vector<int> TExportSelection::Selected() const {
    std::vector<int> selected;
    selected.reserve(size_t(FTickedCount));
    for (int i = 0; i < Count(); ++i) {
        if (FItems[size_t(i)].Ticked)
            selected.push_back(i);
    }
    return selected;
}

std::vector<TReadableItem> ReadableOrder(const TExportSelection& selection) {
    std::vector<TReadableItem> order;
    order.reserve(size_t(selection.TickedCount()));
    const auto add = [&](int index, bool underFolder) {
        const TSelectionItem& item = selection.Item(index);
        order.push_back({index, item.Node, item.Kind, item.Level, underFolder});
    };
    for (const int index : selection.Selected()) {
        const TSelectionItem& item = selection.Item(index);
        // A ticked record in a ticked folder was already added by that folder's loop, so it is
        // skipped here. A record whose folder is cleared, or which sits directly in a group, is
        // written at its own place.
        if (item.Kind == nkRecord) {
            // Already written under its folder.
            if (item.Parent >= 0 && selection.Item(item.Parent).Kind == nkFolder && selection.Item(item.Parent).Ticked)
                continue;
            add(index, false);
            continue;
        }
        add(index, false);
        if (item.Kind == nkFolder) {
            // Only direct record children are pulled up, and subfolders keep their own place in
            // tree order.
            for (const int child : selection.Children(index)) {
                const TSelectionItem& c = selection.Item(child);
                if (c.Kind == nkRecord && c.Ticked)
                    add(child, true);
            }
        }
    }
    return order;
}

} // namespace kv
