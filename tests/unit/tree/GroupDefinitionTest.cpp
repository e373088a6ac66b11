#include "core/tree/GroupDefinition.h"

#include "core/settings/Language.h"
#include "core/storage/PluginHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kv;

namespace {

const QByteArray kId1("\x01\x02\x03", 3);
const QByteArray kId2("\x04\x05\x06", 3);

TPasswordEntry Group(const QByteArray& name, std::initializer_list<std::pair<const char*, std::uint8_t>> fields) {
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

TPasswordEntry Record(const QByteArray& name, std::initializer_list<QByteArray> values) {
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = name;
    size_t i = 0;
    for (const QByteArray& value : values)
        record.Fields[i++] = value;
    return record;
}

class GroupDefinitionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/")));
    }
    static void TearDownTestSuite() { SetLanguage(nullptr); }

    GroupDefinitionTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        FKey = {&FPlugins, "master", QStringLiteral("Default-None")};
    }

    TNodeId AddGroup(const TPasswordEntry& group) {
        const TNodeId id = FTree.InsertNode(kNoNode, -1, group);
        FTree.AddTrash(id, "Trash");
        return id;
    }

    QByteArray Attach(const QByteArray& fileName, const QByteArray& id, const QByteArray& content) {
        AddAttachment(FTree.Attachments(), FKey, fileName, id, content);
        return MakeAttachmentValue(fileName, id);
    }

    bool Stored(const QByteArray& fileName, const QByteArray& id) {
        bool found = false;
        FindAttachment(FTree.Attachments(), FKey, fileName, id, found);
        return found;
    }

    TPluginHost FPlugins;
    TStoreKey FKey;
    TKVTree FTree;
};

TEST(GroupFieldEditorTest, ChecksInOrderWithTheirKeys) {
    const TGroupEditor editor(Group("G", {{"Login", ftLogin}, {"Password", ftPassword}, {"Site", ftURL}}), false);
    struct TCase {
        int Index;
        QByteArray Name;
        std::uint8_t Type;
        const char* Key;
    };
    const TCase cases[] = {
        {-1, "", ftText, "msgFieldNameCanNotBeBlank"},
        {-1, "SITE", ftText, "msgFieldAlreadyExists"},
        {2, "sItE", ftText, ""}, // its own old name in other case
        {-1, "a\\b", ftText, "msgIncorrectFieldName"},
        {-1, "Site\\", ftText, "msgIncorrectFieldName"},
        {-1, "User", ftLogin, "msgUniqueTypeAlreadyExists"},
        {-1, "Pin", ftPassword, "msgUniqueTypeAlreadyExists"},
        {0, "User", ftLogin, ""}, // keeps its own type
        {2, "Site", ftPassword, "msgUniqueTypeAlreadyExists"},
        {-1, "Extra", ftAdditionalPassword, ""},
    };
    for (const TCase& c : cases) {
        const TGroupMessage message = editor.CheckField(c.Index, c.Name, c.Type);
        EXPECT_EQ(message.Key, QLatin1String(c.Key)) << c.Name.constData() << " at " << c.Index;
        if (!message.Ok()) {
            EXPECT_EQ(message.Section, QLatin1String("frmEditGroups"));
        }
    }
    // The name box keeps 50 characters: a backslash past them never arrives.
    EXPECT_EQ(editor.CheckField(-1, QByteArray(50, 'x') + "\\", ftText).Key, QString());
}

TEST(GroupFieldEditorTest, ExistingGroupLogsEveryChangeThatTouchesValues) {
    TGroupEditor editor(Group("G", {{"A", ftLogin}, {"B", ftText}, {"C", ftFile}}), false);
    ASSERT_TRUE(editor.AddField("D", ftIPAddress).Ok());
    ASSERT_TRUE(editor.EditField(1, "Renamed", ftText).Ok()) << "a new name alone is not logged";
    ASSERT_TRUE(editor.EditField(2, "C", ftText).Ok());
    ASSERT_TRUE(editor.MoveFieldUp(3));
    ASSERT_TRUE(editor.MoveFieldDown(0));
    ASSERT_TRUE(editor.RemoveField(1));
    EXPECT_FALSE(editor.MoveFieldUp(0));
    EXPECT_FALSE(editor.MoveFieldDown(2));
    EXPECT_FALSE(editor.RemoveField(3));

    const TGroupChangeLog expected = {FormatAddChange("D", ftIPAddress, 3), FormatTypeChange(ftFile, ftText, 2),
                                      FormatExchangeChange(2, 3), FormatExchangeChange(1, 0), FormatDeleteChange(1)};
    EXPECT_EQ(editor.ChangeLog(), expected);
    EXPECT_EQ(FormatAddChange("D", 8, 3), "ADD" + Mark() + "D" + Mark() + "8" + Mark() + "3");
    // Renamed, A, D, C (Text) after the moves, then A removed.
    EXPECT_EQ(editor.Entry().Fields[0], "Renamed");
    EXPECT_EQ(editor.Entry().Fields[1], "D");
    EXPECT_EQ(editor.Entry().FieldTypes[1], ftIPAddress);
    EXPECT_EQ(editor.Entry().Fields[2], "C");
    EXPECT_EQ(editor.Entry().FieldCount(), 3);

    TGroupEditor fresh(Group("", {}), true);
    ASSERT_TRUE(fresh.AddField("X", ftText).Ok());
    ASSERT_TRUE(fresh.RemoveField(0));
    EXPECT_TRUE(fresh.ChangeLog().isEmpty()) << "a new group has no log";
}

TEST(GroupFieldEditorTest, TwentyFieldsAtMost) {
    TGroupEditor editor(Group("G", {}), true);
    for (int i = 0; i < kMaxFields; ++i)
        ASSERT_TRUE(editor.AddField("F" + QByteArray::number(i), ftText).Ok());
    EXPECT_FALSE(editor.CanAddField());
    EXPECT_EQ(editor.AddField("More", ftText).Key, QStringLiteral("strWarningTheRecordCantToContentMoreThan20Fields"));
}

TEST(GroupChangeLogTest, ParsesWordsWithoutCaseAndRefusesBrokenEntries) {
    const TGroupChange del = ParseGroupChange("Del" + Mark() + "4");
    EXPECT_EQ(del.Kind, gckDelete);
    EXPECT_EQ(del.Index, 4);
    const TGroupChange change = ParseGroupChange(FormatTypeChange(5, 6, 19));
    EXPECT_EQ(change.Kind, gckChange);
    EXPECT_EQ(change.OldType, 5);
    EXPECT_EQ(change.NewType, 6);
    EXPECT_EQ(change.Index, 19);
    for (const QByteArray& broken : {QByteArray("DEL"), "DEL" + Mark() + "20", "DEL" + Mark() + "-1",
                                     "DEL" + Mark() + "x", "ADD" + Mark() + "n" + Mark() + "9" + Mark() + "0",
                                     "EXCHANGE" + Mark() + "1", "MOVE" + Mark() + "1" + Mark() + "2"})
        EXPECT_EQ(ParseGroupChange(broken).Kind, gckUnknown) << broken.toHex().constData();
}

TEST(GroupChangeLogTest, DataLossNeedsDeleteOrFileOrIpTypes) {
    EXPECT_FALSE(ChangeLogLosesData({FormatAddChange("x", 5, 1), FormatExchangeChange(0, 1)}));
    EXPECT_FALSE(ChangeLogLosesData({FormatTypeChange(ftText, ftURL, 0), FormatTypeChange(ftIPAddress, ftText, 1)}));
    EXPECT_TRUE(ChangeLogLosesData({FormatDeleteChange(0)}));
    EXPECT_TRUE(ChangeLogLosesData({FormatTypeChange(ftFile, ftText, 0)}));
    EXPECT_TRUE(ChangeLogLosesData({FormatTypeChange(ftText, ftFile, 0)}));
    EXPECT_TRUE(ChangeLogLosesData({FormatTypeChange(ftText, ftIPAddress, 0)}));
}

TEST_F(GroupDefinitionTest, AcceptChecksInOrderAndAsksBeforeLosingData) {
    const TNodeId mail = AddGroup(Group("Mail", {{"Login", ftLogin}, {"Notes", ftText}}));
    const TNodeId empty = AddGroup(Group("Empty", {{"Login", ftLogin}, {"Notes", ftText}}));
    FTree.InsertNode(FTree.TrashOf(mail), -1, Record("old", {"me"})); // a record in the trash counts

    int asked = 0;
    bool answer = false;
    const auto ask = [&](const TGroupMessage& message) {
        ++asked;
        EXPECT_EQ(message.Key, QStringLiteral("msgDataLostAtt"));
        return answer;
    };
    struct TCase {
        QByteArray Name;
        bool NoFields;
        bool IsNew;
        const char* Key;
    };
    const TCase cases[] = {
        {"", true, true, "msgGroupNameMustBeAtLeastOneCharacter"},
        {"New", true, true, "msgYouMustSpecifyOneTypeAtLeast"},
        {"A\\B", false, true, "msgIncorrectGroupName"},
        {"mAIL", false, true, "msgErrGroupAlreadyExists"},
        {"New", false, true, ""},
    };
    for (const TCase& c : cases) {
        TGroupEditor editor(c.NoFields ? Group("", {}) : Group("", {{"Login", ftLogin}}), c.IsNew);
        editor.SetName(c.Name);
        EXPECT_EQ(editor.Accept(FTree, kNoNode, ask).Key, QLatin1String(c.Key)) << c.Name.constData();
    }

    TGroupEditor edit(*FTree.Entry(mail), false);
    edit.SetName("MAIL"); // its own name in other case
    EXPECT_TRUE(edit.Accept(FTree, mail, ask).Ok());
    edit.SetName("empty");
    EXPECT_EQ(edit.Accept(FTree, mail, ask).Key, QStringLiteral("msgErrGroupAlreadyExists"));
    edit.SetName("Mail");
    ASSERT_TRUE(edit.RemoveField(1));
    EXPECT_EQ(edit.Accept(FTree, mail, ask).Key, QStringLiteral("msgDataLostAtt"));
    answer = true;
    EXPECT_TRUE(edit.Accept(FTree, mail, ask).Ok());
    EXPECT_EQ(asked, 2);

    TGroupEditor noRecords(*FTree.Entry(empty), false);
    ASSERT_TRUE(noRecords.RemoveField(1));
    EXPECT_TRUE(noRecords.Accept(FTree, empty, ask).Ok());
    EXPECT_EQ(asked, 2) << "a group without records loses nothing";
}

TEST_F(GroupDefinitionTest, RemovingAFieldMovesLaterValuesDownAndDropsItsAttachment) {
    const TNodeId group = AddGroup(
        Group("G", {{"A", ftLogin}, {"B", ftPassword}, {"C", ftText}, {"D", ftFile}, {"E", ftAdditionalPassword}}));
    const QByteArray file = Attach("a.txt", kId1, "content");
    const TNodeId folder = FTree.InsertNode(group, -1, [] {
        TPasswordEntry f;
        f.Kind = nkFolder;
        f.Name = "F";
        return f;
    }());
    const TNodeId inFolder = FTree.InsertNode(folder, -1, Record("r1", {"a", "b", "c", file, "e"}));
    const TNodeId inTrash = FTree.InsertNode(FTree.TrashOf(group), -1, Record("r2", {"a2", "b2", "c2", "", "e2"}));

    TGroupEditor editor(*FTree.Entry(group), false);
    ASSERT_TRUE(editor.RemoveField(3)); // D, the file
    ASSERT_TRUE(editor.RemoveField(1)); // B, the password
    ApplyGroupChanges(FTree, group, editor.Entry(), editor.ChangeLog(), FKey);

    const TUnmaskedEntry r1 = FTree.Entry(inFolder);
    EXPECT_EQ(r1->Fields[0], "a");
    EXPECT_EQ(r1->Fields[1], "c");
    EXPECT_EQ(r1->Fields[2], "e");
    EXPECT_EQ(r1->FieldTypes[2], ftAdditionalPassword);
    EXPECT_TRUE(r1->Fields[3].isEmpty());
    EXPECT_TRUE(r1->Fields[19].isEmpty());
    EXPECT_EQ(FTree.Entry(inTrash)->Fields[2], "e2") << "trash contents change too";
    EXPECT_FALSE(Stored("a.txt", kId1));
    EXPECT_TRUE(FTree.Attachments().IsEmpty());
}

TEST_F(GroupDefinitionTest, ChangingTypesKeepsFileNamesEmptiesNewFilesAndRemasks) {
    const TNodeId group = AddGroup(Group("G", {{"Doc", ftFile}, {"Note", ftText}, {"Pin", ftText}, {"Keep", ftFile}}));
    const QByteArray doc = Attach("doc.pdf", kId1, "pdf");
    const QByteArray keep = Attach("keep.bin", kId2, "bin");
    const TNodeId record = FTree.InsertNode(group, -1, Record("r", {doc, "some text", "1234", keep}));

    TGroupEditor editor(*FTree.Entry(group), false);
    ASSERT_TRUE(editor.EditField(0, "Doc", ftText).Ok());
    ASSERT_TRUE(editor.EditField(1, "Note", ftFile).Ok());
    ASSERT_TRUE(editor.EditField(2, "Pin", ftPassword).Ok());
    ASSERT_TRUE(editor.MoveFieldUp(3)); // Keep swaps with Pin
    ApplyGroupChanges(FTree, group, editor.Entry(), editor.ChangeLog(), FKey);

    const TUnmaskedEntry entry = FTree.Entry(record);
    EXPECT_EQ(entry->Fields[0], "doc.pdf");
    EXPECT_TRUE(entry->Fields[1].isEmpty());
    EXPECT_EQ(entry->Fields[2], keep);
    EXPECT_EQ(entry->Fields[3], "1234") << "the value of a field that became a password reads back unchanged";
    EXPECT_FALSE(Stored("doc.pdf", kId1));
    EXPECT_TRUE(Stored("keep.bin", kId2));
}

TEST_F(GroupDefinitionTest, LogAppliedAfterTheNewEntryGivesTheSameRecords) {
    // The tree operations write the group's entry before they hand the log over.
    const TNodeId group = AddGroup(Group("G", {{"A", ftText}, {"Doc", ftFile}, {"P", ftPassword}, {"C", ftText}}));
    const QByteArray doc = Attach("doc.pdf", kId1, "pdf");
    const TNodeId record = FTree.InsertNode(group, -1, Record("r", {"a", doc, "secret", "c"}));
    TGroupEditor editor(*FTree.Entry(group), false);
    ASSERT_TRUE(editor.RemoveField(1));
    ASSERT_TRUE(editor.EditField(1, "P", ftText).Ok());
    ASSERT_TRUE(editor.AddField("New", ftPassword).Ok());

    FTree.SetEntry(group, editor.Entry());
    ApplyGroupChangeLog(FTree, group, editor.ChangeLog(), FKey);
    const TUnmaskedEntry entry = FTree.Entry(record);
    EXPECT_EQ(entry->Fields[0], "a");
    EXPECT_EQ(entry->Fields[1], "secret");
    EXPECT_EQ(entry->Fields[2], "c");
    EXPECT_TRUE(entry->Fields[3].isEmpty());
    EXPECT_FALSE(Stored("doc.pdf", kId1)) << "the removed field's type is lost, its attachment reference is not";
}

TEST(GroupDefinitionRulesTest, ValidDefinitionsAndCompatibleTypes) {
    EXPECT_TRUE(IsValidGroupDefinition(Group("G", {{"Login", ftLogin}, {"Pass", ftPassword}})));
    EXPECT_FALSE(IsValidGroupDefinition(Group("", {{"Login", ftLogin}})));
    EXPECT_FALSE(IsValidGroupDefinition(Group("G", {})));
    EXPECT_FALSE(IsValidGroupDefinition(Group("G", {{"a", ftLogin}, {"b", ftLogin}})));
    EXPECT_FALSE(IsValidGroupDefinition(Group("G", {{"a", ftText}, {"A", ftText}})));
    EXPECT_FALSE(IsValidGroupDefinition(Group("G", {{QByteArray(51, 'x').constData(), ftText}})));
    EXPECT_TRUE(IsValidGroupDefinition(Group("G", {{QByteArray("\xC3\xA9").repeated(50).constData(), ftText}})))
        << "50 characters, 100 bytes";
    TPasswordEntry gap = Group("G", {{"a", ftText}});
    gap.Fields[2] = "c";
    EXPECT_FALSE(IsValidGroupDefinition(gap));

    EXPECT_TRUE(CompatibleFieldTypes(ftLogin, ftText));
    EXPECT_TRUE(CompatibleFieldTypes(ftFile, ftFile));
    EXPECT_TRUE(CompatibleFieldTypes(ftIPAddress, ftIPAddress));
    EXPECT_FALSE(CompatibleFieldTypes(ftFile, ftText));
    EXPECT_FALSE(CompatibleFieldTypes(ftIPAddress, ftFile));
    EXPECT_FALSE(CompatibleFieldTypes(ftURL, ftIPAddress));
}

} // namespace
