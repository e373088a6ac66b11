#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "unit/cli/CliRunner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(AnalyzeCommandTest, PrintsEveryPasswordFieldWithItsStrength) {
    QTemporaryDir dir;
    TKVTree tree;
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = "Web";
    group.Fields[0] = "User";
    group.Fields[1] = "Secret";
    group.Fields[2] = "Pin";
    group.FieldTypes = {ftLogin, ftPassword, ftAdditionalPassword};
    const TNodeId web = tree.InsertNode(kNoNode, -1, group);
    tree.AddTrash(web, "Trash");
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = "Mail";
    const TNodeId mail = tree.InsertNode(web, -1, folder);
    TPasswordEntry record;
    record.Name = "Box";
    record.Fields[0] = "joe";
    record.Fields[1] = "aaaa";
    record.Fields[2] = "\xc3\xa9";
    tree.InsertNode(mail, -1, record);
    record.Name = "Bank";
    record.Fields[1] = "";
    record.Fields[2] = "abcd1234";
    tree.InsertNode(web, 0, record);
    const QString file = kvtest::WriteCliAccount(dir.path(), tree);

    const kvtest::TCliRun run = kvtest::RunCli({"analyze", file}, "pw\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("Web/Bank\tSecret\t0\t0%\n"
                                      "Web/Bank\tPin\t40\t18%\n"
                                      "Web/Mail/Box\tSecret\t20\t9%\n"
                                      "Web/Mail/Box\tPin\t7\t3%\n"));
    EXPECT_EQ(kvtest::RunCli({"analyze", file}, "wrong\n").Status, 1);
    EXPECT_EQ(kvtest::RunCli({"analyze"}).Status, 64);
}

} // namespace
