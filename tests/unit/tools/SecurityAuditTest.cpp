#include "core/tools/SecurityAudit.h"

#include "core/tree/RecordModel.h"
#include "unit/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace kv {
namespace {

constexpr double kNow = 46000.5;

class SecurityAuditTest : public ::testing::Test {
protected:
    SecurityAuditTest() {
        FWeb = kvtest::AddTestGroup(FTree, "Web",
                                    {{"Login", ftLogin},
                                     {"Password", ftPassword},
                                     {"URL", ftURL},
                                     {"Run", ftCommandLine},
                                     {"E-mail", ftEmail},
                                     {"PIN", ftAdditionalPassword}});
    }

    // A record whose password is strong and its own unless `password` is given.
    TNodeId Add(const QByteArray& name, const QByteArray& password = QByteArray(), const QByteArray& url = QByteArray(),
                const QByteArray& run = QByteArray(), const QByteArray& email = QByteArray(), TNodeId parent = kNoNode,
                double expireDate = 0) {
        TPasswordEntry record;
        record.Name = name;
        record.Fields[0] = "login-" + name;
        record.Fields[1] = password.isNull() ? "Aa1!Bb2@Cc3#" + name : password;
        record.Fields[2] = url;
        record.Fields[3] = run;
        record.Fields[4] = email;
        record.LastChanged = kNow - 100;
        record.ExpireDate = expireDate;
        return FTree.InsertNode(parent == kNoNode ? FWeb : parent, -1, record);
    }

    std::map<TAuditFinding, QList<QByteArray>> Found(const TAuditReport& report) {
        std::map<TAuditFinding, QList<QByteArray>> found;
        for (const TAuditRow& row : report.Rows)
            found[row.Finding].append(row.RecordName);
        return found;
    }

    TKVTree FTree;
    TNodeId FWeb = kNoNode;
};

TEST_F(SecurityAuditTest, OneRowPerFindingMostUrgentFirst) {
    Add("Fine", QByteArray(), "https://fine.example/");
    Add("Weak", "abc123");
    Add("ReuseA", "Zt5^hJ8*wN3@cF6%");
    Add("ReuseB", "Zt5^hJ8*wN3@cF6%");
    Add("InUrl", "Qw7&Er4*Ty1!Ui8#", "https://x.example/?p=Qw7&Er4*Ty1!Ui8#");
    Add("UserInfo", QByteArray(), "ftp://bob:hunter2secret@files.example/");
    Add("CmdLine", QByteArray(), QByteArray(), "mysql --password=s3cr3t db");
    Add("Http", QByteArray(), "HTTP://plain.example/");
    Add("Expired", QByteArray(), QByteArray(), QByteArray(), QByteArray(), kNoNode, kNow - 1);
    Add("Soon", QByteArray(), QByteArray(), QByteArray(), QByteArray(), kNoNode, kNow + 10);
    Add("Later", QByteArray(), QByteArray(), QByteArray(), QByteArray(), kNoNode, kNow + 40);
    for (const char* name : {"Mail1", "Mail2", "Mail3", "Mail4", "Mail5"})
        Add(name, QByteArray(), QByteArray(), QByteArray(),
            QByteArray(name) == "Mail3" ? "SAME@example.org" : "same@example.org");
    for (const char* name : {"Four1", "Four2", "Four3", "Four4"})
        Add(name, QByteArray(), QByteArray(), QByteArray(), "four@example.org");
    // Deleted records are not audited.
    Add("Deleted", "abc123", QByteArray(), QByteArray(), QByteArray(), FTree.TrashOf(FWeb));

    const TAuditReport report = AuditAccount(FTree, kNow);
    EXPECT_EQ(report.RecordsChecked, 20);
    const auto found = Found(report);
    EXPECT_EQ(found.at(afPasswordInTheOpen), (QList<QByteArray>{"InUrl", "UserInfo", "CmdLine"}));
    EXPECT_EQ(found.at(afReusedPassword), (QList<QByteArray>{"ReuseA", "ReuseB"}));
    EXPECT_EQ(found.at(afWeakPassword), QList<QByteArray>{"Weak"});
    EXPECT_EQ(found.at(afExpired), QList<QByteArray>{"Expired"});
    EXPECT_EQ(found.at(afPlainHttp), QList<QByteArray>{"Http"});
    EXPECT_EQ(found.at(afExpiringSoon), QList<QByteArray>{"Soon"});
    EXPECT_EQ(found.at(afSharedEmailLogin), (QList<QByteArray>{"Mail1", "Mail2", "Mail3", "Mail4", "Mail5"}));
    EXPECT_EQ(found.size(), std::size_t(afFindingCount));
    for (std::size_t i = 1; i < report.Rows.size(); ++i)
        EXPECT_LE(report.Rows[i - 1].Finding, report.Rows[i].Finding);
    EXPECT_EQ(report.Counts[afSharedEmailLogin], 5);

    // What a row carries: the field, the count, the rating, the days, and never the password.
    for (const TAuditRow& row : report.Rows) {
        EXPECT_EQ(row.Path, QByteArray("Web"));
        EXPECT_FALSE(row.Detail.contains("Qw7&Er4*Ty1!Ui8#")) << row.Detail.constData();
        EXPECT_FALSE(row.Detail.contains("hunter2secret")) << row.Detail.constData();
        EXPECT_FALSE(row.Detail.contains("s3cr3t")) << row.Detail.constData();
        if (row.Finding == afReusedPassword) {
            EXPECT_EQ(std::make_pair(row.FieldName, row.Count), std::make_pair(QByteArray("Password"), 2));
        }
        if (row.Finding == afWeakPassword) {
            EXPECT_LT(row.Bits, kWeakPasswordBits);
        }
        if (row.Finding == afExpiringSoon) {
            EXPECT_EQ(row.Days, 11);
        }
        if (row.Finding == afSharedEmailLogin) {
            EXPECT_EQ(row.Count, 5);
        }
        if (row.RecordName == "InUrl") {
            EXPECT_EQ(row.Detail, QByteArray("https://x.example/?p=********"));
        }
        if (row.RecordName == "UserInfo") {
            EXPECT_EQ(row.Detail, QByteArray("ftp://bob:********@files.example/"));
        }
        if (row.RecordName == "CmdLine") {
            EXPECT_EQ(row.Detail, QByteArray("mysql --password=******** db"));
        }
    }
}

TEST_F(SecurityAuditTest, AnAccountWithoutFindingsAndShortPasswordsInAddresses) {
    // A password of fewer than four characters is not looked for in addresses (it would match
    // by chance), but it is weak.
    Add("Short", "x1", "https://x1.example/");
    Add("Empty", "");
    const TAuditReport report = AuditAccount(FTree, kNow);
    const auto found = Found(report);
    EXPECT_EQ(found.count(afPasswordInTheOpen), 0u);
    EXPECT_EQ(found.at(afWeakPassword), QList<QByteArray>{"Short"});
    EXPECT_EQ(found.count(afReusedPassword), 0u);

    TKVTree empty;
    EXPECT_TRUE(AuditAccount(empty, kNow).Rows.empty());
}

} // namespace
} // namespace kv
