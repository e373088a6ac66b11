/*
 * Tests TKVTree, a tree of groups at the top level (parent kNoNode). Each group has a trash as its
 * last child, with folders and records below, all reached through TNodeId handles. The helpers
 * Group and Item build TPasswordEntry values, and the fixture builds one fixed two-group tree.
 * After changes, ExpectConsistent checks that levels, parents and rows agree, that a pre-order
 * walk counts NodeCount nodes and that every group's trash is last. The tests cover path lookup,
 * pre-order walks, masked field values, moves and their refusals, removal with handle reuse,
 * expiry, bookmarks and the field search FirstFieldWhere.
 */
#include "core/tree/Tree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace kv;

namespace {

// Pair i gives field i its name and type. Fields past the list keep the entry's defaults.
TPasswordEntry Group(const QByteArray& name, std::vector<std::pair<QByteArray, std::uint8_t>> fields) {
    TPasswordEntry entry;
    entry.Kind = nkGroup;
    entry.Name = name;
    for (size_t i = 0; i < fields.size(); ++i) {
        entry.Fields[i] = fields[i].first;
        entry.FieldTypes[i] = fields[i].second;
    }
    return entry;
}

// Values fill fields from index 0 in order. Their types come from the group the item is inserted
// into.
TPasswordEntry Item(TNodeKind kind, const QByteArray& name, std::vector<QByteArray> values = {}) {
    TPasswordEntry entry;
    entry.Kind = kind;
    entry.Name = name;
    for (size_t i = 0; i < values.size(); ++i)
        entry.Fields[i] = values[i];
    return entry;
}

// Web (Login, Password, Notes) with folder A holding folder B holding record R, a record Top
// and the trash; Mail (Password, Login) with record M.
class TreeTest : public ::testing::Test {
protected:
    // The tree gets fixed mask keys, so every run masks secret fields the same way. The tests only
    // read values back through the tree.
    TreeTest() : FTree(TMaskKeys{"45000.25", QByteArray("\x91\x00\x7F\x0D", 4)}) {
        FWeb = FTree.InsertNode(kNoNode, -1, Group("Web", {{"User", ftLogin}, {"Pw", ftPassword}, {"Notes", ftText}}));
        FTrash = FTree.AddTrash(FWeb, "Trash");
        FA = FTree.InsertNode(FWeb, -1, Item(nkFolder, "A"));
        FB = FTree.InsertNode(FA, -1, Item(nkFolder, "B"));
        FR = FTree.InsertNode(FB, -1, Item(nkRecord, "R", {"joe", "s3cr\xC3\xA9t", "note"}));
        // Row 99 is past the end. As ShapeAndQueries checks, it still lands before the trash.
        FTop = FTree.InsertNode(FWeb, 99, Item(nkRecord, "Top", {"ann", "pw"}));
        FMail = FTree.InsertNode(kNoNode, -1, Group("Mail", {{"Key", ftPassword}, {"Name", ftLogin}}));
        FMailTrash = FTree.AddTrash(FMail, "Trash");
        FM = FTree.InsertNode(FMail, -1, Item(nkRecord, "M", {"k", "n"}));
    }

    // Use this after a change to check that the tree's bookkeeping still agrees with its shape.
    void ExpectConsistent() {
        int count = 0;
        FTree.ForEachPreOrder([&](TNodeId id, int level) {
            ++count;
            EXPECT_EQ(FTree.Level(id), level);
            // Row must be the node's real position under its parent. For a group the parent is
            // kNoNode.
            EXPECT_EQ(FTree.Child(FTree.Parent(id), FTree.Row(id)), id);
        });
        EXPECT_EQ(count, FTree.NodeCount());
        for (TNodeId group : FTree.Children(kNoNode))
            EXPECT_TRUE(FTree.TrashIsLast(group));
    }

    TKVTree FTree;
    TNodeId FWeb, FTrash, FA, FB, FR, FTop, FMail, FMailTrash, FM;
};

TEST_F(TreeTest, ShapeAndQueries) {
    ExpectConsistent();
    EXPECT_EQ(FTree.Children(FWeb), (TNodesArray{FA, FTop, FTrash})) << "a row past the trash lands before it";
    EXPECT_EQ(FTree.Level(FR), 3);
    EXPECT_EQ(FTree.GroupOf(FR), FWeb);
    EXPECT_EQ(FTree.GroupOf(FWeb), FWeb);
    EXPECT_EQ(FTree.TrashOf(FR), FTrash);
    EXPECT_EQ(FTree.TrashOf(FM), FMailTrash);
    EXPECT_FALSE(FTree.IsInTrash(FR));
    EXPECT_FALSE(FTree.IsInTrash(FTrash));
    // The origin path leaves out the group and the node itself. R under A/B gives "\rA\rB\r", and
    // Top, directly in the group, gives just "\r".
    EXPECT_EQ(FTree.OriginPath(FR), "\rA\rB\r");
    EXPECT_EQ(FTree.OriginPath(FTop), "\r");
    EXPECT_EQ(FTree.PathOf(FR), "Web/A/B/R");
    EXPECT_TRUE(FTree.IsInSubtree(FR, FA));
    EXPECT_FALSE(FTree.IsInSubtree(FA, FR));
    // A record or trash answers with its group's fields: Web has three, and Pw, its password, is
    // index 1.
    EXPECT_EQ(FTree.GroupFields(FR).Count(), 3);
    EXPECT_EQ(FTree.GroupFields(FTrash).IndexOfType(ftPassword), 1);
    // Nine nodes: Web, its trash, A, B, R, Top, Mail, its trash and M.
    EXPECT_EQ(FTree.NodeCount(), 9);
}

TEST_F(TreeTest, FindsPaths) {
    // A folder and a record may share a name: a name that leads further skips the record.
    const TNodeId recordA = FTree.InsertNode(FWeb, 0, Item(nkRecord, "A"));
    struct Case {
        QByteArray path;
        TNodeId expected;
    };
    // Matching ignores letter case. A path that goes on past a record, an empty path and an
    // unknown name all give kNoNode. A group alone is found by its name.
    const Case cases[] = {
        {"Web/A/B/R", FR},  {"web/a/b/r", FR},        {"Web/Trash", FTrash}, {"Mail/M", FM},  {"Web/A", recordA},
        {"Web/X", kNoNode}, {"Web/A/B/R/x", kNoNode}, {"", kNoNode},         {"Mail", FMail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FTree.FindPath(c.path), c.expected) << c.path.toStdString();
}

TEST_F(TreeTest, PreOrderWalksAndIndexes) {
    // Children are visited in row order, so each group's trash comes after its other subtrees.
    const TNodesArray expected{FWeb, FA, FB, FR, FTop, FTrash, FMail, FM, FMailTrash};
    TNodesArray walked;
    for (TNodeId at = FTree.NextPreOrder(kNoNode); at != kNoNode; at = FTree.NextPreOrder(at))
        walked.push_back(at);
    EXPECT_EQ(walked, expected);
    for (int i = 0; i < int(expected.size()); ++i) {
        EXPECT_EQ(FTree.PreOrderIndex(expected[size_t(i)]), i);
        EXPECT_EQ(FTree.NodeAtPreOrderIndex(i), expected[size_t(i)]);
    }
    // Index 9 equals the node count, one past the last index, so no node is returned.
    EXPECT_EQ(FTree.NodeAtPreOrderIndex(9), kNoNode);
    // Skipping A's subtree (B and R) goes straight to A's next sibling, Top.
    EXPECT_EQ(FTree.NextPreOrderSkip(FA), FTop);
}

TEST_F(TreeTest, SecretValuesAreMaskedInMemoryAndUnmaskedOnAccess) {
    EXPECT_EQ(FTree.FieldValue(FR, 1), "s3cr\xC3\xA9t");
    EXPECT_EQ(FTree.FieldValue(FR, 0), "joe");
    EXPECT_TRUE(FTree.HasFieldValue(FR, 2));
    // R was given only three values, so field 3 has none.
    EXPECT_FALSE(FTree.HasFieldValue(FR, 3));
    const TUnmaskedEntry entry = FTree.Entry(FR);
    EXPECT_EQ(entry->Fields[1], "s3cr\xC3\xA9t");
    EXPECT_EQ(entry->FieldTypes[1], ftPassword) << "a record's types are its group's";
    EXPECT_EQ(entry->Fields[3], "");

    // Switching Notes to Additional password and Pw to Text keeps every value readable.
    TUnmaskedEntry group = FTree.Entry(FWeb);
    // Edit() gives write access to the unmasked copy. Only SetEntry puts the changed types back
    // into the tree.
    group.Edit().FieldTypes[1] = ftText;
    group.Edit().FieldTypes[2] = ftAdditionalPassword;
    FTree.SetEntry(FWeb, *group);
    EXPECT_EQ(FTree.FieldValue(FR, 1), "s3cr\xC3\xA9t");
    EXPECT_EQ(FTree.FieldValue(FR, 2), "note");

    // Moving to a group whose types differ re-masks for the new group.
    FTree.MoveNode(FA, FMail, -1);
    EXPECT_EQ(FTree.FieldValue(FR, 0), "joe");
    EXPECT_EQ(FTree.FieldValue(FR, 1), "s3cr\xC3\xA9t");
    EXPECT_EQ(FTree.FieldValue(FR, 2), "note");
    FTree.SetFieldValue(FR, 0, "new key");
    EXPECT_EQ(FTree.Entry(FR)->Fields[0], "new key");
    ExpectConsistent();
}

TEST_F(TreeTest, MovesKeepTheTrashLast) {
    // Move down past the last real child, and a drop on the group at its end.
    FTree.MoveNode(FA, FWeb, FTree.Row(FA) + 1);
    EXPECT_EQ(FTree.Children(FWeb), (TNodesArray{FTop, FA, FTrash}));
    FTree.MoveNode(FTop, FWeb, -1);
    EXPECT_EQ(FTree.Children(FWeb), (TNodesArray{FA, FTop, FTrash}));
    // Row 2 is the trash's own row. The moved node still lands before the trash.
    FTree.MoveNode(FTop, FWeb, 2);
    EXPECT_EQ(FTree.Children(FWeb).back(), FTrash);

    // B moves into the trash, which sits one level below the group like A did, so R stays at level
    // 3.
    FTree.MoveNode(FB, FTrash, 0);
    EXPECT_TRUE(FTree.IsInTrash(FR));
    EXPECT_EQ(FTree.Level(FR), 3);
    ExpectConsistent();

    // Even with the trash listed first, it ends up last. A list that leaves out a child throws.
    FTree.ReorderChildren(FWeb, {FTrash, FTop, FA});
    EXPECT_EQ(FTree.Children(FWeb), (TNodesArray{FTop, FA, FTrash}));
    EXPECT_THROW(FTree.ReorderChildren(FWeb, {FTop, FA}), std::logic_error);

    // Refused moves and inserts: into the node's own subtree, a record to the top level, a trash
    // to another group, a child under a record, and a folder outside any group.
    EXPECT_THROW(FTree.MoveNode(FA, FR, -1), std::logic_error) << "into its own subtree";
    EXPECT_THROW(FTree.MoveNode(FTop, kNoNode, -1), std::logic_error);
    EXPECT_THROW(FTree.MoveNode(FTrash, FMail, -1), std::logic_error);
    EXPECT_THROW(FTree.InsertNode(FTop, -1, Item(nkRecord, "child")), std::logic_error);
    EXPECT_THROW(FTree.InsertNode(kNoNode, -1, Item(nkFolder, "loose")), std::logic_error);
    // Groups can be reordered among themselves, with kNoNode as their parent.
    FTree.MoveNode(FMail, kNoNode, 0);
    EXPECT_EQ(FTree.Children(kNoNode), (TNodesArray{FMail, FWeb}));
    ExpectConsistent();
}

TEST_F(TreeTest, RemovalFreesTheSubtreeAndReusesHandles) {
    // Removing A frees A, B and R, so nine nodes become six.
    FTree.RemoveNode(FA);
    EXPECT_FALSE(FTree.IsValid(FA));
    EXPECT_FALSE(FTree.IsValid(FR));
    EXPECT_EQ(FTree.NodeCount(), 6);
    const TNodeId again = FTree.InsertNode(FWeb, 0, Item(nkFolder, "New"));
    // The new node may take any one of the three freed handles. It starts with the new name and no
    // children.
    EXPECT_TRUE(again == FA || again == FB || again == FR);
    EXPECT_EQ(FTree.Name(again), "New");
    EXPECT_TRUE(FTree.Children(again).empty());
    ExpectConsistent();
    // Removing a group takes its trash with it, and Mail moves up to row 0.
    FTree.RemoveNode(FWeb);
    EXPECT_EQ(FTree.Children(kNoNode), (TNodesArray{FMail}));
    EXPECT_EQ(FTree.Row(FMail), 0);
    FTree.Clear();
    EXPECT_TRUE(FTree.IsEmpty());
    EXPECT_EQ(FTree.NodeCount(), 0);
}

TEST_F(TreeTest, ExpiredCountSkipsTrashesAndBookmarksIncludeThem) {
    const double now = 45100;
    // Each entry changed 40 before now, with a period of 30, so all three are expired. Flag 1 is
    // what lists them in Bookmarks below.
    for (TNodeId id : {FR, FTop, FM}) {
        TUnmaskedEntry entry = FTree.Entry(id);
        entry.Edit().LastChanged = now - 40;
        entry.Edit().ExpirePeriod = 30;
        entry.Edit().Flag = 1;
        FTree.SetEntry(id, *entry);
    }
    EXPECT_EQ(FTree.ExpiredCount(now), 3);
    FTree.MoveNode(FTop, FTrash, -1);
    // Top is still expired inside the trash, but the count leaves trash contents out.
    EXPECT_EQ(FTree.ExpiredCount(now), 2);
    EXPECT_TRUE(FTree.IsExpired(FTop, now));
    EXPECT_FALSE(FTree.IsExpired(FA, now));
    // Bookmarks come in pre-order, which after the move is R, then Top in Web's trash, then M.
    EXPECT_EQ(FTree.Bookmarks(), (TNodesArray{FR, FTop, FM}));
}

} // namespace

// The payload writer refuses a trash that is not its group's last child; the tree never makes
// one, so that refusal stays a last line of defence.
TEST_F(TreeTest, TheTrashStaysLastWhateverTheCaller) {
    // The trash itself can never move, not even to its own group.
    EXPECT_THROW(FTree.MoveNode(FTrash, FWeb, 0), std::logic_error);
    // ChildCount is one past the trash's row, yet both the insert and the move land before the
    // trash.
    FTree.InsertNode(FWeb, FTree.ChildCount(FWeb), Item(nkFolder, "After"));
    FTree.MoveNode(FA, FWeb, FTree.ChildCount(FWeb));
    ExpectConsistent();
    EXPECT_EQ(FTree.Children(FWeb).back(), FTrash);
}

// FirstFieldWhere walks a record's fields from a start index and returns the first index the
// predicate accepts, or -1. Plain values are passed as stored. Only the password is unmasked, into
// the caller's scratch.
TEST_F(TreeTest, FirstFieldWhereWalksTheUnmaskedValuesWithoutCopies) {
    QByteArray scratch;
    std::vector<int> seen;
    const auto collect = [&](int i, const QByteArray& value) {
        seen.push_back(i);
        EXPECT_EQ(value, FTree.FieldValue(FR, i)) << i;
        EXPECT_EQ(&value == &scratch, i == 1) << "only the password is unmasked into the scratch";
        return false;
    };
    EXPECT_EQ(FTree.FirstFieldWhere(FR, 0, scratch, collect), -1);
    // Without a match the walk covers all three of R's fields.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(FTree.FirstFieldWhere(FR, 1, scratch, [](int, const QByteArray& v) { return v == "note"; }), 2);
    // The password matches "s3", but it is field 1, before the start index 2, so the result is -1.
    EXPECT_EQ(FTree.FirstFieldWhere(FR, 2, scratch, [](int, const QByteArray& v) { return v.startsWith("s3"); }), -1);
    // A folder has no field values to walk, so even an always-true predicate gives -1.
    EXPECT_EQ(FTree.FirstFieldWhere(FB, 0, scratch, [](int, const QByteArray&) { return true; }), -1) << "a folder";
    EXPECT_EQ(FTree.FieldValue(FR, 1), QByteArray("s3cr\xC3\xA9t")) << "the stored value stays masked";
}
