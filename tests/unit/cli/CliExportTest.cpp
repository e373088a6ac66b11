/*
 * Runs "export" on an account with two groups: Web, whose record Bank holds a password with a
 * quote and a CR LF break, and Mail, whose record Inbox has only a login. The fixture builds that
 * tree and writes it as the account file. One test reads each format's output, checks the file's
 * permission bits and narrows the export with "--select". The other pairs bad arguments with their
 * exit status and shows that an existing file is only overwritten with "--replace".
 */
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace kv;

class CliExportTest : public kvtest::TCliAccountTest {
protected:
    CliExportTest() {
        TKVTree tree;
        const TNodeId web = kvtest::AddTestGroup(tree, "Web", {{"Login", ftLogin}, {"Password", ftPassword}});
        const TNodeId mail = kvtest::AddTestGroup(tree, "Mail", {{"Login", ftLogin}});
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Bank";
        // The same record variable is inserted twice; before the second insert its name changes
        // and its second field is emptied, so Inbox has Login "joe".
        record.Fields[0] = "joe";
        record.Fields[1] = "se\"cret\r\nline";
        tree.InsertNode(web, -1, record);
        record.Name = "Inbox";
        record.Fields[1].clear();
        tree.InsertNode(mail, -1, record);
        Write(tree);
    }
    QString Out(const char* name) const { return FDir.filePath(QLatin1String(name)); }
};

TEST_F(CliExportTest, WritesEachFormatIntoAPrivateFile) {
    const kvtest::TCliRun csv = Cli({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                                     QStringLiteral("--delimiter"), QStringLiteral(","), Out("out.csv")});
    ASSERT_EQ(csv.Status, 0) << csv.Err.toStdString();
    const QByteArray bytes = kvtest::ReadAll(Out("out.csv"));
    // In csv every field is quoted and separated by the given ","; the quote comes out as
    // "&quot;", the line break as "&linebreak;", and rows end in CR LF.
    EXPECT_TRUE(bytes.contains("Fields,\"joe\",\"se&quot;cret&linebreak;line\"\r\n")) << bytes.toStdString();
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(Out("out.csv")).constData(), &info), 0);
    // Only the permission bits are compared: 0600 is read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const kvtest::TCliRun txt =
        Cli({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("txt"), QStringLiteral("--line-end"),
             QStringLiteral("unix"), QStringLiteral("--select"), QStringLiteral("Mail"), Out("out.txt")});
    ASSERT_EQ(txt.Status, 0) << txt.Err.toStdString();
    const QByteArray text = kvtest::ReadAll(Out("out.txt"));
    // "--select Mail" limits the text to that group, and "--line-end unix" leaves no CR; records
    // are indented by four blanks under their group.
    EXPECT_TRUE(text.contains("\nMail\n\n    Inbox\n    Login: joe\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("Bank") || text.contains('\r'));

    const kvtest::TCliRun html = Cli({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("html"),
                                      QStringLiteral("--select"), QStringLiteral("Web/Bank"), Out("out.html")});
    ASSERT_EQ(html.Status, 0) << html.Err.toStdString();
    // In html the quote becomes "&quot;" and the line break "<br>".
    EXPECT_TRUE(kvtest::ReadAll(Out("out.html")).contains("Password: se&quot;cret<br>line</font>"));
}

TEST_F(CliExportTest, RefusalsAndTheirExitStatus) {
    kvtest::WriteAll(Out("exists.csv"), "mine");
    // A bad format, a bad delimiter, a line end given with html, or a missing folder give 64; a
    // selection naming nothing and an existing output file give 3.
    const struct {
        QStringList Arguments;
        int Status;
    } cases[] = {
        {{QStringLiteral("--format"), QStringLiteral("pdf"), Out("a.pdf")}, 64},
        {{QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--delimiter"), QStringLiteral("|"),
          Out("a.csv")},
         64},
        {{QStringLiteral("--format"), QStringLiteral("html"), QStringLiteral("--line-end"), QStringLiteral("unix"),
          Out("a.html")},
         64},
        {{QStringLiteral("--format"), QStringLiteral("csv"), Out("no/folder/a.csv")}, 64},
        {{QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--select"), QStringLiteral("Nowhere"),
          Out("a.csv")},
         3},
        {{QStringLiteral("--format"), QStringLiteral("csv"), Out("exists.csv")}, 3},
    };
    for (const auto& c : cases) {
        const kvtest::TCliRun run = Cli(QStringList{QStringLiteral("export")} + c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << c.Arguments.join(QLatin1Char(' ')).toStdString() << run.Err.toStdString();
    }
    // None of the refused runs wrote a.csv, and the existing file kept its bytes.
    EXPECT_FALSE(QFileInfo::exists(Out("a.csv")));
    EXPECT_EQ(kvtest::ReadAll(Out("exists.csv")), QByteArray("mine"));
    // With "--replace" the same export overwrites it, and the new file starts with the export's
    // header.
    const kvtest::TCliRun replaced = Cli({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                                          QStringLiteral("--replace"), Out("exists.csv")});
    EXPECT_EQ(replaced.Status, 0) << replaced.Err.toStdString();
    EXPECT_TRUE(kvtest::ReadAll(Out("exists.csv")).startsWith("Exported from Korvane"));
}

} // namespace
