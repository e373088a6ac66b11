#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

using TRun = kvtest::TCliRun;

TRun RunCli(const QStringList& arguments, const QByteArray& input) {
    return kvtest::RunCli(arguments, input);
}

// An account with a group (Login, Password, File), a folder, an expired bookmarked record with
// an attached file, and a trashed record.
class CliTreeTest : public ::testing::Test {
protected:
    CliTreeTest() {
        TKVTree tree;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Web";
        group.Fields = {"User", "Secret", "Scan"};
        group.FieldTypes = {ftLogin, ftPassword, ftFile};
        const TNodeId g = tree.InsertNode(kNoNode, -1, group);
        const TNodeId trash = tree.AddTrash(g, "Trash");
        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Mail";
        folder.Comment = "old accounts";
        const TNodeId f = tree.InsertNode(g, -1, folder);
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Box \xC3\xA9";
        record.Fields = {"joe", "hunter2", MakeAttachmentValue("id.png", QByteArray("\x80\x81\x82", 3))};
        record.Comment = "note";
        record.LastChanged = 40000.5;
        record.ExpirePeriod = 10;
        record.Flag = 1;
        record.AutoFill = {false, aftWindowCaption, "Mail*", "%User%{Enter}"};
        tree.InsertNode(f, -1, record);
        record.Name = "Gone";
        record.Flag = 0;
        record.ExpirePeriod = 0;
        record.TrashPath = "\r";
        tree.InsertNode(trash, -1, record);
        FFile = kvtest::WriteCliAccount(FDir.path(), tree);
    }

    QTemporaryDir FDir;
    QString FFile;
};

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
    TRun run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("web/Mail/Box \u00e9")}, "pw\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("User: joe\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Secret: ********\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Scan: id.png\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Comment: note\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Expires after: 10 days\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("mask \"Mail*\"")));
    EXPECT_FALSE(run.Out.contains(QStringLiteral("hunter2")));

    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web/Mail/Box \u00e9"), QStringLiteral("--reveal")},
                 "pw\n");
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Secret: hunter2\n")));

    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web/Mail")}, "pw\n");
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Comment: old accounts\n")));
    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web/Trash/Gone")}, "pw\n");
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Name: Gone\n")));
    run = RunCli({QStringLiteral("show"), FFile, QStringLiteral("Web")}, "pw\n");
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Field: Secret (Password)\n")));
}

TEST_F(CliTreeTest, RefusalsAndTheirExitStatus) {
    const QString missing = FDir.filePath(QStringLiteral("Missing.pwd"));
    const QString notAccount = FDir.filePath(QStringLiteral("Other.pwd"));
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
