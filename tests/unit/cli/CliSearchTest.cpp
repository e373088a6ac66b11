/*
 * Checks the search command of korvex-cli against one account written with the strong method. The
 * cases cover which nodes each mix of matching options selects, and the order and exact text of
 * the printed paths. They also cover the exit status for a malformed mask or date, a wrong
 * password, a missing argument and a missing file. The fixture builds two groups, a folder with a
 * comment, a trashed record and records with differing change times and expiry periods. Each case
 * starts the program afresh and compares its whole output.
 */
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

// Types the master password "pw" by default; no data home is passed, so the program sees the
// environment's own XDG_DATA_HOME.
TRun RunCli(const QStringList& arguments, const QByteArray& input = "pw\n") {
    return kvtest::RunCli(arguments, input);
}

// An account: group Web (User, Secret) with records Bank (changed 2024, expired), folder Mail
// with record Box, and Old Bank in the trash; group Shop (Login) with record Books.
class CliSearchTest : public ::testing::Test {
protected:
    CliSearchTest() {
        TKVTree tree;
        // Groups are top-level nodes (parent kNoNode), appended at position -1, and each gets its
        // own trash.
        const TNodeId web = tree.InsertNode(kNoNode, -1, Group("Web", {"User", "Secret"}, {ftLogin, ftPassword}));
        const TNodeId trash = tree.AddTrash(web, "Trash");
        // Only Bank has a non-zero expiry period and the latest change time, which is why
        // --expired and --changed-after both pick it alone.
        tree.InsertNode(web, -1, Record("Bank", {"joe", "BankPass"}, 45300, 10));
        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Mail";
        // The comment contains "bank", so the default search lists Web/Mail through its comment
        // while --names does not.
        folder.Comment = "old bank accounts";
        const TNodeId mail = tree.InsertNode(web, -1, folder);
        tree.InsertNode(mail, -1, Record("Box", {"joe@mail", ""}, 44000, 0));
        TPasswordEntry old = Record("Old Bank", {"ann", ""}, 44000, 0);
        // Old Bank is placed straight in the trash with a TrashPath set, and search still reports
        // it under Web/Trash.
        old.TrashPath = "\r";
        tree.InsertNode(trash, -1, old);
        const TNodeId shop = tree.InsertNode(kNoNode, -1, Group("Shop", {"Login"}, {ftLogin}));
        tree.AddTrash(shop, "Trash");
        tree.InsertNode(shop, -1, Record("Books", {"bookworm"}, 44000, 0));
        FFile = kvtest::WriteCliAccount(FDir.path(), tree);
    }

    // Builds a group from parallel vectors; types must be at least as long as fields, since both
    // are indexed by the same i.
    static TPasswordEntry Group(const char* name, std::vector<const char*> fields, std::vector<std::uint8_t> types) {
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = name;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            group.Fields[i] = fields[i];
            group.FieldTypes[i] = types[i];
        }
        return group;
    }
    // Fills the first values.size() fields in order and sets the change time and expiry period the
    // date filters test.
    static TPasswordEntry Record(const char* name, std::vector<const char*> values, double lastChanged,
                                 std::uint16_t expirePeriod) {
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = name;
        for (std::size_t i = 0; i < values.size(); ++i)
            record.Fields[i] = values[i];
        record.LastChanged = lastChanged;
        record.ExpirePeriod = expirePeriod;
        return record;
    }

    QTemporaryDir FDir;
    QString FFile;
};

TEST_F(CliSearchTest, PrintsThePathOfEveryMatchOnceInTreeOrder) {
    struct Case {
        QStringList options;
        const char* text;
        const char* expected;
    };
    // Example: "bank" with no option hits Bank by name, Mail by comment and Old Bank by name, and
    // Bank also holds "BankPass" yet prints once. "JOE" finding "joe" and "joe@mail" shows case is
    // ignored, and "[!b]*k" leaving out Bank shows the negated set ignores case too.
    const Case cases[] = {
        // names, field names, values and comments; Bank matches by name and by value, once
        {{}, "bank", "Web/Bank\nWeb/Mail\nWeb/Trash/Old Bank\n"},
        {{QStringLiteral("--names")}, "bank", "Web/Bank\nWeb/Trash/Old Bank\n"},
        {{QStringLiteral("--values")}, "JOE", "Web/Bank\nWeb/Mail/Box\n"},
        {{QStringLiteral("--field-names")}, "secret", "Web/Bank\n"},
        {{QStringLiteral("--names"), QStringLiteral("--whole")}, "bank", "Web/Bank\n"},
        {{QStringLiteral("--names"), QStringLiteral("--wildcards")}, "b*", "Web/Bank\nWeb/Mail/Box\nShop/Books\n"},
        {{QStringLiteral("--names"), QStringLiteral("--wildcards")}, "[a-c]o*", "Web/Mail/Box\nShop/Books\n"},
        {{QStringLiteral("--names"), QStringLiteral("--wildcards")}, "[!b]*k", "Web/Trash/Old Bank\n"},
        {{QStringLiteral("--expired")}, "", "Web/Bank\n"},
        {{QStringLiteral("--changed-after"), QStringLiteral("2023-01-01")}, "", "Web/Bank\n"},
        {{}, "nothing like it", ""},
    };
    for (const Case& c : cases) {
        // The search text comes right after the file and the options follow it, so options after
        // the positional arguments must be accepted.
        const TRun run = RunCli(QStringList{QStringLiteral("search"), FFile, QString::fromUtf8(c.text)} + c.options);
        EXPECT_EQ(run.Status, 0) << c.text << " " << run.Err.toStdString();
        // The whole output is compared, so each path must end in a newline and nothing else may be
        // printed; a search with no hit prints nothing and still exits 0.
        EXPECT_EQ(run.Out, QString::fromUtf8(c.expected)) << c.text << " " << c.options.join(' ').toStdString();
    }
}

TEST_F(CliSearchTest, RefusesMalformedMasksDatesWrongPasswordsAndMissingArguments) {
    // An unclosed bracket is a usage error (64), printed with the bad mask quoted and nothing on
    // standard output.
    TRun run = RunCli({QStringLiteral("search"), FFile, QStringLiteral("[ab"), QStringLiteral("--wildcards")});
    EXPECT_EQ(run.Status, 64);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.contains(QStringLiteral("[ab"))) << run.Err.toStdString();

    run = RunCli({QStringLiteral("search"), FFile, QStringLiteral("x"), QStringLiteral("--changed-after"),
                  QStringLiteral("yesterday")});
    EXPECT_EQ(run.Status, 64);
    // A wrong password exits 1 and prints no path.
    run = RunCli({QStringLiteral("search"), FFile, QStringLiteral("bank")}, "wrong\n");
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Out.isEmpty());
    // Leaving out the search text is also a usage error.
    run = RunCli({QStringLiteral("search"), FFile});
    EXPECT_EQ(run.Status, 64);
    // A missing account file exits 2, apart from the usage errors.
    run = RunCli({QStringLiteral("search"), FDir.filePath(QStringLiteral("missing.pwd")), QStringLiteral("x")});
    EXPECT_EQ(run.Status, 2);
}

} // namespace
