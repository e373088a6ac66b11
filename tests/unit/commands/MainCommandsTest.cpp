/*
 * Checks the rules that decide whether each main-window command is enabled, visible or checked,
 * given a TCommandFacts made from the focused node and the session. A fixture builds its tree
 * through TTreeOperations, with every question answered yes and a save stub. Facts collects the
 * facts for one node, and Enabled turns a list of commands into the set of names CommandState
 * enables, so a test can compare whole sets. Further tests cover read-only mode, icon bar mode,
 * toolbar options, popup menus and session facts. A catalogue test checks the names, fixed keys
 * and local hot keys of every command, and a last test covers the view toggles that change
 * TOptions.
 */
#include "core/commands/MainCommands.h"
#include "core/commands/ViewToggles.h"

#include "core/settings/Folders.h"
#include "core/settings/Options.h"
#include "core/settings/ShortCut.h"
#include "core/tree/TreeOperations.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Answers yes to every question, so Delete in the fixture goes ahead without stopping at a
// confirmation.
class TYes : public TTreeQuestions {
public:
    bool AskYesNo(const QString&, const QString&) override { return true; }
    bool AskMasterPassword() override { return true; }
};

// One group with a folder holding a record, a record moved to the trash, and the trash.
class MainCommandsTest : public ::testing::Test {
protected:
    // The save scheduler's two callbacks are stubs that report success and a time of 0, so the
    // tree operations never wait on a real save.
    MainCommandsTest()
        : Options(TFolders{}), Saver([](bool) { return true; }, [] { return qint64(0); }),
          Ops(Tree, Options, Saver, Yes) {
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Web";
        group.Fields[0] = "Login";
        group.Fields[1] = "Password";
        group.FieldTypes = {ftLogin, ftPassword};
        // Each Ops call returns a result whose Focus is the id of the node it created.
        Group = Ops.AddGroup(group).Focus;
        Folder = Ops.AddFolder(Group, "Mail", true).Focus;
        Record = AddRecord(Folder, "Inbox");
        const TNodeId doomed = AddRecord(Group, "Old");
        // After the delete the record sits in the group's trash as its only child, which is where
        // InTrash is read from.
        Ops.Delete(doomed);
        Trash = Tree.TrashOf(Group);
        InTrash = Tree.Child(Trash, 0);
    }
    // Starts from the defaults NewRecordEntry gives for the container, then sets the name and the
    // first field.
    TNodeId AddRecord(TNodeId container, const QByteArray& name) {
        TPasswordEntry entry = Ops.NewRecordEntry(container);
        entry.Name = name;
        entry.Fields[0] = "user";
        return Ops.AddRecord(container, entry, {}).Focus;
    }
    // Fills only the node facts, whether the tree has nodes, and read-only; every other fact keeps
    // its default unless a test sets it.
    TCommandFacts Facts(TNodeId node) {
        TCommandFacts facts;
        facts.Node = CollectNodeFacts(Tree, Ops, node);
        facts.TreeHasNodes = !Tree.IsEmpty();
        facts.ReadOnly = Options.ReadOnly;
        return facts;
    }
    // The enabled commands among `names`, as a set of names.
    std::set<std::string> Enabled(const TCommandFacts& facts, std::initializer_list<TMainCommand> commands) {
        std::set<std::string> names;
        for (TMainCommand command : commands)
            if (CommandState(command, facts).Enabled)
                names.insert(CommandInfo(command).Name);
        return names;
    }

    TKVTree Tree;
    TOptions Options;
    TSaveScheduler Saver;
    TYes Yes;
    // Declared after Tree, Options, Saver and Yes because its constructor takes all four, and
    // members are built in declaration order.
    TTreeOperations Ops;
    TNodeId Group = kNoNode, Folder = kNoNode, Record = kNoNode, Trash = kNoNode, InTrash = kNoNode;
};

// The node-dependent commands whose enabled state the table test compares for each kind of focused
// node.
const std::initializer_list<TMainCommand> kNodeCommands = {
    mcAddGroup,   mcAddFolder, mcAddSubFolder, mcAddRecord,      mcCopyFields,        mcRestore, mcClearTrush,
    mcEdit,       mcDelete,    mcMoveToFolder, mcCopyRecord,     mcMoveItemUp,        mcSort,    mcAddToBookmarks,
    mcEditRecord, mcCopyLogin, mcSortAll,      mcExportPassCard, mcChangePasswordHint};

// The expected sets show the differences: a folder adds actAddFolder over a group, a record adds
// copying and bookmarks but loses the subfolder, the trash offers clearing and sorting, and an
// item in the trash can be restored, copied or deleted but not edited or moved.
TEST_F(MainCommandsTest, NodeRulesFollowTheFocusedKindAndTheTrash) {
    using S = std::set<std::string>;
    struct TCase {
        const char* What;
        TNodeId Node;
        S Expected;
    };
    const TCase cases[] = {
        {"group",
         Group,
         {"actAddGroup", "actAddSubFolder", "actAddRecord", "actEdit", "actDelete", "actMoveToFolder", "actSort",
          "actCopyLogin", "actSortAll", "actExportPassCard", "actChangePasswordHint"}},
        {"folder",
         Folder,
         {"actAddGroup", "actAddFolder", "actAddSubFolder", "actAddRecord", "actEdit", "actDelete", "actMoveToFolder",
          "actSort", "actCopyLogin", "actSortAll", "actExportPassCard", "actChangePasswordHint"}},
        {"record",
         Record,
         {"actAddGroup", "actAddFolder", "actAddRecord", "actCopyFields", "actEdit", "actDelete", "actMoveToFolder",
          "actCopyRecord", "actAddToBookmarks", "actEditRecord", "actCopyLogin", "actSortAll", "actExportPassCard",
          "actChangePasswordHint"}},
        {"trash",
         Trash,
         {"actAddGroup", "actClearTrush", "actSort", "actCopyLogin", "actSortAll", "actChangePasswordHint"}},
        {"in the trash",
         InTrash,
         {"actAddGroup", "actCopyFields", "actRestore", "actDelete", "actCopyLogin", "actSortAll",
          "actChangePasswordHint"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Enabled(Facts(c.Node), kNodeCommands), c.Expected) << c.What;
    // With no focused node, only adding a group, sorting all and changing the password hint stay
    // enabled.
    EXPECT_EQ(Enabled(Facts(kNoNode), kNodeCommands), (S{"actAddGroup", "actSortAll", "actChangePasswordHint"}));
}

TEST_F(MainCommandsTest, ReadOnlyLeavesOnlyWhatDoesNotChangeTheAccount) {
    // Read-only is set after the fixture has built the tree, so only the facts change, not the
    // tree.
    Options.ReadOnly = true;
    const TCommandFacts facts = Facts(Record);
    // A card takes a copy out and changes nothing; an import would change the account.
    EXPECT_EQ(Enabled(facts, kNodeCommands),
              (std::set<std::string>{"actCopyFields", "actCopyLogin", "actExportPassCard"}));
    // Importing a pass card is off because it would change the account, while exporting one stays
    // on.
    EXPECT_FALSE(CommandState(mcImportPassCard, facts).Enabled);
    // These commands only read, move focus or end the session, so read-only mode leaves them
    // enabled.
    for (TMainCommand still : {mcSearch, mcAdvancedSearch, mcCopyPassword, mcLogoff, mcLock, mcCopyAccountFiles,
                               mcPasswordAnalyzer, mcShowHelp, mcReadOnly})
        EXPECT_TRUE(CommandState(still, facts).Enabled) << CommandInfo(still).Name;
    // The read-only command is shown checked when Options.ReadOnly is set.
    EXPECT_TRUE(CommandState(mcReadOnly, facts).Checked);
}

TEST_F(MainCommandsTest, IconBarModeHidesTheTreeCommandsAndDeleteFollowsTheIconList) {
    TCommandFacts facts = Facts(Record);
    facts.IconBarMode = true;
    for (TMainCommand hidden : {mcAddGroup, mcAddRecord, mcAutoFill, mcMoveToFolder, mcMoveItemUp, mcCollapseAll,
                                mcSearch, mcFindNext, mcToolbarEnabled, mcToolbarCaptionsRight})
        EXPECT_FALSE(CommandState(hidden, facts).Visible) << CommandInfo(hidden).Name;
    EXPECT_TRUE(CommandState(mcSwitchToDummyMode, facts).Checked);
    EXPECT_TRUE(CommandState(mcDelete, facts).Visible);
    // Delete stays visible in icon bar mode but is enabled only once an item of the icon list is
    // selected.
    EXPECT_FALSE(CommandState(mcDelete, facts).Enabled);
    facts.IconListSelection = true;
    EXPECT_TRUE(CommandState(mcDelete, facts).Enabled);
}

TEST_F(MainCommandsTest, ToolbarAppearanceNeedsTheToolbarButKeepsItsChecks) {
    TCommandFacts facts = Facts(Record);
    // Style 1 is the one that checks the captions-right command, as the checks below expect.
    facts.ToolbarCaptionsStyle = 1;
    facts.ToolbarEnabled = false;
    for (TMainCommand command :
         {mcFlatToolbarButtons, mcToolbarCaptionsBottom, mcToolbarCaptionsRight, mcToolbarDoNotShowCaptions})
        EXPECT_FALSE(CommandState(command, facts).Enabled) << CommandInfo(command).Name;
    EXPECT_TRUE(CommandState(mcFlatToolbarButtons, facts).Checked);
    EXPECT_TRUE(CommandState(mcToolbarCaptionsRight, facts).Checked);
    EXPECT_FALSE(CommandState(mcToolbarCaptionsBottom, facts).Checked);
    // The toolbar switch itself stays enabled so the toolbar can be turned back on.
    EXPECT_TRUE(CommandState(mcToolbarEnabled, facts).Enabled);
}

TEST_F(MainCommandsTest, PopupHidesMovesThatCannotRun) {
    // The third argument asks for the popup state: there a move that cannot run is hidden, while
    // the main menu still shows it.
    const TCommandFacts facts = Facts(Record); // the only item of its folder
    EXPECT_FALSE(CommandState(mcMoveItemUp, facts, true).Visible);
    EXPECT_TRUE(CommandState(mcMoveItemUp, facts, false).Visible);
}

TEST_F(MainCommandsTest, SessionFactsDecideTheAccountCommands) {
    TCommandFacts facts = Facts(Record);
    // These session facts hide the backups folder, installing on a removable device, updating the
    // auto-login password and the forum entry.
    facts.Portable = true;
    facts.HasUserIdentifiers = false;
    facts.FromBackupViewer = true;
    EXPECT_FALSE(CommandState(mcOpenBackupsFolder, facts).Visible);
    EXPECT_FALSE(CommandState(mcInstallOnRemovableDevice, facts).Visible);
    EXPECT_FALSE(CommandState(mcUpdateAutoLoginPassword, facts).Visible);
    EXPECT_EQ(CommandState(mcReadOnly, facts), (TCommandState{false, true, true}));
    EXPECT_FALSE(CommandState(mcForum, facts).Visible);
    // Updating the auto-login password is enabled only once the account logs on automatically and
    // has user identifiers.
    facts.AutoLogonAccount = true;
    facts.HasUserIdentifiers = true;
    EXPECT_TRUE(CommandState(mcUpdateAutoLoginPassword, facts).Enabled);
    facts.GeneratorOpen = true;
    // With the generator window already open, the command that opens it is disabled.
    EXPECT_FALSE(CommandState(mcShowPassgenForm, facts).Enabled);
}

TEST(MainCommandsCatalogue, NamesAreUniqueAndShortcutsRead) {
    std::set<std::string> names;
    // Walks every command index below mcCount: each name must be new to the set, and each
    // semicolon-separated fixed key must parse as a shortcut.
    for (int i = 0; i < mcCount; ++i) {
        const TCommandInfo& info = CommandInfo(TMainCommand(i));
        EXPECT_TRUE(names.insert(info.Name).second) << info.Name;
        for (const QString& key : QString::fromLatin1(info.FixedKeys).split(u';', Qt::SkipEmptyParts))
            EXPECT_TRUE(TShortCut::FromText(key).has_value()) << info.Name << " " << key.toStdString();
        EXPECT_LT(info.LocalHotKey, int(lhkCount));
    }
    // Spot checks that two command values map to the expected names.
    EXPECT_EQ(std::string(CommandInfo(mcLock).Name), "actLock");
    EXPECT_EQ(std::string(CommandInfo(mcForum).Name), "actForum");
}

} // namespace

namespace {

TEST(ViewTogglesTest, TogglesFlipOrSetTheirOptionAndOnlySettingsAsk) {
    TOptions options{TFolders{}};
    TAmpFlags flags{};
    flags[ampChangeSettings] = true;
    // The captions commands set the style rather than flip it: no captions gives 2, captions right
    // gives 1.
    EXPECT_TRUE(ToggleViewOption(options, mcToolbarDoNotShowCaptions));
    EXPECT_EQ(options.ToolbarCaptionsStyle, 2);
    EXPECT_TRUE(ToggleViewOption(options, mcToolbarCaptionsRight));
    EXPECT_EQ(options.ToolbarCaptionsStyle, 1);
    const bool web = options.WebStyle;
    // WebStyle is flipped, and DummyMode moves between 0 and 1 on each call.
    ToggleViewOption(options, mcWebStyle);
    EXPECT_NE(options.WebStyle, web);
    ToggleViewOption(options, mcSwitchToDummyMode);
    EXPECT_EQ(options.DummyMode, 1);
    ToggleViewOption(options, mcSwitchToDummyMode);
    EXPECT_EQ(options.DummyMode, 0);
    // A command that is not a view option returns false.
    EXPECT_FALSE(ToggleViewOption(options, mcDelete));
    // Only the settings-changing toggle asks for the master password, and only while
    // ampChangeSettings is set; the toolbar toggle never asks.
    EXPECT_TRUE(ViewToggleAsksMasterPassword(flags, mcStayOnTop));
    EXPECT_FALSE(ViewToggleAsksMasterPassword(flags, mcToolbarEnabled));
    flags[ampChangeSettings] = false;
    EXPECT_FALSE(ViewToggleAsksMasterPassword(flags, mcStayOnTop));
}

} // namespace
