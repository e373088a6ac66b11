#pragma once

#include "core/tree/Tree.h"

#include <QByteArray>

namespace kv {

// The order of items in a container: folders first, then records and groups, the trash last,
// each by name (locale-aware and case-sensitive). Returns -1, 0 or +1: the sign of the name
// comparison plus the weight of `a` minus the weight of `b` (folder -100, trash +100, else 0).
int CompareTreeItems(const TKVTree& tree, TNodeId a, TNodeId b);
// The same on plain names and kinds (the weights dominate the name comparison).
int CompareTreeItems(const QByteArray& nameA, TNodeKind kindA, const QByteArray& nameB, TNodeKind kindB);

// Sorts the children of `parent` (kNoNode: the groups); with `recursive`, also the children of
// every child that has children, at every depth. A group's trash stays last.
void SortChildren(TKVTree& tree, TNodeId parent, bool recursive);
// Sorts the whole tree at every level, groups included.
void SortAll(TKVTree& tree);

} // namespace kv
