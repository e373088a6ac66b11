/*
 * Tests moving and copying records and folders between groups whose field layouts differ. The
 * fixture builds top-level groups that each have a trash, and it routes every hook TransferToGroup
 * can call (link dialog, warning, progress, save) into counters and lists. Each test then drives a
 * transfer through Copy or Move and checks the resulting tree, the target group's field layout and
 * the stored attachments. MakeFieldsLinks and LinkChoices are also called directly, to see how
 * source fields are matched to destination fields and which choices a dialog row offers.
 */
#include "core/tree/GroupLinking.h"

#include "core/settings/Language.h"
#include "core/storage/PluginHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kv;

namespace {

// Attachment id under which the folder test stores its file; a copied attachment must come out
// under a different id.
const QByteArray kId("\x01\x02\x03", 3);

using TFieldList = std::initializer_list<std::pair<QByteArray, std::uint8_t>>;

// Field names and types are set in list order from slot 0, and the slots after the list keep their
// defaults, so the list must not be longer than the Fields array.
TPasswordEntry Group(const QByteArray& name, TFieldList fields) {
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = name;
    size_t i = 0;
    for (const auto& [fieldName, type] : fields) {
        group.Fields[i] = fieldName;
        group.FieldTypes[i++] = type;
    }
    return group;
}

// Comment and LastChanged get fixed values so tests can check that a transfer carries them over; a
// flag of 1 lets tests see whether the bookmark survives.
TPasswordEntry Record(const QByteArray& name, std::initializer_list<QByteArray> values, std::uint8_t flag = 0) {
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = name;
    record.Flag = flag;
    record.Comment = "comment of " + name;
    record.LastChanged = 44000.25;
    size_t i = 0;
    for (const QByteArray& value : values)
        record.Fields[i++] = value;
    return record;
}

TPasswordEntry Folder(const QByteArray& name) {
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = name;
    return folder;
}

// The hooks only record what they are given, so each test can assert how many dialogs, warnings,
// progress calls and saves a transfer caused.
class GroupLinkingTest : public ::testing::Test {
protected:
    // Loads the language files once per suite so that message lookups such as the progress text
    // have resources; TearDownTestSuite clears the language again so later suites start without
    // one.
    static void SetUpTestSuite() {
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/")));
    }
    static void TearDownTestSuite() { SetLanguage(nullptr); }

    // The plugin host is built first because FKey stores its address, together with the master
    // password and the storage method used for attachments.
    GroupLinkingTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        FKey = {&FPlugins, "master", QStringLiteral("Default-None")};
        // With no FDecide set the hook returns false, which the transfer treats as the dialog's
        // Cancel; CancelAndEmptyFoldersAndProgress relies on this. FRows keeps the rows of the
        // last dialog shown.
        FHooks.DecideLinks = [this](TFieldsLinks& links) {
            ++FAsked;
            FRows = links.DialogRows();
            return FDecide ? FDecide(links) : false;
        };
        FHooks.Warn = [this](const TGroupMessage& warning) { FWarnings.append(warning.Key); };
        FHooks.ProgressBegin = [this](const QString& text) { FProgress.append(text); };
        FHooks.ProgressEnd = [this] { FProgress.append(QStringLiteral("end")); };
        FHooks.Save = [this] { ++FSaves; };
    }

    // The trash becomes the group's first child, so a group with no other entries reports
    // ChildCount 1, and several tests count on that.
    TNodeId AddGroup(const QByteArray& name, TFieldList fields) {
        const TNodeId id = FTree.InsertNode(kNoNode, -1, Group(name, fields));
        FTree.AddTrash(id, "Trash");
        return id;
    }

    // The option sets are the only difference between Copy and Move here; the tests check their
    // effects, such as whether the source and its attachments survive.
    TGroupTransferResult Copy(TNodeId item, TNodeId target) {
        return TransferToGroup(FTree, item, target, {true, true, false}, FHooks, FKey);
    }
    TGroupTransferResult Move(TNodeId item, TNodeId target) {
        return TransferToGroup(FTree, item, target, {false, true, true}, FHooks, FKey);
    }

    // found reports whether the store holds that name and id pair at all, so a test can check for
    // presence without looking at the returned bytes.
    QByteArray Stored(const QByteArray& fileName, const QByteArray& id, bool& found) {
        return FindAttachment(FTree.Attachments(), FKey, fileName, id, found);
    }

    // Declared before FKey, so it is built before and destroyed after the key that points to it.
    TPluginHost FPlugins;
    TStoreKey FKey;
    TKVTree FTree;
    TGroupTransferHooks FHooks;
    // Per-test dialog behaviour; it may edit the links, and it returns true to accept or false to
    // cancel.
    std::function<bool(TFieldsLinks&)> FDecide;
    std::vector<int> FRows;
    int FAsked = 0;
    int FSaves = 0;
    QStringList FWarnings;
    QStringList FProgress;
};

// Login and Password match by name; the text fields Notes and Comment are the only compatible pair
// left, so all three fields link automatically and no dialog is shown.
TEST_F(GroupLinkingTest, LinksByNameAndTheOnlyCompatiblePairWithoutAsking) {
    const TNodeId web = AddGroup("Web", {{"Login", ftLogin}, {"Password", ftPassword}, {"Notes", ftText}});
    const TNodeId mail = AddGroup("Mail", {{"Login", ftLogin}, {"Password", ftPassword}, {"Comment", ftText}});
    const TNodeId record = FTree.InsertNode(web, -1, Record("Shop", {"me", "secret", "call first"}, 1));

    const TFieldsLinks links = MakeFieldsLinks(FTree, record, mail);
    EXPECT_EQ(links.Source[0].Link, 0);
    EXPECT_EQ(links.Source[1].Link, 1);
    EXPECT_EQ(links.Source[2].Link, 2);
    EXPECT_EQ(links.AutoLinked, 3);

    const TGroupTransferResult result = Move(record, mail);
    ASSERT_TRUE(result.Done);
    EXPECT_EQ(FAsked, 0);
    EXPECT_EQ(FSaves, 1);
    EXPECT_FALSE(FTree.IsValid(record)) << "a move deletes the source";
    // The moved record is gone from Web, so only the trash is left there.
    EXPECT_EQ(FTree.ChildCount(web), 1) << "only the trash is left";
    const TUnmaskedEntry moved = FTree.Entry(result.NewItem);
    EXPECT_EQ(FTree.Parent(result.NewItem), mail);
    EXPECT_EQ(moved->Name, "Shop");
    EXPECT_EQ(moved->Fields[1], "secret");
    EXPECT_EQ(moved->Fields[2], "call first");
    EXPECT_EQ(moved->Comment, "comment of Shop");
    EXPECT_EQ(moved->LastChanged, 44000.25);
    EXPECT_EQ(moved->Flag, 1) << "a move keeps the bookmark";
    // Nothing was added to Mail's layout, which still has its three fields.
    EXPECT_EQ(FTree.GroupFields(mail).Count(), 3);
}

// User (text) and Site (URL) can both go into Comment, the one compatible field Login leaves free.
// That conflict makes the transfer ask.
TEST_F(GroupLinkingTest, SeveralCandidatesAskAndOfferOnlyFreeFieldsAndSafeAdds) {
    const TNodeId web = AddGroup("Web", {{"User", ftText}, {"Site", ftURL}, {"Login", ftLogin}, {"comment", ftFile}});
    const TNodeId mail = AddGroup("Mail", {{"Login", ftLogin}, {"Comment", ftText}, {"Attachment", ftFile}});
    const TNodeId record = FTree.InsertNode(web, -1, Record("r", {"bob", "example.com", "me", ""}));

    FDecide = [&](TFieldsLinks& links) {
        const TGroupFields& destination = FTree.GroupFields(mail);
        // For User, field 0 is already taken by Login and field 2 is a File field, so the row
        // offers Comment (1), an add or a remove.
        EXPECT_EQ(LinkChoices(links, destination, 0), (std::vector<int>{1, lnAdd, lnRemove}));
        EXPECT_EQ(links.Source[0].Link, 1) << "the first compatible field is the default";
        // Login is linked by name; the other rows may not take field 0.
        EXPECT_EQ(links.Source[2].Link, 0);
        // User becomes a new field and Site takes Comment.
        links.Source[0].Link = lnAdd;
        links.Source[1].Link = 1;
        return true;
    };
    const TGroupTransferResult result = Copy(record, mail);
    ASSERT_TRUE(result.Done);
    EXPECT_EQ(FRows, (std::vector<int>{0, 1})) << "the empty File field is dropped without a question";

    const TGroupFields& fields = FTree.GroupFields(mail);
    // The added field is appended at index 3 and keeps the source name and type.
    ASSERT_EQ(fields.Count(), 4);
    EXPECT_EQ(fields.Names[3], "User");
    EXPECT_EQ(fields.Types[3], ftText);
    const TUnmaskedEntry copy = FTree.Entry(result.NewItem);
    // Traced: Login "me" goes to 0, Site "example.com" to 1 and User "bob" to the new slot 3.
    EXPECT_EQ(copy->Fields[0], "me");
    EXPECT_EQ(copy->Fields[1], "example.com");
    EXPECT_EQ(copy->Fields[3], "bob");
    EXPECT_TRUE(FTree.IsValid(record)) << "a copy keeps the source";

    // A Login row of a group that already has a Login offers no add.
    TFieldsLinks links;
    // Field 2, the File field, is not offered to a Login row, while field 3, the text field added
    // above, is.
    links.SourceCount = 1;
    links.Source[0].Type = ftLogin;
    links.DestinationCount = fields.Count();
    links.Source[0].Link = lnNotLinked;
    EXPECT_EQ(LinkChoices(links, fields, 0), (std::vector<int>{0, 1, 3, lnRemove}));
}

// Source Note clashes with "note" (names compare without case) and with Note1, so its prepared
// name becomes Note2. The long name clashes too, so one character is cut to fit the suffix within
// kMaxFieldNameLength.
TEST_F(GroupLinkingTest, UniqueNamesKeepWithinFiftyCharacters) {
    const QByteArray longName(kMaxFieldNameLength, 'n');
    const TNodeId from = AddGroup("From", {{"Note", ftText}, {longName, ftIPAddress}});
    const TNodeId to = AddGroup("To", {{"note", ftText}, {"Note1", ftText}, {longName, ftText}});
    const TNodeId record = FTree.InsertNode(from, -1, Record("r", {"x", "10.0.0.1"}));
    const TFieldsLinks links = MakeFieldsLinks(FTree, record, to);
    EXPECT_EQ(links.Source[0].Name, "Note2");
    EXPECT_EQ(links.Source[1].Name, QByteArray(kMaxFieldNameLength - 1, 'n') + "1");
}

// The target group already holds kMaxFields text fields, and the IP field has nothing compatible
// in it, so its default is to add a field. That add would go over the limit.
TEST_F(GroupLinkingTest, TwentyFieldLimitWarnsAndAsksAgainAndCancelChangesNothing) {
    const TNodeId from = AddGroup("From", {{"Extra", ftIPAddress}});
    TPasswordEntry full = Group("Full", {});
    // Fill every slot by hand; Group's list form would need kMaxFields pairs written out.
    for (int i = 0; i < kMaxFields; ++i) {
        full.Fields[size_t(i)] = "F" + QByteArray::number(i);
        full.FieldTypes[size_t(i)] = ftText;
    }
    const TNodeId to = FTree.InsertNode(kNoNode, -1, full);
    FTree.AddTrash(to, "Trash");
    const TNodeId record = FTree.InsertNode(from, -1, Record("r", {"10.1.1.1"}));

    FDecide = [&](TFieldsLinks& links) {
        EXPECT_EQ(links.Source[0].Link, lnAdd) << "no compatible field: add is the default";
        // The hook has already incremented FAsked, so the first dialog accepts; that triggers the
        // warning and a second dialog, which cancels.
        return FAsked == 1;
    };
    const TGroupTransferResult result = Copy(record, to);
    EXPECT_FALSE(result.Done);
    EXPECT_EQ(FAsked, 2);
    EXPECT_EQ(FWarnings, QStringList{QStringLiteral("strWarningTheRecordCantToContentMoreThan20Fields")});
    // After the cancel, the target still holds only its trash and its layout is unchanged, and
    // nothing was saved.
    EXPECT_EQ(FTree.ChildCount(to), 1);
    EXPECT_EQ(FTree.GroupFields(to).Count(), kMaxFields);
    EXPECT_EQ(FSaves, 0);

    // Removing the only source field needs no new slot, so the same copy goes through.
    FDecide = [](TFieldsLinks& links) {
        links.Source[0].Link = lnRemove;
        return true;
    };
    EXPECT_TRUE(Copy(record, to).Done) << "dropping the field fits";
}

TEST_F(GroupLinkingTest, CopiesGetUniqueNamesAndNoBookmark) {
    const TNodeId from = AddGroup("From", {{"Login", ftLogin}});
    const TNodeId to = AddGroup("To", {{"Login", ftLogin}});
    // The copies land in a folder that already holds a folder named Bank, so the record copy has
    // to be renamed as well.
    const TNodeId folder = FTree.InsertNode(to, -1, Folder("Target"));
    FTree.InsertNode(folder, -1, Folder("Bank")); // a folder of the same name counts too
    const TNodeId record = FTree.InsertNode(from, -1, Record("Bank", {"me"}, 1));

    const TGroupTransferResult first = Copy(record, folder);
    const TGroupTransferResult second = Copy(record, folder);
    ASSERT_TRUE(first.Done && second.Done);
    // Numbering starts at (1) and goes up with each copy of the same name.
    EXPECT_EQ(FTree.Name(first.NewItem), "Bank (1)");
    EXPECT_EQ(FTree.Name(second.NewItem), "Bank (2)");
    EXPECT_EQ(FTree.Flag(first.NewItem), 0) << "a copy clears the bookmark";
    EXPECT_EQ(FTree.Flag(record), 1);

    // A target record means its container.
    const TGroupTransferResult beside = Copy(record, first.NewItem);
    EXPECT_EQ(FTree.Parent(beside.NewItem), folder);
    EXPECT_EQ(FTree.Name(beside.NewItem), "Bank (3)");
}

// The groups hold the same two fields in swapped order, so name matching links them without a
// dialog and field values swap slots in the copies.
TEST_F(GroupLinkingTest, FoldersCarryTheirSubtreeAndAttachmentsGetNewIds) {
    const TNodeId from = AddGroup("From", {{"Login", ftLogin}, {"Scan", ftFile}});
    const TNodeId to = AddGroup("To", {{"Scan", ftFile}, {"Login", ftLogin}});
    const TNodeId folder = FTree.InsertNode(from, -1, Folder("Docs"));
    const TNodeId sub = FTree.InsertNode(folder, -1, Folder("Sub"));
    // The file is stored under kId before the record that refers to it is created.
    AddAttachment(FTree.Attachments(), FKey, "id.png", kId, "PNG bytes");
    const TNodeId withFile = FTree.InsertNode(sub, -1, Record("card", {"me", MakeAttachmentValue("id.png", kId)}));
    FTree.InsertNode(folder, -1, Record("plain", {"you", ""}));

    const TGroupTransferResult copy = Copy(folder, to);
    ASSERT_TRUE(copy.Done);
    EXPECT_EQ(FAsked, 0);
    const TNodesArray& children = FTree.Children(copy.NewItem);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(FTree.Name(children[0]), "Sub");
    EXPECT_EQ(FTree.Name(children[1]), "plain");
    const TNodeId copiedCard = FTree.Child(children[0], 0);
    const TUnmaskedEntry card = FTree.Entry(copiedCard);
    EXPECT_EQ(card->Fields[1], "me");
    // Scan sits at index 0 in the target layout, so the attachment value is now in field 0.
    const TAttachmentRef ref = SplitAttachmentValue(card->Fields[0]);
    ASSERT_TRUE(ref.Valid);
    EXPECT_EQ(ref.FileName, "id.png");
    EXPECT_NE(ref.Id, kId);
    bool found = false;
    EXPECT_EQ(Stored("id.png", ref.Id, found), "PNG bytes");
    EXPECT_TRUE(found);
    // Only found matters here; the source's original id must still be present after a copy.
    Stored("id.png", kId, found);
    EXPECT_TRUE(found) << "the source keeps its own file";

    const TGroupTransferResult move = Move(folder, to);
    ASSERT_TRUE(move.Done);
    EXPECT_FALSE(FTree.IsValid(withFile));
    Stored("id.png", kId, found);
    EXPECT_FALSE(found) << "a move removes the source's attachments";
    // Path: moved folder, then Sub, then card, then field 0 of card.
    const TAttachmentRef movedRef =
        SplitAttachmentValue(FTree.FieldValue(FTree.Child(FTree.Child(move.NewItem, 0), 0), 0));
    EXPECT_EQ(Stored("id.png", movedRef.Id, found), "PNG bytes");
    // The earlier copy already took "Docs" in the target, so the moved folder is numbered.
    EXPECT_EQ(FTree.Name(move.NewItem), "Docs (1)");
}

// Both sides have two text fields with different names, so each source field has two candidates
// and a dialog is needed; FDecide is unset, so it cancels.
TEST_F(GroupLinkingTest, CancelAndEmptyFoldersAndProgress) {
    const TNodeId from = AddGroup("From", {{"A", ftText}, {"B", ftText}});
    const TNodeId to = AddGroup("To", {{"C", ftText}, {"D", ftText}});
    const TNodeId record = FTree.InsertNode(from, -1, Record("r", {"a", "b"}));
    // Inserted at position 0, ahead of the record, in the source group.
    const TNodeId empty = FTree.InsertNode(from, 0, Folder("Empty"));

    EXPECT_FALSE(Move(record, to).Done) << "the dialog's Cancel";
    EXPECT_EQ(FAsked, 1);
    EXPECT_TRUE(FTree.IsValid(record));
    EXPECT_EQ(FTree.ChildCount(to), 1);

    // A folder with no records needs no links, so no dialog is shown, and it is too small for a
    // progress display.
    EXPECT_TRUE(Move(empty, to).Done) << "an empty folder needs no links";
    EXPECT_EQ(FAsked, 1);
    EXPECT_TRUE(FProgress.isEmpty());

    const TNodeId big = FTree.InsertNode(from, 0, Folder("Big"));
    for (int i = 0; i < kTransferProgressThreshold; ++i)
        FTree.InsertNode(big, -1, Record("r" + QByteArray::number(i), {}));
    ASSERT_TRUE(Copy(big, to).Done);
    EXPECT_EQ(FProgress,
              (QStringList{QStringLiteral("Please wait while the items are copied..."), QStringLiteral("end")}));
}

} // namespace
