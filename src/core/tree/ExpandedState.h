#pragma once

#include "core/tree/Tree.h"

#include <functional>
#include <vector>

namespace kv {

class TIniFile;

// The section of the per-account settings file that remembers the tree's expanded items.
inline constexpr char kExpandedStateSection[] = "TreeViewExpState";

// Rewrites the section: one key per expanded item that has children and is neither a trash nor
// in one (the key is the item's index in tree order over all items, trashes included, the
// value "+"), and "SelectedNodeIndex" with the focused item's index. The caller writes it only
// when "RememberTreeViewState" is on and the account is not open read-only.
void SaveExpandedState(const TKVTree& tree, const std::function<bool(TNodeId)>& isExpanded, TNodeId focused,
                       TIniFile& settings);

struct TExpandedState {
    std::vector<TNodeId> Expanded;
    TNodeId Focused = kNoNode;
};
// The items to expand after log-on and the item to focus ("SelectedNodeIndex", default 0).
TExpandedState RestoreExpandedState(const TKVTree& tree, const TIniFile& settings);

} // namespace kv
