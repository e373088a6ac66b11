// "korvex-cli import --from FORMAT": an export becomes one new group, saved; what cannot be
// carried over is listed on standard error; a refused file leaves the account file as it was.
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace kv;

// The folder part is a compile-time literal; the name is appended at run time.
QString Fixture(const char* name) {
    return QStringLiteral(KORVANE_FIXTURES_DIR "/migration/") + QLatin1String(name);
}

class CliImportTest : public kvtest::TCliAccountTest {
protected:
    // "Bitwarden" already exists, so the import must choose another name: "Bitwarden (1)".
    CliImportTest() {
        TKVTree tree;
        kvtest::AddTestGroup(tree, "Bitwarden", {{"Login", ftLogin}});
        Write(tree);
    }
};

TEST_F(CliImportTest, AddsOneGroupAndListsWhatIsLeftBehind) {
    const kvtest::TCliRun run = Cli({QStringLiteral("import"), QStringLiteral("--from"),
                                     QStringLiteral("bitwarden-json"), Fixture("bitwarden.json")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    // The group name and counts go to standard output, items left behind to standard error, and
    // the status stays 0.
    EXPECT_EQ(run.Out, QStringLiteral("imported into group \"Bitwarden (1)\": 3 folders, 4 records\n"));
    EXPECT_TRUE(run.Err.contains(QStringLiteral("\"Visa\": an item of the type \"card\" is not carried over.")))
        << run.Err.toStdString();
    const auto tree = Load();
    // The record lies two folders deep and keeps its non-ASCII letter and its quotes in the name.
    const TNodeId books = tree->FindPath(QByteArray("Bitwarden (1)/Shopping/Books/Bücher \"Online\""));
    ASSERT_NE(books, kNoNode);
    EXPECT_EQ(tree->FieldValue(books, 1), "b00k$");
    // A record with two addresses gets autofill disabled but keeps a non-empty mask.
    EXPECT_EQ(tree->AutoFill(books).AutoFillType, aftAutoFillDisabled) << "two addresses: a list of items";
    EXPECT_FALSE(tree->AutoFill(books).Mask.isEmpty());
}

TEST_F(CliImportTest, RefusalsChangeNothing) {
    // Every case below must leave these bytes unchanged.
    const QByteArray before = kvtest::ReadAll(FFile);
    // Unreadable content gives 3; an unknown format or a missing "--from" gives 64, and the error
    // for "lastpass" must mention "keepass-csv"; a missing input file gives 2.
    const struct {
        QStringList Arguments;
        int Status;
        const char* Error;
    } cases[] = {
        {{QStringLiteral("--from"), QStringLiteral("firefox-csv"), Fixture("BrokenQuoting.csv")},
         3,
         "a quoted value is not closed"},
        {{QStringLiteral("--from"), QStringLiteral("keepass-xml"), Fixture("bitwarden.json")}, 3, "XML"},
        {{QStringLiteral("--from"), QStringLiteral("lastpass"), Fixture("bitwarden.json")}, 64, "keepass-csv"},
        {{Fixture("bitwarden.json")}, 64, "usage"},
        {{QStringLiteral("--from"), QStringLiteral("chromium-csv"), Fixture("missing.csv")}, 2, "Can't open file"},
    };
    for (const auto& test : cases) {
        const kvtest::TCliRun run = Cli(QStringList{QStringLiteral("import")} + test.Arguments);
        EXPECT_EQ(run.Status, test.Status) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(test.Error))) << run.Err.toStdString();
    }
    EXPECT_EQ(kvtest::ReadAll(FFile), before);
}

TEST_F(CliImportTest, ACsvFileAboveTheCapIsRefusedUnread) {
    const QByteArray before = kvtest::ReadAll(FFile);
    // A sparse file: it takes no room on disk, and reading it would take 200 MB.
    QFile big(FDir.filePath(QStringLiteral("big.csv")));
    // resize() extends the empty file to 200 << 20 bytes without writing data, above the 128 MB
    // the refusal names.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64{200} << 20));
    big.close();
    // This goes through "import-csv" rather than "import --from".
    const kvtest::TCliRun run = Cli({QStringLiteral("import-csv"), big.fileName()});
    EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("larger than 128 MB"))) << run.Err.toStdString();
    EXPECT_EQ(kvtest::ReadAll(FFile), before);
}

} // namespace
