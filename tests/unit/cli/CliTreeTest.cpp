/*
 * Drives the command-line tool through kvtest::RunCli, which takes the arguments and the bytes to
 * feed on standard input (here the password line) and returns the exit status, standard output and
 * standard error. A fixture writes one account into a temporary directory. The tests list it, show
 * single items by slash-separated path, and check that each refusal gives its own exit status with
 * nothing on standard output. A separate test builds an account whose names and values hold
 * control characters, then requires every command to print them escaped and never raw.
 */
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kv;

namespace {

using TRun = kvtest::TCliRun;

// Wraps kvtest::RunCli so the tests here can call it unqualified; `input` is read by the tool as
// standard input, so "pw\n" answers the password prompt.
TRun RunCli(const QStringList& arguments, const QByteArray& input) {
    return kvtest::RunCli(arguments, input);
}

// An account with a group (Login, Password, File), a folder, an expired bookmarked record with
// an attached file, and a trashed record.
class CliTreeTest : public ::testing::Test {
protected:
    // Builds the tree in memory and writes it once into FDir, so every test of the fixture reads
    // the same file. The group's three field types decide how show prints each value: the login as
    // it is, the password masked, and the file by its attachment name.
    CliTreeTest() {
        TKVTree tree;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Web";
        group.Fields = {"User", "Secret", "Scan"};
        group.FieldTypes = {ftLogin, ftPassword, ftFile};
        const TNodeId g = tree.InsertNode(kNoNode, -1, group);
        // The trash is added before the folder, yet the listing prints Mail first and Trash last,
        // so the listing does not follow insertion order here.
        const TNodeId trash = tree.AddTrash(g, "Trash");
        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Mail";
        folder.Comment = "old accounts";
        const TNodeId f = tree.InsertNode(g, -1, folder);
        TPasswordEntry record;
        record.Kind = nkRecord;
        // The name is stored as UTF-8 bytes; the expected output compares it as the single
        // character U+00E9, so the commands decode names as UTF-8.
        record.Name = "Box \xC3\xA9";
        // The attachment carries three bytes of content; show prints only its name "id.png" for
        // the file field.
        record.Fields = {"joe", "hunter2", MakeAttachmentValue("id.png", QByteArray("\x80\x81\x82", 3))};
        record.Comment = "note";
        // Together with the 10-day period, this change time makes the listing mark the record
        // "(expired)", and Flag 1 makes it "(bookmarked)".
        record.LastChanged = 40000.5;
        record.ExpirePeriod = 10;
        record.Flag = 1;
        record.AutoFill = {false, aftWindowCaption, "Mail*", "%User%{Enter}"};
        tree.InsertNode(f, -1, record);
        // Reuses the same entry, so "Gone" keeps the fields and the comment; clearing Flag and
        // ExpirePeriod leaves it with no markers in the listing.
        record.Name = "Gone";
        record.Flag = 0;
        record.ExpirePeriod = 0;
        record.TrashPath = "\r";
        tree.InsertNode(trash, -1, record);
        FFile = kvtest::WriteCliAccount(FDir.path(), tree);
    }

    // QTemporaryDir deletes the directory with the fixture, so the account file lives only as long
    // as one test.
    QTemporaryDir FDir;
    QString FFile;
};

// Each tree level indents by two spaces, and each line begins with the node's kind letter in
// brackets: G group, F folder, T trash, R record.
TEST_F(CliTreeTest, ListsEveryNodeInTreeOrder) {
    const TRun run = RunCli({QStringLiteral("ls"), FFile}, "pw\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("[G] Web\n"
                                      "  [F] Mail\n"
                                      "    [R] Box \u00e9 (expired) (bookmarked)\n"
                                      "  [T] Trash\n"
                                      "    [R] Gone\n"));
}

TEST_F(CliTreeTest, ShowsARecordWithPasswordsHiddenUnlessRevealed) {
    // The path begins "web" in lowercase while the group is "Web"; the run still succeeds, so path
    // lookup ignores case at least in the group name.
    TRun run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("web/Mail/Box \u00e9")}, "pw\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("User: joe\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Secret: ********\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Scan: id.png\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Comment: note\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Expires after: 10 days\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("mask \"Mail*\"")));
    // Without --reveal the password appears nowhere in the output, not just absent from the Secret
    // line.
    EXPECT_FALSE(run.Out.contains(QStringLiteral("hunter2")));

    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web/Mail/Box \u00e9"), QStringLiteral("--reveal")},
                 "pw\n");
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Secret: hunter2\n")));

    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web/Mail")}, "pw\n");
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Comment: old accounts\n")));
    // A trashed record is reached through the trash's own name as a path segment, and show
    // succeeds on it.
    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web/Trash/Gone")}, "pw\n");
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Name: Gone\n")));
    // Showing a group prints each field with its type name in parentheses.
    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web")}, "pw\n");
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Field: Secret (Password)\n")));
}

// Names and values of an account may hold control characters (from an import, a pass card or
// another program); what the commands print for a terminal shows them escaped.
TEST(CliTerminalTest, ControlCharactersArePrintedEscaped) {
    TKVTree tree;
    // The group name and a field name also hold control characters, so headers and labels must be
    // escaped as well as values.
    const TNodeId group = kvtest::AddTestGroup(tree, "Web\x1b[31m", {{"User\x07", ftLogin}, {"Secret", ftPassword}});
    TPasswordEntry record;
    record.Kind = nkRecord;
    // The literal is split because a hex escape takes every following hex digit; written as one
    // piece, "\x9b2" would be read as a single escape and swallow the '2'.
    record.Name = "a\rb\tc\xc2\x9b"
                  "2J\x7f";
    record.Fields = {"joe\x1b]0;owned\x07", "p\x1bw"};
    // The line feed inside the comment has to come out as the two characters \n, so that show
    // keeps one item per output line.
    record.Comment = "line\nnext";
    tree.InsertNode(group, -1, record);
    QTemporaryDir dir;
    const QString file = kvtest::WriteCliAccount(dir.path(), tree, kDefaultNoneMethod);

    const QString name = QStringLiteral("a\\rb\\tc\\u009B2J\\u007F");
    const struct {
        QStringList Arguments;
        QStringList Lines; // each a whole line of standard output
    } cases[] = {
        {{"ls", file}, {"[G] Web\\u001B[31m", "  [R] " + name}},
        {{"show", file,
          QString::fromUtf8("Web\x1b[31m/a\rb\tc\xc2\x9b"
                            "2J\x7f"),
          "--reveal"},
         {"Name: " + name, "User\\u0007: joe\\u001B]0;owned\\u0007", "Secret: p\\u001Bw", "Comment: line\\nnext"}},
        {{"search", file, "joe"}, {"Web\\u001B[31m/" + name}},
        {{"analyze", file}, {"Web\\u001B[31m/" + name + "\tSecret"}},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(c.Arguments, "pw\n");
        ASSERT_EQ(run.Status, 0) << c.Arguments.first().toStdString() << run.Err.toStdString();
        // Each expected entry must equal one whole line of standard output, not just a substring
        // of it.
        const QStringList lines = run.Out.split(QLatin1Char('\n'));
        for (const QString& line : c.Lines) {
            const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
                // An analyze line starts with the record path, a tab and the field name and may
                // carry more text after them, so for that case a prefix match is enough.
                return l == line || (line.endsWith(QLatin1Char('\t') + QStringLiteral("Secret")) && l.startsWith(line));
            });
            EXPECT_TRUE(found) << c.Arguments.first().toStdString() << ": " << line.toStdString() << "\n"
                               << run.Out.toStdString();
        }
        // Every character printed by every command must be printable, or a line feed or tab; C0
        // controls, DEL and the C1 range 0x80 to 0x9F all fail.
        for (const QChar ch : run.Out) {
            const char16_t u = ch.unicode();
            EXPECT_TRUE((u >= 0x20 && u != 0x7f && (u < 0x80 || u > 0x9f)) || u == '\n' || u == '\t')
                << c.Arguments.first().toStdString() << ": raw control character " << int(u);
        }
    }
}

// Each refusal has its own exit status: 1 for a wrong password, 2 for a file that is absent or not
// an account, 4 for an unknown path, 64 for a usage error. Standard error names the cause, and
// standard output stays empty.
TEST_F(CliTreeTest, RefusalsAndTheirExitStatus) {
    const QString missing = FDir.filePath(QStringLiteral("Missing.pwd"));
    const QString notAccount = FDir.filePath(QStringLiteral("Other.pwd"));
    // The text is long enough to hold a header, so the refusal comes from its content rather than
    // from the file being too short.
    kvtest::WriteAll(notAccount, "not an account file at all, but long enough to have a header");
    struct Case {
        QStringList arguments;
        QByteArray input;
        int status;
        QString error;
    };
    const Case cases[] = {
        {{QStringLiteral("ls"), FFile}, "wrong\n", 1, QStringLiteral("The password is not correct.")},
        {{QStringLiteral("ls"), missing}, "pw\n", 2, QStringLiteral("does not exist")},
        {{QStringLiteral("ls"), notAccount}, "pw\n", 2, QStringLiteral("not a Korvane account file")},
        {{QStringLiteral("show"), FFile, QStringLiteral("Web/Nothing")}, "pw\n", 4, QStringLiteral("no item")},
        {{QStringLiteral("show"), FFile}, "pw\n", 64, QStringLiteral("usage")},
    };
    for (const Case& c : cases) {
        const TRun run = RunCli(c.arguments, c.input);
        EXPECT_EQ(run.Status, c.status) << c.arguments.join(' ').toStdString() << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.error)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }
}

} // namespace
