/*
 * Saves and restores the tree view's expanded items and focus as indexes in pre-order over the
 * whole tree. Both functions walk the tree with NextPreOrder starting from kNoNode. An index
 * therefore names the same item only while the tree keeps its shape between saving and restoring.
 */
#include "core/tree/ExpandedState.h"

#include "core/settings/IniFile.h"

#include <QString>

namespace kv {
namespace {

const QString kSection = QString::fromLatin1(kExpandedStateSection);
const QString kSelectedKey = QStringLiteral("SelectedNodeIndex");

} // namespace

void SaveExpandedState(const TKVTree& tree, const std::function<bool(TNodeId)>& isExpanded, TNodeId focused,
                       TIniFile& settings) {
    // Erasing first drops keys of items that are no longer expanded.
    settings.EraseSection(kSection);
    int index = 0;
    int focusedIndex = 0;
    for (TNodeId at = tree.NextPreOrder(kNoNode); at != kNoNode; at = tree.NextPreOrder(at), ++index) {
        // A focus that no item matches leaves index 0.
        if (at == focused)
            focusedIndex = index;
        if (tree.ChildCount(at) > 0 && tree.Kind(at) != nkTrash && !tree.IsInTrash(at) && isExpanded(at))
            settings.WriteString(kSection, QString::number(index), QStringLiteral("+"));
    }
    settings.WriteInteger(kSection, kSelectedKey, focusedIndex);
}

TExpandedState RestoreExpandedState(const TKVTree& tree, const TIniFile& settings) {
    TExpandedState state;
    const int selected = settings.ReadInteger(kSection, kSelectedKey, 0);
    int index = 0;
    for (TNodeId at = tree.NextPreOrder(kNoNode); at != kNoNode; at = tree.NextPreOrder(at), ++index) {
        if (index == selected)
            state.Focused = at;
        // Only the key's presence counts, not its value.
        if (settings.ValueExists(kSection, QString::number(index)))
            state.Expanded.push_back(at);
    }
    // A stored index past the last item falls back to the first item in tree order.
    if (state.Focused == kNoNode)
        state.Focused = tree.NextPreOrder(kNoNode);
    return state;
}

} // namespace kv
