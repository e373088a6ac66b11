#pragma once

#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <vector>

namespace kv {

// What a floating panel is given of a tree: every node outside the trashes in tree order, the
// bookmarked records again, and which node each id names. Values never leave the tree here.
struct TPanelData {
    TPasswordRecords Records;
    TPasswordRecords Bookmarks;
    // Node of each id (the pre-order index over all nodes, trashes included); kNoNode for the
    // ids of trash nodes, which are not passed.
    std::vector<TNodeId> NodeOfId;
};

// The panel's view of `tree` at day number `now` (for the expired state): a record's state is
// 1 when bookmarked, else 2 when expired, else 0; its field names are the group's names at the
// indexes where the record has a value.
TPanelData BuildPanelData(const TKVTree& tree, double now);

} // namespace kv
