/*
 * Drives the tree-editing commands of korvex-cli on an unencrypted account holding one empty Web
 * group with Login, Password and File fields. After the commands it reloads the account to check
 * what each one stored. The tests cover adding, editing, renaming and bookmarking, and values read
 * from standard input. They also cover refusal texts and exit statuses, and removing, restoring,
 * attaching and extracting files. Each run goes through Cli or an equal lambda, which puts the
 * account path after the command name and types the password first.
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

#include <sys/stat.h>

using namespace kv;

namespace {

using TRun = kvtest::TCliRun;

class CliTreeEditTest : public kvtest::TCliAccountTest {
protected:
    CliTreeEditTest() {
        // An account with one group (Login, Password, File) and nothing in it.
        TKVTree tree;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Web";
        group.Fields[0] = "Login";
        group.Fields[1] = "Password";
        group.Fields[2] = "File";
        group.FieldTypes = {ftLogin, ftPassword, ftFile};
        // The group is top-level and gets a trash named Trash, which rm and restore use below.
        tree.AddTrash(tree.InsertNode(kNoNode, -1, group), "Trash");
        Write(tree);
    }
};

TEST_F(CliTreeEditTest, AddEditRenameAndBookmarkReachTheFile) {
    ASSERT_EQ(Cli({"add-folder", "Web/Mail"}).Status, 0);
    // Field names match without case ("login" sets Login), and only the first "=" splits name from
    // value, so Password receives "a=b".
    TRun run = Cli({"add-record", "Web/Mail/Inbox", "--set", "login=me", "--set", "Password=a=b", "--comment", "hi"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    ASSERT_EQ(Cli({"edit", "Web/Mail/Inbox", "--set", "Login=you"}).Status, 0);
    // Renaming the folder changes its record's path, so the commands after it use Web/Post.
    ASSERT_EQ(Cli({"rename", "Web/Mail", "Post"}).Status, 0);
    ASSERT_EQ(Cli({"bookmark", "Web/Post/Inbox"}).Status, 0);

    const auto tree = Load();
    const TNodeId record = tree->FindPath("Web/Post/Inbox");
    ASSERT_NE(record, kNoNode);
    EXPECT_EQ(tree->FieldValue(record, 0), QByteArray("you"));
    EXPECT_EQ(tree->FieldValue(record, 1), QByteArray("a=b"));
    EXPECT_EQ(tree->Comment(record), QByteArray("hi"));
    // Bookmark sets the record's flag to 1.
    EXPECT_EQ(tree->Flag(record), 1);
}

TEST_F(CliTreeEditTest, SetStdinTakesValuesFromLinesAfterThePassword) {
    // Like Cli but with input chosen by the caller, needed for lines after the password.
    const auto run = [this](QStringList arguments, const QByteArray& input) {
        arguments.insert(1, FFile);
        return kvtest::RunCli(arguments, input, FDir.filePath(QStringLiteral("data")));
    };
    // The values keep blanks, "=" and non-ASCII bytes; one CR before the LF is dropped, as for
    // the password. Each --set-stdin takes the next line, in the order given.
    const TRun added = run({"add-record", "Web/Mail", "--set-stdin", "Password", "--set-stdin", "login"},
                           "pw\n s3cr=t \xc3\xa4 \r\nme@example.org\n");
    ASSERT_EQ(added.Status, 0) << added.Err.toStdString();
    {
        const auto tree = Load();
        const TNodeId record = tree->FindPath("Web/Mail");
        ASSERT_NE(record, kNoNode);
        EXPECT_EQ(tree->FieldValue(record, 0), QByteArray("me@example.org"));
        EXPECT_EQ(tree->FieldValue(record, 1), QByteArray(" s3cr=t \xc3\xa4 "));
    }
    // --set and --set-stdin may be mixed; only Password reads from input here.
    const TRun edited = run({"edit", "Web/Mail", "--set", "Login=you", "--set-stdin", "Password"}, "pw\nnew one\n");
    ASSERT_EQ(edited.Status, 0) << edited.Err.toStdString();
    {
        const auto tree = Load();
        const TNodeId record = tree->FindPath("Web/Mail");
        EXPECT_EQ(tree->FieldValue(record, 0), QByteArray("you"));
        EXPECT_EQ(tree->FieldValue(record, 1), QByteArray("new one"));
    }
    // A missing value line is a usage error that changes nothing; so is a value in the argument.
    const QByteArray before = kvtest::ReadAll(FFile);
    // Both cases must exit 64 and leave the file's bytes unchanged.
    const struct {
        QStringList Arguments;
        QByteArray Input;
    } refused[] = {
        {{"edit", "Web/Mail", "--set-stdin", "Password"}, "pw\n"},
        {{"edit", "Web/Mail", "--set-stdin", "Password=x"}, "pw\nx\n"},
    };
    for (const auto& c : refused) {
        const TRun result = run(c.Arguments, c.Input);
        EXPECT_EQ(result.Status, 64) << result.Err.toStdString();
        EXPECT_EQ(kvtest::ReadAll(FFile), before);
    }
}

TEST_F(CliTreeEditTest, RefusalsPrintTheEnglishTextAndExitThree) {
    ASSERT_EQ(Cli({"add-folder", "Web/Mail"}).Status, 0);
    ASSERT_EQ(Cli({"add-record", "Web/One"}).Status, 0);
    ASSERT_EQ(Cli({"add-record", "Web/Two"}).Status, 0);
    // Name clashes ignore case: "mail" meets the folder Mail, and "ONE" and "two" meet the records
    // One and Two; an 81-character name is too long.
    const struct {
        QStringList Arguments;
        const char* Text;
    } cases[] = {
        {{"add-folder", "Web/mail"}, "A folder with this name already exists here."},
        {{"add-record", "Web/ONE"}, "A record with this name already exists here."},
        {{"rename", "Web/One", "two"}, "A record with this name already exists here."},
        {{"add-folder", "Web/" + QString(81, QLatin1Char('x'))}, "The folder name is too long."},
    };
    for (const auto& c : cases) {
        const TRun run = Cli(c.Arguments);
        EXPECT_EQ(run.Status, 3) << c.Arguments.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Text))) << run.Err.toStdString();
    }
    // A missing path exits 4, apart from the refusals above.
    EXPECT_EQ(Cli({"rm", "Web/Nothing"}).Status, 4) << "not found";
}

TEST_F(CliTreeEditTest, RemoveRestoreAttachAndExtract) {
    ASSERT_EQ(Cli({"add-folder", "Web/A"}).Status, 0);
    ASSERT_EQ(Cli({"add-record", "Web/A/doc"}).Status, 0);
    const QString local = FDir.filePath(QStringLiteral("notes.txt"));
    // CR LF and other punctuation in the content show that extract returns the bytes unchanged.
    kvtest::WriteAll(local, "secret\r\nbytes|#");
    ASSERT_EQ(Cli({"attach", "Web/A/doc", "File", local}).Status, 0);

    const QString out = FDir.filePath(QStringLiteral("out.txt"));
    // The field name "file" matches File without case.
    TRun run = Cli({"extract", "Web/A/doc", "file", out});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(kvtest::ReadAll(out), QByteArray("secret\r\nbytes|#"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(out).constData(), &info), 0);
    // The extracted file is created with mode 0600, readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Cli({"extract", "Web/A/doc", "File", out}).Status, 3); // never overwrites

    // rm without --for-good moves the folder into Web/Trash, from where restore brings it back
    // with its record.
    ASSERT_EQ(Cli({"rm", "Web/A"}).Status, 0);
    EXPECT_EQ(Load()->FindPath("Web/A"), kNoNode);
    EXPECT_NE(Load()->FindPath("Web/Trash/A"), kNoNode);
    ASSERT_EQ(Cli({"restore", "Web/Trash/A"}).Status, 0);
    ASSERT_NE(Load()->FindPath("Web/A/doc"), kNoNode);

    // --for-good deletes the record outright, and its attachment leaves the store as well, leaving
    // it empty.
    ASSERT_EQ(Cli({"rm", "Web/A/doc", "--for-good"}).Status, 0);
    const auto tree = Load();
    EXPECT_EQ(tree->FindPath("Web/A/doc"), kNoNode);
    EXPECT_TRUE(tree->Attachments().IsEmpty());
}

} // namespace
