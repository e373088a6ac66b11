/*
 * Runs "add-group" and "mv" on a fixed account, then reloads the tree to check the result. The
 * account has Web (Login, Password, Notes) with records Shop and Bank, and Mail (Login, Password,
 * Comment, Host); each group has a trash. Group and Record fill fields in the order given. The
 * tests cover field types given by number or name, refusals with their English text, fields
 * matched by name on a move, and the "--link" answer a move needs when a field could land in more
 * than one place.
 */
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/Tree.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

using namespace kv;

namespace {

using TRun = kvtest::TCliRun;

// Names and types go to Fields and FieldTypes from index 0, in the order given.
TPasswordEntry Group(const QByteArray& name, std::initializer_list<std::pair<QByteArray, std::uint8_t>> fields) {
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

// Values fill Fields from index 0, lining up with the group's field order: Shop gets Login "me",
// Password "secret", Notes "call first".
TPasswordEntry Record(const QByteArray& name, std::initializer_list<QByteArray> values) {
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = name;
    size_t i = 0;
    for (const QByteArray& value : values)
        record.Fields[i++] = value;
    return record;
}

class CliGroupTest : public kvtest::TCliAccountTest {
protected:
    CliGroupTest() {
        // Web (Login, Password, Notes) with one record; Mail (Login, Password, Comment, Host).
        TKVTree tree;
        const TNodeId web = tree.InsertNode(
            kNoNode, -1, Group("Web", {{"Login", ftLogin}, {"Password", ftPassword}, {"Notes", ftText}}));
        tree.AddTrash(web, "Trash");
        tree.InsertNode(web, -1, Record("Shop", {"me", "secret", "call first"}));
        tree.InsertNode(web, -1, Record("Bank", {"you", "pin", ""}));
        const TNodeId mail = tree.InsertNode(
            kNoNode, -1,
            Group("Mail", {{"Login", ftLogin}, {"Password", ftPassword}, {"Comment", ftText}, {"Host", ftText}}));
        tree.AddTrash(mail, "Trash");
        Write(tree);
    }
};

TEST_F(CliGroupTest, AddGroupWithFieldsByNumberOrName) {
    const TRun run =
        Cli({"add-group", "Servers", "--field", "User:login", "--field", "Key:7", "--field", "Where:ip address"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    ASSERT_EQ(Cli({"add-group", "Plain"}).Status, 0) << "without fields: the default template";

    const auto tree = Load();
    const TNodeId servers = tree->FindPath("Servers");
    ASSERT_NE(servers, kNoNode);
    const TGroupFields& fields = tree->GroupFields(servers);
    EXPECT_EQ(fields.Count(), 3);
    EXPECT_EQ(fields.Names[2], "Where");
    EXPECT_EQ(fields.Types[0], ftLogin);
    EXPECT_EQ(fields.Types[1], ftAdditionalPassword);
    EXPECT_EQ(fields.Types[2], ftIPAddress);
    // Flag 1 is read as "records sorted".
    EXPECT_EQ(tree->Flag(servers), 1) << "new groups sort their records";
    // An added group gets its own trash.
    EXPECT_NE(tree->TrashOf(servers), kNoNode);
    // Without "--field" the default fields apply, with a password at index 1.
    EXPECT_EQ(tree->GroupFields(tree->FindPath("Plain")).Types[1], ftPassword);
}

TEST_F(CliGroupTest, RefusalsPrintTheEnglishTextAndExitThree) {
    // Each refusal exits 3 with its English text, matched ignoring case. "web" clashes with Web,
    // so group names compare ignoring case; "A" and "a" clash likewise; "A:0" and "B:login" are
    // both a login; moving Shop into its own group is refused.
    const struct {
        QStringList Arguments;
        const char* Text;
    } cases[] = {
        {{"add-group", "web", "--field", "A:Text"}, "A group with this name already exists."},
        {{"add-group", "G", "--field", "A:0", "--field", "B:login"}, "Login and Password may appear only once."},
        {{"add-group", "G", "--field", "A:6", "--field", "a:6"}, "A field with this name already exists."},
        {{"add-group", "G", "--field", "A\\B:6"}, "The field name must not contain a backslash"},
        {{"add-group", "A\\B", "--field", "A:6"}, "The group name must not contain a backslash"},
        {{"mv", "Web/Shop", "Web"}, "cannot"},
    };
    for (const auto& c : cases) {
        const TRun run = Cli(c.Arguments);
        EXPECT_EQ(run.Status, 3) << c.Arguments.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Text), Qt::CaseInsensitive))
            << c.Arguments.join(' ').toStdString() << ": " << run.Err.toStdString();
    }
    // An unknown type name is a usage error, 64, not a refusal.
    EXPECT_EQ(Cli({"add-group", "G", "--field", "A:Note"}).Status, 64) << "an unknown type is a usage error";
}

TEST_F(CliGroupTest, MoveLinksFieldsAutomatically) {
    // Login and Password link by name; Bank's Notes are empty and need no place.
    const TRun run = Cli({"mv", "Web/Bank", "Mail"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const auto tree = Load();
    EXPECT_EQ(tree->FindPath("Web/Bank"), kNoNode);
    const TNodeId moved = tree->FindPath("Mail/Bank");
    ASSERT_NE(moved, kNoNode);
    EXPECT_EQ(tree->FieldValue(moved, 0), "you");
    EXPECT_EQ(tree->FieldValue(moved, 1), "pin");
    EXPECT_EQ(tree->GroupFields(moved).Count(), 4);
}

TEST_F(CliGroupTest, LinksDecisionNeededIsRefusedUntilGiven) {
    // Notes (Text) could go to Comment or Host: a question the command line must answer.
    TRun run = Cli({"mv", "Web/Shop", "Mail", "--copy"});
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(run.Err.contains(QLatin1String("Notes"))) << run.Err.toStdString();
    EXPECT_NE(Load()->FindPath("Web/Shop"), kNoNode);
    // A link for a field already matched by name leaves the open one unanswered.
    run = Cli({"mv", "Web/Shop", "Mail", "--copy", "--link", "Password=Comment"});
    EXPECT_EQ(run.Status, 3) << "Password links by name; Notes is still open";
    // Mail's Password is taken by name, so it is not a choice; the error lists what is left.
    run = Cli({"mv", "Web/Shop", "Mail", "--copy", "--link", "Notes=Password"});
    EXPECT_EQ(run.Status, 3) << "a field taken by name is no choice";
    EXPECT_TRUE(run.Err.contains(QLatin1String("Comment, Host, add, remove"))) << run.Err.toStdString();

    // Names in "--link" match ignoring case; "--copy" keeps the source, so Shop can be copied
    // twice.
    run = Cli({"mv", "Web/Shop", "Mail", "--copy", "--link", "notes=host"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    // "add" appends Notes as a new field; this second copy is named "Shop (1)" because "Shop" is
    // taken, and sees five fields with Notes at index 4.
    run = Cli({"mv", "Web/Shop", "Mail", "--copy", "--link", "Notes=add"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();

    const auto tree = Load();
    EXPECT_NE(tree->FindPath("Web/Shop"), kNoNode) << "a copy keeps the source";
    EXPECT_EQ(tree->FieldValue(tree->FindPath("Mail/Shop"), 3), "call first");
    const TNodeId second = tree->FindPath("Mail/Shop (1)");
    ASSERT_NE(second, kNoNode);
    const TGroupFields& fields = tree->GroupFields(second);
    ASSERT_EQ(fields.Count(), 5);
    EXPECT_EQ(fields.Names[4], "Notes");
    EXPECT_EQ(tree->FieldValue(second, 4), "call first");
}

} // namespace
