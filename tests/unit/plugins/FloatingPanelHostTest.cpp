/*
 * Checks TFloatingPanelHost against the test panel libraries in one folder. The checks cover which
 * libraries are listed, which names may load, the order of calls a panel needs, how a second panel
 * replaces the loaded one, and the node data and requests passed between the tree and the panel. A
 * TRecorder opens the recording panel beside the host, so its call log can be compared with
 * expected text built by Line. Each test makes its own host and drives it through Load, SetState,
 * SetData and then Show or Hide.
 */
#include "core/plugins/FloatingPanelHost.h"
#include "core/plugins/PanelError.h"

#include "PanelRecorder.h"
#include "unit/TestSupport.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kv {
namespace {

// Ends in a slash so that appending a bare file name gives a path inside the test panel folder.
const QString kTestPanels = QStringLiteral(KORVANE_TEST_PANEL_DIR "/");

// Runs the call and returns the text of the EPanelError it throws, or "(nothing)" when it returns
// normally; any other exception passes through and fails the test.
template <typename TCall>
std::string ErrorOf(TCall&& call) {
    try {
        std::forward<TCall>(call)();
    } catch (const EPanelError& e) {
        return e.what();
    }
    return "(nothing)";
}

// The recording panel of the folder (or another variant of it).
class TRecorder : public kvtest::TPanelRecorder {
public:
    // The ".so" suffix is added here, so callers pass the bare panel name, as the host does.
    explicit TRecorder(const char* name = "TestPanel")
        : TPanelRecorder(kTestPanels + QLatin1String(name) + QStringLiteral(".so")) {}
};

// Used after listing and About calls to check that the host has not left the panel library loaded.
bool IsLoaded(const QString& path) {
    return kvtest::IsLibraryLoaded(path);
}

// A line of the recording panel's log: "title id level kind state length zero-filled name|f0|...|f19".
std::string Line(const char* title, int id, int level, int kind, int state, const std::string& name,
                 std::initializer_list<std::pair<int, const char*>> fields = {}) {
    // Fields not named stay empty, so a line always ends with kMaxFields "|"-led entries, and a
    // field is passed only by its index.
    std::string names[kMaxFields];
    for (const auto& [index, field] : fields)
        names[index] = field;
    // The length is name.size() in bytes and the next number is always 1; for example Line("R", 0,
    // 0, 0, 0, "G") begins "R 0 0 0 0 1 1 G" and is followed only by empty fields.
    std::string line = std::string(title) + " " + std::to_string(id) + " " + std::to_string(level) + " " +
                       std::to_string(kind) + " " + std::to_string(state) + " " + std::to_string(name.size()) + " 1 " +
                       name;
    for (const std::string& field : names)
        line += "|" + field;
    return line + "\n";
}

TEST(FloatingPanelHost, ListsOnlyLibrariesOfferingAllNineFunctions) {
    const TFloatingPanelHost host(kTestPanels);
    // The order of the list is not relied on, so it is sorted before comparing.
    QStringList panels = host.ListPanels();
    panels.sort();
    // Not listed: one lacking HideFloatingPanel, a library of other functions, a text file.
    EXPECT_EQ(panels, QStringList({QStringLiteral("TestPanel"), QStringLiteral("TestPanelOther")}));
    // Listing reads each library but does not leave it loaded.
    EXPECT_FALSE(IsLoaded(kTestPanels + QStringLiteral("TestPanel.so")));
    // The display name and the info parts come from the panel itself, not from its file name.
    EXPECT_EQ(host.PanelDisplayName(QStringLiteral("TestPanel")), QStringLiteral("TestPanel v1.2"));
    const TFloatingPanelInfo info = host.PanelInfo(QStringLiteral("TestPanelOther"));
    EXPECT_EQ(info.Parts[1], QStringLiteral("A panel that records its calls"));
    EXPECT_EQ(info.Parts[4], QStringLiteral("https://example.invalid"));
    // A text file, a missing name and a path all fail PanelInfo with the same load error.
    for (const char* name : {"TestNotALibrary", "Missing", "../test-panels/TestPanel"})
        EXPECT_EQ(ErrorOf([&] { host.PanelInfo(QLatin1String(name)); }), "Unable to load Floating Panel") << name;
}

TEST(FloatingPanelHost, OnlyBareNamesOfPanelsInTheFolderLoad) {
    struct TCase {
        const char* Name;
        const char* Error;
        bool Exists;
    };
    // Name checks come before format checks: a suffix, a path or a name with no file gives the
    // name error, and so does a file that is no library. Only a real library lacking functions
    // gives the format error, while PanelExists still finds the file.
    const TCase cases[] = {
        {"TestPanel", "(nothing)", true},
        {"testpanel", "(nothing)", true}, // names match files without regard to case
        {"", "Invalid floating panel name", false},
        {"TestPanel.so", "Invalid floating panel name", false},
        {"../test-panels/TestPanel", "Invalid floating panel name", false},
        {"..", "Invalid floating panel name", false},
        {KORVANE_TEST_PANEL_DIR "/TestPanel", "Invalid floating panel name", false},
        {"Missing", "Invalid floating panel name", false},
        {"TestNotALibrary", "Invalid floating panel name", true},
        {"TestPanelNoHide", "Invalid floating panel format", true},
        {"TestNotAPanel", "Invalid floating panel format", true},
    };
    for (const TCase& c : cases) {
        // A fresh host for each case, so a successful load in one case cannot change IsLoaded in
        // the next.
        TFloatingPanelHost host(kTestPanels);
        EXPECT_EQ(ErrorOf([&] { host.Load(QStringLiteral("/tmp/a.ini"), QLatin1String(c.Name), QStringLiteral("x")); }),
                  c.Error)
            << c.Name;
        // The host counts as loaded exactly when Load threw nothing.
        EXPECT_EQ(host.IsLoaded(), std::string(c.Error) == "(nothing)") << c.Name;
        EXPECT_EQ(host.PanelExists(QLatin1String(c.Name)), c.Exists) << c.Name;
    }
    // A library rejected for its format is unloaded again.
    EXPECT_FALSE(IsLoaded(kTestPanels + QStringLiteral("TestPanelNoHide.so")));
}

TEST(FloatingPanelHost, CallsOutOfOrderRaiseTheirErrors) {
    const TRecorder recorder;
    // The recorder must open the same library the host loads, or its log stays empty.
    ASSERT_TRUE(recorder.Opened());
    TFloatingPanelHost host(kTestPanels);
    TKVTree tree;
    kvtest::AddTestGroup(tree, "G", {{"Login", ftLogin}});

    // Before Load, every call that reaches the panel throws, Free throws with its own text, and
    // Hide is a no-op.
    EXPECT_EQ(ErrorOf([&] { host.SetState(false); }), "Initialize panel first");
    EXPECT_EQ(ErrorOf([&] { host.SetData(tree, 0); }), "Initialize panel first");
    EXPECT_EQ(ErrorOf([&] { host.Show(); }), "Initialize panel first");
    EXPECT_EQ(ErrorOf([&] { host.ShowOptions(); }), "Initialize panel first");
    EXPECT_EQ(ErrorOf([&] { host.Free(); }), "Have no initialized panels");
    EXPECT_EQ(ErrorOf([&] { host.Hide(); }), "(nothing)");

    host.Load(QStringLiteral("/home/u/Account.ini"), QStringLiteral("TestPanel"), QStringLiteral("Auto-fill"));
    // After Load, SetData and Show still need SetState, while ShowOptions needs only the loaded
    // panel.
    EXPECT_EQ(ErrorOf([&] { host.SetData(tree, 0); }), "Call state first");
    EXPECT_EQ(ErrorOf([&] { host.Show(); }), "Call state first");
    host.ShowOptions();
    host.SetState(true);
    // Show also needs SetData to have run after SetState.
    EXPECT_EQ(ErrorOf([&] { host.Show(); }), "No data set");
    host.SetData(tree, 0);
    host.Show();
    EXPECT_TRUE(host.IsShown());
    host.Hide();
    host.Hide(); // not shown: nothing reaches the panel
    host.Free();
    EXPECT_FALSE(host.IsLoaded());
    // Each call appears once, in order; the second Hide left no line because nothing was shown.
    EXPECT_EQ(recorder.Log(), "Initialize /home/u/Account.ini|Auto-fill\n"
                              "Options\n"
                              "State 1803 1\n"
                              "Data 1 0\n" +
                                  Line("R", 0, 0, 0, 0, "G") +
                                  "Show\n"
                                  "Hide\n"
                                  "Free\n");
}

TEST(FloatingPanelHost, TheLoadedPanelIsKeptAndAnotherFreesItFirst) {
    const TRecorder first;
    const TRecorder other("TestPanelOther");
    TFloatingPanelHost host(kTestPanels);
    host.Load(QStringLiteral("a.ini"), QStringLiteral("TestPanel"), QStringLiteral("c"));
    host.SetState(false);
    // Loading the same panel name again keeps the loaded panel and its state; the log shows no
    // second Initialize.
    host.Load(QStringLiteral("a.ini"), QStringLiteral("TestPanel"), QStringLiteral("c"));
    EXPECT_TRUE(host.HasState()); // nothing was loaded again
    EXPECT_EQ(first.Log(), "Initialize a.ini|c\nState 1803 0\n");
    // A different panel makes the host free the current one first, so Free ends the first log
    // before the other panel is initialized, and the earlier SetState no longer counts.
    host.Load(QStringLiteral("b.ini"), QStringLiteral("TestPanelOther"), QStringLiteral("c"));
    EXPECT_EQ(first.Log(), "Initialize a.ini|c\nState 1803 0\nFree\n");
    EXPECT_EQ(other.Log(), "Initialize b.ini|c\n");
    EXPECT_EQ(host.LoadedName(), QStringLiteral("TestPanelOther"));
    EXPECT_FALSE(host.HasState());
    // The host's destructor frees what is loaded.
}

TEST(FloatingPanelHost, AboutLoadsAnotherPanelOnlyForTheCall) {
    TFloatingPanelHost host(kTestPanels);
    // A panel that is not loaded is loaded only for the About call and unloaded right after it.
    host.ShowAbout(QStringLiteral("TestPanelOther"));
    EXPECT_FALSE(IsLoaded(kTestPanels + QStringLiteral("TestPanelOther.so")));
    // About checks names and formats with the same errors as Load.
    EXPECT_EQ(ErrorOf([&] { host.ShowAbout(QStringLiteral("TestPanelNoHide")); }), "Invalid floating panel format");
    EXPECT_EQ(ErrorOf([&] { host.ShowAbout(QStringLiteral("../x")); }), "Invalid floating panel name");

    const TRecorder recorder;
    host.Load(QStringLiteral("a.ini"), QStringLiteral("TestPanel"), QStringLiteral("c"));
    // When the named panel is the loaded one, About goes to it and it stays loaded.
    host.ShowAbout(QStringLiteral("TestPanel"));
    EXPECT_TRUE(host.IsLoaded());
    EXPECT_EQ(recorder.Log(), "Initialize a.ini|c\nAbout\n");
}

// Builds an nkRecord entry whose given field indices hold the given values; all other members keep
// their defaults.
TPasswordEntry Record(const QByteArray& name, std::initializer_list<std::pair<int, QByteArray>> values) {
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = name;
    for (const auto& [index, value] : values)
        record.Fields[std::size_t(index)] = value;
    return record;
}

TEST(FloatingPanelHost, DataHoldsEveryNodeOutsideTheTrashWithIdsCountingTheTrash) {
    const TRecorder recorder;
    TKVTree tree;
    const TNodeId mail =
        kvtest::AddTestGroup(tree, "Mail", {{"Login", ftLogin}, {"Password", ftPassword}, {"URL", ftURL}});
    // 98 ASCII bytes, then a 3-byte character that does not fit into 100 bytes.
    const QByteArray longName = QByteArray(98, 'n') + "\xE2\x82\xAC" + "tail";
    // Only fields 0 and 2 hold values, so its line names just Login and URL. The name is cut
    // before the 3-byte character, leaving the 98 ASCII bytes.
    tree.InsertNode(mail, -1, Record(longName, {{0, "me"}, {2, "https://x"}}));
    TPasswordEntry empty = Record("Empty", {});
    // Flag set on a plain record: state 1, and it is one of the two B lines.
    empty.Flag = 1;
    tree.InsertNode(mail, -1, empty);
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = "Folder";
    const TNodeId inFolder = tree.InsertNode(mail, -1, folder);
    TPasswordEntry old = Record("Old", {{1, "secret"}});
    old.ExpireDate = 100;
    tree.InsertNode(inFolder, -1, old);
    TPasswordEntry both = Record("Both", {{1, "secret"}});
    both.ExpireDate = 100;
    both.Flag = 1;
    // Flag and expiry together give state 1, so the flag outranks the expiry.
    tree.InsertNode(inFolder, -1, both);
    TPasswordEntry thrown = Record("Thrown", {{0, "x"}});
    thrown.TrashPath = "\r";
    thrown.Flag = 1;
    // Thrown is flagged too, yet it appears neither among the R lines nor among the B lines, so
    // nothing in the trash is passed.
    tree.InsertNode(tree.TrashOf(mail), -1, thrown);
    kvtest::AddTestGroup(tree, "Bank", {{"Account", ftText}});

    TFloatingPanelHost host(kTestPanels);
    host.Load(QStringLiteral("a.ini"), QStringLiteral("TestPanel"), QStringLiteral("c"));
    host.SetState(false);
    // Clears the Initialize and State lines, so the log holds only what SetData sends.
    recorder.Clear();
    // The 200 passed here is later than ExpireDate 100, so Old gets state 2 while records without
    // expiry get 0.
    host.SetData(tree, 200);
    // Ids: Mail 0, long 1, Empty 2, Folder 3, Old 4, Both 5, Trash 6, Thrown 7, Bank 8, its trash 9.
    const std::string expected = "Data 7 2\n" + Line("R", 0, 0, 0, 0, "Mail") +
                                 Line("R", 1, 1, 2, 0, std::string(98, 'n'), {{0, "Login"}, {2, "URL"}}) +
                                 Line("R", 2, 1, 2, 1, "Empty") + Line("R", 3, 1, 1, 0, "Folder") +
                                 Line("R", 4, 2, 2, 2, "Old", {{1, "Password"}}) +
                                 Line("R", 5, 2, 2, 1, "Both", {{1, "Password"}}) + Line("R", 8, 0, 0, 0, "Bank") +
                                 Line("B", 2, 1, 2, 1, "Empty") + Line("B", 5, 2, 2, 1, "Both", {{1, "Password"}});
    // The header counts the 7 R lines and the 2 B lines. The B lines repeat the flagged nodes
    // outside the trash with their own R values. Bank is 8 because the trash and Thrown still take
    // ids 6 and 7.
    EXPECT_EQ(recorder.Log(), expected);
}

TEST(FloatingPanelHost, RequestsNameTheNodeTheirIdNamedAboveSixteenBits) {
    const TRecorder recorder;
    TKVTree tree;
    const TNodeId first = kvtest::AddTestGroup(tree, "First", {{"Login", ftLogin}});
    TPasswordEntry thrown = Record("Thrown", {{0, "x"}});
    thrown.TrashPath = "\r";
    for (int i = 0; i < 3; ++i)
        tree.InsertNode(tree.TrashOf(first), -1, thrown);
    const TNodeId big = kvtest::AddTestGroup(tree, "Big", {{"Login", ftLogin}, {"Password", ftPassword}});
    // Room for the 70000 records and the nodes before them.
    tree.Reserve(70100);
    std::vector<TNodeId> records;
    for (int i = 0; i < 70000; ++i)
        records.push_back(tree.InsertNode(big, -1, Record("r" + QByteArray::number(i), {{0, "u"}})));
    // First 0, its trash 1, three in it 2-4, Big 5, records from 6 on.
    const TNodeId target = records[65600];
    // 65606 is above 65535, so the panel's id reaches the host whole, not cut to 16 bits.
    const std::int64_t targetId = 6 + 65600;

    TFloatingPanelHost host(kTestPanels);
    std::vector<TPanelRequest> seen;
    // Each request is kept for the checks below, and the 0 returned here is what the panel's Send
    // gets back.
    host.OnRequest = [&](const TPanelRequest& request) {
        seen.push_back(request);
        return 0;
    };
    host.Load(QStringLiteral("a.ini"), QStringLiteral("TestPanel"), QStringLiteral("c"));
    host.SetState(false);
    host.SetData(tree, 0);

    // The host reports message 0 as 1803 in the request and maps id 65606 to the record it belongs
    // to.
    EXPECT_EQ(recorder.Send(0, 5, targetId, 1), 0);
    // Id 3 is one of the trashed records, so the request carries kNoNode and field -1 whatever
    // field was sent, as the next line also shows for an id past the end.
    EXPECT_EQ(recorder.Send(0, 9, 3, -1), 0);        // a node in the trash names nothing
    EXPECT_EQ(recorder.Send(0, 9, 99999999, 25), 0); // nor an id past the end
    // Menu messages pass both numbers through as X and Y, even above 16 bits.
    EXPECT_EQ(recorder.Send(0x070C, 2, 70000, 80000), 0);
    // The host answers menu command 3 with 1 and does not call OnRequest, so only four requests
    // were seen.
    EXPECT_EQ(recorder.Send(0x070C, 3, 1, 1), 1); // unknown menus are answered by the host
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Message, 1803);
    EXPECT_EQ(seen[0].Command, 5);
    EXPECT_EQ(seen[0].Node, target);
    EXPECT_EQ(seen[0].Field, 1);
    EXPECT_EQ(seen[1].Node, kNoNode);
    EXPECT_EQ(seen[1].Field, -1);
    EXPECT_EQ(seen[2].Node, kNoNode);
    EXPECT_EQ(seen[2].Field, -1);
    EXPECT_EQ(seen[3].Message, 0x070C);
    EXPECT_EQ(seen[3].Command, 2);
    EXPECT_EQ(seen[3].X, 70000);
    EXPECT_EQ(seen[3].Y, 80000);
}

} // namespace
} // namespace kv
