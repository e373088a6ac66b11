#include "core/tree/ExpandedState.h"

#include "core/settings/IniFile.h"

#include <set>

#include <gtest/gtest.h>

using namespace kv;

namespace {

TPasswordEntry Entry(TNodeKind kind, const QByteArray& name) {
    TPasswordEntry entry;
    entry.Kind = kind;
    entry.Name = name;
    entry.Fields[0] = kind == nkGroup ? QByteArray("Login") : QByteArray();
    return entry;
}

TEST(ExpandedStateTest, IndexesInTreeOrderSurviveASaveAndRestore) {
    TKVTree tree;
    const TNodeId g = tree.InsertNode(kNoNode, -1, Entry(nkGroup, "G"));      // 0
    const TNodeId f = tree.InsertNode(g, -1, Entry(nkFolder, "F"));           // 1
    tree.InsertNode(f, -1, Entry(nkRecord, "r"));                             // 2
    const TNodeId trash = tree.AddTrash(g, "Trash");                          // 3
    const TNodeId gone = tree.InsertNode(trash, -1, Entry(nkFolder, "Gone")); // 4
    tree.InsertNode(gone, -1, Entry(nkRecord, "x"));                          // 5
    const TNodeId empty = tree.InsertNode(kNoNode, -1, Entry(nkGroup, "E"));  // 6
    const std::set<TNodeId> expanded{g, f, trash, gone, empty};

    TIniFile settings;
    settings.WriteString(QStringLiteral("TreeViewExpState"), QStringLiteral("99"), QStringLiteral("+"));
    SaveExpandedState(
        tree, [&](TNodeId id) { return expanded.count(id) > 0; }, f, settings);
    // Trashes, items in them and items without children are left out; stale keys are gone.
    EXPECT_EQ(settings.Keys(QStringLiteral("TreeViewExpState")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("SelectedNodeIndex")}));
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("TreeViewExpState"), QStringLiteral("SelectedNodeIndex"), -1), 1);

    const TExpandedState state = RestoreExpandedState(tree, settings);
    EXPECT_EQ(state.Expanded, (std::vector<TNodeId>{g, f}));
    EXPECT_EQ(state.Focused, f);
    EXPECT_EQ(RestoreExpandedState(tree, TIniFile()).Focused, g);
}

} // namespace
