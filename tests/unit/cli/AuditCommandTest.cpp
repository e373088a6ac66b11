#include "core/tree/Payload.h"
#include "unit/cli/CliRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(AuditCommandTest, ListsTheFindingsAsTextAndAsJsonWithoutAnyPassword) {
    QTemporaryDir dir;
    TKVTree tree;
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = "Web";
    group.Fields[0] = "User";
    group.Fields[1] = "Secret";
    group.Fields[2] = "Address";
    group.FieldTypes = {ftLogin, ftPassword, ftURL};
    const TNodeId web = tree.InsertNode(kNoNode, -1, group);
    tree.AddTrash(web, "Trash");
    TPasswordEntry record;
    record.Name = "Shop";
    record.Fields[0] = "joe";
    record.Fields[1] = "Zt5^hJ8*wN3@cF6%";
    record.Fields[2] = "http://joe:Zt5^hJ8*wN3@cF6%@shop.example/";
    tree.InsertNode(web, -1, record);
    record.Name = "Bank";
    record.Fields[2] = "https://bank.example/";
    tree.InsertNode(web, -1, record);
    record.Name = "Forum";
    record.Fields[1] = "abc";
    record.Fields[2] = "";
    tree.InsertNode(web, -1, record);
    const QString file = kvtest::WriteCliAccount(dir.path(), tree);

    const kvtest::TCliRun run = kvtest::RunCli({"audit", file}, "pw\n");
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("password-in-the-open\tWeb/Shop\tAddress\thttp://joe:********@shop.example/\n"
                                      "reused-password\tWeb/Shop\tSecret\tthe same password in 2 records\n"
                                      "reused-password\tWeb/Bank\tSecret\tthe same password in 2 records\n"
                                      "weak-password\tWeb/Forum\tSecret\t15 bits\n"
                                      "plain-http\tWeb/Shop\tAddress\thttp://joe:********@shop.example/\n"));

    const kvtest::TCliRun json = kvtest::RunCli({"audit", file, "--json"}, "pw\n");
    ASSERT_EQ(json.Status, 0) << json.Err.toStdString();
    EXPECT_FALSE(json.Out.contains(QStringLiteral("Zt5^"))) << json.Out.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    EXPECT_EQ(document.value(QStringLiteral("records_checked")).toInt(), 3);
    EXPECT_EQ(document.value(QStringLiteral("counts")).toObject().value(QStringLiteral("reused-password")).toInt(), 2);
    const QJsonArray findings = document.value(QStringLiteral("findings")).toArray();
    ASSERT_EQ(findings.size(), 5);
    const QJsonObject weak = findings.at(3).toObject();
    EXPECT_EQ(weak.value(QStringLiteral("finding")).toString(), QStringLiteral("weak-password"));
    EXPECT_EQ(weak.value(QStringLiteral("record")).toString(), QStringLiteral("Web/Forum"));
    EXPECT_EQ(weak.value(QStringLiteral("bits")).toInt(), 15);

    EXPECT_EQ(kvtest::RunCli({"audit", file}, "wrong\n").Status, 1);
    EXPECT_EQ(kvtest::RunCli({"audit"}).Status, 64);
}

} // namespace
