/*
 * Flattens a tree in pre-order into the records a floating panel is given. Ids count every node,
 * trash subtrees included, but only nodes outside trashes become records. Bookmarked records are
 * copied again into Bookmarks.
 */
#include "core/plugins/PanelRecords.h"

#include "core/util/Utf8.h"

namespace kv {

TPanelData BuildPanelData(const TKVTree& tree, double now) {
    TPanelData data;
    data.NodeOfId.reserve(std::size_t(tree.NodeCount()));
    data.Records.reserve(std::size_t(tree.NodeCount()));
    // The id advances for skipped trash nodes too, so ids match pre-order positions across the
    // whole tree.
    std::uint32_t id = 0;
    // Nodes inside a trash follow their trash in pre-order; the trash's depth tells where its
    // subtree ends.
    int trashLevel = -1;
    tree.ForEachPreOrder([&](TNodeId node, int level) {
        const std::uint32_t nodeId = id++;
        // A trash at level 1 hides its level-2 and deeper descendants; the next node at level 1 or
        // above ends the skip.
        if (trashLevel >= 0 && level <= trashLevel)
            trashLevel = -1;
        const TNodeKind kind = tree.Kind(node);
        // A trash inside a trash does not reset trashLevel, so the outer trash bounds the skip.
        if (trashLevel < 0 && kind == nkTrash)
            trashLevel = level;
        if (trashLevel >= 0) {
            data.NodeOfId.push_back(kNoNode);
            return;
        }
        data.NodeOfId.push_back(node);
        TPasswordRecord record;
        record.Name = Utf8Prefix(tree.NameView(node).toByteArray(), kPasswordRecordNameSize);
        record.Level = level;
        record.Handle = nodeId;
        record.Kind = kind;
        if (kind == nkRecord) {
            // A bookmark wins over expiry, so a bookmarked expired record has state bookmarked.
            if (tree.Flag(node) != 0)
                record.State = prsBookmarked;
            else if (tree.IsExpired(node, now))
                record.State = prsExpired;
            const TGroupFields& fields = tree.GroupFields(node);
            for (int i = 0; i < kMaxFields; ++i)
                if (tree.HasFieldValue(node, i))
                    record.FieldNames[std::size_t(i)] = fields.Names[std::size_t(i)];
        }
        data.Records.push_back(std::move(record));
        // The copy is taken after the push, so it has the final state and field names.
        if (data.Records.back().State == prsBookmarked)
            data.Bookmarks.push_back(data.Records.back());
    });
    return data;
}

} // namespace kv
