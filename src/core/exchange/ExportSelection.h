#pragma once

#include "core/tree/Tree.h"

#include <vector>

namespace kv {

// One item of the export's selection tree: a group, folder or record of the account (trashes
// and their contents are left out), nested as in the account.
struct TSelectionItem {
    TNodeId Node = kNoNode;
    TNodeKind Kind = nkGroup;
    int Level = 0;   // groups 0, their children 1, ...
    int Parent = -1; // index of the parent item; -1 for a group
    int Row = 0;     // index among the parent's children
    int End = 0;     // one past the last item of the subtree (items are in tree order)
    bool Ticked = true;
};

// What the export writes: every group, folder and record of the account with a tick each.
// All items start ticked; ticking or clearing an item does the same to everything below it.
// The selected items are the ticked ones, in tree order.
class TExportSelection {
public:
    explicit TExportSelection(const TKVTree& tree);

    int Count() const { return int(FItems.size()); }
    const TSelectionItem& Item(int index) const { return FItems[size_t(index)]; }
    // The children of an item (-1: the groups), in order.
    const std::vector<int>& Children(int index) const;
    // The item of a node, or -1 (trashes and what lies in them).
    int IndexOf(TNodeId node) const;

    void SetTicked(int index, bool ticked);
    void SetAll(bool ticked);
    int TickedCount() const { return FTickedCount; }
    // Ticked item indexes in tree order.
    std::vector<int> Selected() const;

private:
    std::vector<TSelectionItem> FItems;
    std::vector<std::vector<int>> FChildren;
    std::vector<int> FGroups;
    std::vector<int> FIndexOfNode; // by node id
    int FTickedCount = 0;
};

// One item of the readable formats (HTML, text, print) in the order they are written.
struct TReadableItem {
    int Index = 0; // in the selection
    TNodeId Node = kNoNode;
    TNodeKind Kind = nkGroup;
    int Level = 0;
    // A record written directly after its selected folder (otherwise it stands at its own place).
    bool UnderFolder = false;
};

// The selected items in the order the readable formats write them: a folder is followed at
// once by its selected records, which are not written again at their own places.
std::vector<TReadableItem> ReadableOrder(const TExportSelection& selection);

} // namespace kv
