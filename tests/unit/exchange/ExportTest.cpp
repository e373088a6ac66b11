/*
 * Checks the account export in its text, HTML and CSV forms against one fixture tree. The fixture
 * builds groups, folders and records so that each one exercises an escaping, layout or expiry
 * rule. The Export helpers write a real file through WriteExportFile and read its bytes back, so
 * every check looks at actual output rather than at an in-memory model. Further tests cover
 * ticking in TExportSelection and the order from ReadableOrder, style sheets, CSV escaping round
 * trips, the mode of written files, failure and cancel results, and the path and margin rules.
 */
#include "core/exchange/CsvFormat.h"
#include "core/exchange/CsvExport.h"
#include "core/exchange/ExportJob.h"
#include "core/exchange/ExportSelection.h"
#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/tree/AttachmentStore.h"
#include "unit/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace kv;

// The export time passed to every export: expiry dates earlier than this count as passed, so the
// record expiring on 1 Jan 2023 is marked expired.
constexpr double kNow = 45000.0; // 15 March 2023

double Day(int year, int month, int day) {
    // The time is fixed at noon, so every date the tests build is a single point in the middle of
    // that day.
    return ToDayNumber(QDateTime(QDate(year, month, day), QTime(12, 0)));
}

// An account with the cases the export must get right: a group with many field types and an
// attached file, a folder with a subfolder, records at the group's level and in folders, an
// expired record, and a trash that is never exported.
class ExportTest : public ::testing::Test {
protected:
    // The plugin host reads from a directory set at build time, and Key() hands it to the
    // attachment store. It must be built before the constructor body runs, because AddAttachment
    // uses it.
    ExportTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        // The Web group's six field types are listed in this order on purpose. The CSV layout test
        // expects its Types row as "0";"1";"2";"4";"5";"6", and the HTML test expects the fields'
        // labels.
        FWeb = kvtest::AddTestGroup(FTree, "Web",
                                    {{"Login", ftLogin},
                                     {"Password", ftPassword},
                                     {"URL", ftURL},
                                     {"E-mail", ftEmail},
                                     {"File", ftFile},
                                     {"Note", ftText}});
        FOther = kvtest::AddTestGroup(FTree, "Notes", {{"Text A", ftText}, {"Text B", ftText}});

        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Shops";
        // Inserting at -1 puts each node after its existing siblings. The expected orders (Expired
        // before Period) rely on this.
        FShops = FTree.InsertNode(FWeb, -1, folder);
        folder.Name = "Old";
        FOld = FTree.InsertNode(FShops, -1, folder);

        // Each value tests one rule. The name and the URL must stay text in HTML, the quote is
        // escaped, the File value is a name and id pair, and the CR LF note must come out with the
        // chosen line ends.
        FScript = AddRecord(FWeb, "<script>",
                            {"joe", "p\"w", "javascript:alert(1)", "joe@example.org",
                             MakeAttachmentValue("statement.pdf", "abc"), "line one\r\nline two"});
        // A two-line comment, so the text export's hanging indent and HTML's <br> can both be
        // checked.
        FTree.SetComment(FScript, "first\r\nsecond");
        FShop = AddRecord(FShops, "Shop", {"ann", "shop-pw", "https://shop.example/?a=1&b=2"});
        FOldShop = AddRecord(FOld, "Old shop", {"old"});
        TPasswordEntry expired;
        expired.Kind = nkRecord;
        expired.Name = "Expired";
        // Fields[0] is the Login slot of the Web group, which is the group Shops lies under.
        expired.Fields[0] = "gone";
        // An expiry date before kNow, so this record is marked expired. Its dates also appear in
        // the CSV as "01.01.2023" and "01.06.2022".
        expired.ExpireDate = Day(2023, 1, 1);
        expired.LastChanged = Day(2022, 6, 1);
        FExpired = FTree.InsertNode(FShops, -1, expired);
        expired.Name = "Period";
        // The same record copied with a period instead of a date. The HTML test shows that only a
        // passed date, not a period, gets the expired mark.
        expired.ExpireDate = 0;
        expired.ExpirePeriod = 10;
        FPeriod = FTree.InsertNode(FShops, -1, expired);
        TPasswordEntry gone;
        gone.Kind = nkRecord;
        gone.Name = "In the trash";
        gone.TrashPath = "\r";
        // A record in Web's trash. Every format must leave it out, as the CSV check for "In the
        // trash" and the selection count confirm.
        FTree.InsertNode(FTree.TrashOf(FWeb), -1, gone);
        AddRecord(FOther, "Memo", {"a", "b"});
        // Stored under the same name and id as the File value of <script>, so the CSV export can
        // append the file's content.
        AddAttachment(FTree.Attachments(), Key(), "statement.pdf", "abc", "PDF-CONTENT");
    }

    TNodeId AddRecord(TNodeId parent, const QByteArray& name, const QList<QByteArray>& values) {
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = name;
        for (qsizetype i = 0; i < values.size(); ++i)
            record.Fields[size_t(i)] = values[i];
        return FTree.InsertNode(parent, -1, record);
    }

    // Used both when storing and when looking up the attachment, so the lookup can find what the
    // constructor stored.
    TStoreKey Key() { return {&FPlugins, "pw", QString::fromLatin1(kDefaultNoneMethod)}; }

    // Writes the selection in `format` and gives the file's bytes.
    QByteArray Export(const TExportFileJob& job, const TExportSelection& selection) {
        // The account name holds "&" and "<" so the HTML title must escape it. The C locale fixes
        // the date text the tests match, such as "1 Jan 2023".
        TExportSource source{FTree, selection, QStringLiteral("Home & <Co>"), TExportTexts{}, kNow, QLocale::c(),
                             {},    {}};
        // The export asks for a file's bytes by its name and id. The lookup reports a miss through
        // `found` instead of an error.
        source.AttachmentContent = [this](const QByteArray& name, const QByteArray& id, bool& found) {
            return FindAttachment(FTree.Attachments(), Key(), name, id, found);
        };
        QString error;
        // This is EXPECT rather than ASSERT, so a failed write still lets the file be read and
        // inspected. The writer's error text goes into the message.
        EXPECT_EQ(WriteExportFile(source, job, &error), erWritten) << error.toStdString();
        return kvtest::ReadAll(job.Path);
    }
    QByteArray Export(TExportFormat format, char delimiter = ';', TLineEnd lineEnd = leWindows) {
        TExportFileJob job;
        job.Format = format;
        // The path depends only on the format. Repeated exports in one format overwrite the same
        // file, which the line-end loop relies on.
        job.Path = FDir.filePath(QStringLiteral("out") + ExportExtension(format));
        job.Delimiter = delimiter;
        job.LineEnd = lineEnd;
        // A new selection has every exportable node ticked, as the count check in the selection
        // test shows.
        return Export(job, TExportSelection(FTree));
    }

    QTemporaryDir FDir;
    TPluginHost FPlugins;
    TKVTree FTree;
    TNodeId FWeb, FOther, FShops, FOld, FScript, FShop, FOldShop, FExpired, FPeriod;
};

TEST_F(ExportTest, SelectionTicksSubtreesAndReadableOrderPutsRecordsUnderTheirFolder) {
    TExportSelection selection(FTree);
    // Trashes and what lies in them are not part of the selection.
    EXPECT_EQ(selection.IndexOf(FTree.TrashOf(FWeb)), -1);
    // Only three nodes fall away, all of them trash-related, so no live record or folder is
    // dropped.
    EXPECT_EQ(selection.Count(), FTree.NodeCount() - 3);
    EXPECT_EQ(selection.TickedCount(), selection.Count());

    // A trailing "*" marks an item placed under a ticked folder. An unmarked record stands at its
    // own place in the order.
    const auto names = [&](const std::vector<TReadableItem>& order) {
        QStringList list;
        for (const TReadableItem& item : order)
            list << QString::fromUtf8(FTree.Name(item.Node)) + (item.UnderFolder ? QStringLiteral("*") : QString());
        return list.join(QLatin1Char(','));
    };
    // A folder is followed by its own records, before its subfolders; they are not repeated.
    EXPECT_EQ(names(ReadableOrder(selection)),
              QStringLiteral("Web,Shops,Shop*,Expired*,Period*,Old,Old shop*,<script>,Notes,Memo"));

    // Clearing a folder clears everything below it; its records ticked again stand at their
    // own places.
    selection.SetTicked(selection.IndexOf(FShops), false);
    // Clearing Shops also cleared Old shop, which is two levels down.
    EXPECT_FALSE(selection.Item(selection.IndexOf(FOldShop)).Ticked);
    // Re-ticking Shop alone makes it appear unstarred after the Old subtree. Ticking Old ticks its
    // own record again, so the expected order becomes Web,Old,Old shop*,Shop,<script>.
    selection.SetTicked(selection.IndexOf(FShop), true);
    selection.SetTicked(selection.IndexOf(FOld), true);
    EXPECT_EQ(names(ReadableOrder(selection)), QStringLiteral("Web,Old,Old shop*,Shop,<script>,Notes,Memo"));
    selection.SetAll(false);
    EXPECT_EQ(selection.TickedCount(), 0);
}

TEST_F(ExportTest, HtmlShowsAccountTextsAsTextAndLinksOnlySafeAddresses) {
    const QString html = QString::fromUtf8(Export(efHtml));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Korvane export - Home &amp; &lt;Co&gt;</title>")));
    // The record named <script> is shown as text.
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    // The name is escaped inside the record heading, not dropped.
    EXPECT_TRUE(html.contains(QStringLiteral("<b>&lt;script&gt;</font></b><br>")));
    // A javascript: address stays text; an https one is a link, its "&" escaped.
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"javascript")));
    EXPECT_TRUE(html.contains(QStringLiteral("URL: javascript:alert(1)</font>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<a href=\"https://shop.example/?a=1&amp;b=2\">https://shop.example/?a=1&amp;b=2</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"mailto:joe@example.org\">joe@example.org</a>")));
    // Values keep their quotes as text, line breaks become <br>, a File shows its name.
    EXPECT_TRUE(html.contains(QStringLiteral("Password: p&quot;w</font>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Note: line one<br>line two</font>")));
    EXPECT_TRUE(html.contains(QStringLiteral("File: statement.pdf</font>")));
    // The comment sits in its own table cell, and its CR LF becomes <br>.
    EXPECT_TRUE(html.contains(QStringLiteral(":&nbsp </td><td>first<br>second</font>")));
    // Only a passed expiry date is marked; a record expired by its period is not.
    EXPECT_TRUE(html.contains(QStringLiteral("<font class=\"ExpiredText\">Expiry date: 1 Jan 2023</font><br>")));
    // Exactly one expired mark in the page: the Period record is not counted.
    EXPECT_EQ(html.count(QStringLiteral("<font class=\"ExpiredText\">")), 1);
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body></html>")));
}

TEST_F(ExportTest, HtmlStyleSheetFromTheFontsOrTheUsersFile) {
    THtmlStyle style;
    // The default THtmlStyle gives this fixed sheet, with CR LF after each rule.
    EXPECT_EQ(HtmlStyleSheet(style),
              QByteArray("Body{Margin-top: 12px;Margin-right: 1px;Margin-left:12px;background-color: #FFFFFF;"
                         "font-family:Verdana, sans-serif;font-size: 10px;}\r\n"
                         ".FolderText{font-family:Verdana, sans-serif;font-size: 13px;color: #000000; "
                         "font-weight: bold; }\r\n"
                         ".RecordText{font-family:Verdana, sans-serif;font-size: 10px;color: #000000; }\r\n"
                         ".ExpiredText{font-family:Verdana, sans-serif;font-size: 10px;color: #FF0000; }\r\n"
                         ".GroupText{font-family:Verdana, sans-serif;font-size: 16px;color: #000000; "
                         "font-weight: bold;}\r\n"));
    // Each font flag maps to one CSS declaration. Bold and italic together give an empty style, as
    // do no flags.
    const struct {
        bool Bold, Italic, Underline;
        const char* Style;
    } cases[] = {{true, false, false, "font-weight: bold;"},
                 {false, true, false, "font-style: italic;"},
                 {false, false, true, "font-style: oblique;"},
                 {true, true, false, ""},
                 {false, false, false, ""}};
    for (const auto& c : cases) {
        THtmlFont font;
        font.Bold = c.Bold;
        font.Italic = c.Italic;
        font.Underline = c.Underline;
        EXPECT_EQ(HtmlFontStyle(font), QLatin1String(c.Style)) << c.Style;
    }
    TExportFileJob job;
    job.Format = efHtml;
    job.Path = FDir.filePath(QStringLiteral("css.html"));
    // With UseCss the user's sheet is embedded between blank lines, and the generated rules such
    // as FolderText are left out.
    job.Html.UseCss = true;
    job.Html.Css = "body{color:#123456}";
    const QByteArray html = Export(job, TExportSelection(FTree));
    EXPECT_TRUE(html.contains("<style>\r\n\r\nbody{color:#123456}\r\n\r\n</style>"));
    EXPECT_FALSE(html.contains("FolderText{"));
}

TEST_F(ExportTest, TextWritesTheChosenLineEndsAndIndentsContinuedLines) {
    const struct {
        TLineEnd LineEnd;
        QByteArray End;
    } cases[] = {{leWindows, "\r\n"}, {leUnix, "\n"}, {leMac, "\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.End.toHex().toStdString());
        QByteArray text = Export(efText, ';', c.LineEnd);
        const QByteArray L = c.End;
        // The file begins with two header lines, a blank line, then the first group's name and
        // another blank line.
        EXPECT_TRUE(text.startsWith("Exported from Korvane" + L + "Account: Home & <Co>" + L + L + "Web" + L + L));
        // The comment's second line continues under the column after "Comment: ".
        EXPECT_TRUE(text.contains(L + "    Comment: first" + L + "             second" + L)) << text.toStdString();
        EXPECT_TRUE(text.contains(L + "    Note: line one" + L + "          line two" + L));
        // Records in a folder are indented by 8, one level deeper than those at the group's level.
        EXPECT_TRUE(text.contains(L + "        Shop" + L + "        Login: ann" + L));
        // No other line end is left anywhere.
        text.replace(L, "");
        EXPECT_FALSE(text.contains('\r') || text.contains('\n'));
    }
}

// A group with 15 fields checks the cut-off. The text and HTML exports stop after F10, but the CSV
// keeps all 15 values.
TEST_F(ExportTest, ReadableFormatsWriteTenFieldsAndCsvAll) {
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = "Wide";
    for (int i = 0; i < 15; ++i) {
        group.Fields[size_t(i)] = "F" + QByteArray::number(i + 1);
        group.FieldTypes[size_t(i)] = ftText;
    }
    // kNoNode as parent puts the new group at the top level beside Web and Notes.
    const TNodeId wide = FTree.InsertNode(kNoNode, -1, group);
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = "Fifteen";
    for (int i = 0; i < 15; ++i)
        record.Fields[size_t(i)] = "v" + QByteArray::number(i + 1);
    FTree.InsertNode(wide, -1, record);
    const QByteArray text = Export(efText);
    EXPECT_TRUE(text.contains("F10: v10\r\n"));
    EXPECT_FALSE(text.contains("F11"));
    EXPECT_FALSE(Export(efHtml).contains("F11: "));
    EXPECT_TRUE(Export(efCsv).contains(";\"v10\";\"v11\";\"v12\";\"v13\";\"v14\";\"v15\"\r\n"));
}

TEST_F(ExportTest, CsvEscapesEveryValueWithEachDelimiter) {
    // CR LF, a lone LF, a lone CR, a quote and texts that look like the escapes.
    FTree.SetFieldValue(FShop, 0, "a\r\nb");
    FTree.SetFieldValue(FShop, 1, "c\nd\re\"f");
    FTree.SetFieldValue(FShop, 2, "&quot;&linebreak;&movehome");
    // A lone CR comes back as CR LF; everything else as it was.
    const QByteArray values[] = {"a\r\nb", "c\nd\r\ne\"f", "&quot;&linebreak;&movehome"};
    for (const char delimiter : kCsvDelimiters) {
        SCOPED_TRACE(delimiter);
        const QByteArray csv = Export(efCsv, delimiter);
        const QByteArray D(1, delimiter);
        // Finds the Shop record's own row. The following Fields line holds its values.
        const qsizetype at = csv.indexOf("\"2\"" + D + "\"Shop\"" + D + "\"2\"" + D + "\"\"\r\nFields" + D);
        ASSERT_GE(at, 0) << csv.toStdString();
        // The 7 skips "Fields" (6 characters) plus the delimiter.
        const qsizetype start = csv.indexOf("Fields", at) + 7;
        const QByteArray line = csv.mid(start, csv.indexOf("\r\n", start) - start);
        // The cells come apart at quote-delimiter-quote and unescape to the values.
        const QList<QByteArray> cells = line.mid(1, line.size() - 2).split('"');
        ASSERT_GE(cells.size(), 5) << line.toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(cells[i * 2].contains('\r') || cells[i * 2].contains('\n'));
            EXPECT_EQ(UnescapeCsvValue(cells[i * 2]), values[i]);
            EXPECT_EQ(cells[i * 2 + 1], D);
        }
        // Each escape, traced: CR LF gives &linebreak;, a lone LF gives &movehome, a lone CR gives
        // &linebreak;, and a quote gives &quot;.
        EXPECT_EQ(cells[0], "a&linebreak;b");
        EXPECT_EQ(cells[2], "c&movehomed&linebreak;e&quot;f");
    }
}

TEST_F(ExportTest, CsvLayoutOfGroupsRecordsAndAttachedFiles) {
    const QByteArray csv = Export(efCsv);
    // The first group follows the two header lines and a blank line. Its block is a name line,
    // then Types, Names, Default values and Auto-fill and expiry, and a dashed line closes it.
    EXPECT_TRUE(csv.startsWith("Exported from Korvane\r\nAccount: Home & <Co>\r\n\r\n\"-----Group Web-----\"\r\n"
                               "\"0\";\"Web\";\"\"\r\nTypes;\"0\";\"1\";\"2\";\"4\";\"5\";\"6\"\r\n"
                               "Names;\"Login\";\"Password\";\"URL\";\"E-mail\";\"File\";\"Note\"\r\n"
                               "Default values;\"\";\"\";\"\";\"\";\"\";\"\"\r\n"
                               "Auto-fill and expiry;\"\";\"\";\"0\";\"0\";\"0\";\"\";\"\"\r\n"
                               "---------------\r\n\r\n"))
        << csv.left(600).toStdString();
    // A group other than the first item follows two empty lines; without a Login field its types
    // end in one extra "0".
    EXPECT_TRUE(csv.contains("\r\n\r\n\r\n\r\n\"-----Group Notes-----\"\r\n\"0\";\"Notes\";\"\"\r\n"
                             "Types;\"6\";\"6\";\"0\"\r\n"));
    // A folder row starting "1", here Old with "2" in its third cell.
    EXPECT_TRUE(csv.contains("\"1\";\"Old\";\"2\";\"\"\r\n"));
    // The Expired record's dates, written day.month.year.
    EXPECT_TRUE(csv.contains("Auto-fill and expiry;\"01.01.2023\";\"01.06.2022\";\"0\";\"0\";\"0\";\"\";\"\"\r\n"));
    // The File cell is name|id; the file's content follows at the end in Base64.
    EXPECT_TRUE(csv.contains(";\"statement.pdf|abc\";"));
    // The file ends with an attached-files section: a header row, then one row per file with an
    // empty cell, the id, and the Base64 content.
    EXPECT_TRUE(csv.endsWith("\"File\"\r\n\"\";\"abc\";\"" + QByteArray("PDF-CONTENT").toBase64() + "\"\r\n"));
    EXPECT_FALSE(csv.contains("In the trash"));
}

// CsvTypeCellCount gives one cell per field, plus one when no field is a Login. An empty group
// gives 1.
TEST(CsvExportRulesTest, TypeCellsKeepEveryFieldOfTheGroup) {
    const struct {
        std::vector<std::uint8_t> Types;
        int Cells;
    } cases[] = {{{ftLogin, ftPassword, ftURL}, 3},
                 {{ftText, ftText}, 3},
                 {{ftLogin, ftLogin, ftPassword}, 3}, // the second Login does not cut the password off
                 {{}, 1}};
    for (const auto& c : cases) {
        TGroupFields fields;
        for (size_t i = 0; i < c.Types.size(); ++i) {
            fields.Names[i] = "f";
            fields.Types[i] = c.Types[i];
        }
        EXPECT_EQ(CsvTypeCellCount(fields), c.Cells) << c.Types.size();
    }
    // The Base64 used for exchange files: "ab" encodes as usual, and an empty input gives "A===".
    EXPECT_EQ(ExchangeBase64(QByteArray()), QByteArray("A==="));
    EXPECT_EQ(ExchangeBase64("ab"), QByteArray("YWI="));
}

TEST_F(ExportTest, ExportedFilesAreOnlyForTheOwnerAlsoWhenReplacing) {
    const QString path = FDir.filePath(QStringLiteral("shared.csv"));
    kvtest::WriteAll(path, "old content");
    // The existing file is made group- and world-readable first, so the 0600 check proves that
    // replacing it resets the mode.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    TExportFileJob job;
    job.Format = efCsv;
    job.Path = path;
    const QByteArray csv = Export(job, TExportSelection(FTree));
    // The file was really rewritten: the quote in p"w appears escaped.
    EXPECT_TRUE(csv.contains("p&quot;w"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("shared.csv")});

    // A folder that does not exist: the file cannot be created.
    TExportSelection selection(FTree);
    TExportSource source{FTree, selection, QStringLiteral("Home"), TExportTexts{}, kNow, QLocale::c(), {}, {}};
    job.Path = FDir.filePath(QStringLiteral("missing/out.csv"));
    QString error;
    // A path inside a missing directory fails with the error text naming that path.
    EXPECT_EQ(WriteExportFile(source, job, &error), erFailed);
    EXPECT_EQ(error, QStringLiteral("Can't create file ") + job.Path);
    // Stopped by the progress callback: no file.
    source.Progress = [](int, int) { return false; };
    job.Path = FDir.filePath(QStringLiteral("stopped.csv"));
    EXPECT_EQ(WriteExportFile(source, job), erCancelled);
    EXPECT_FALSE(QFileInfo::exists(job.Path));
}

TEST(ExportRulesTest, PathsMarginsAndProposedFiles) {
    QTemporaryDir dir;
    // The proposed name is the directory, a fixed prefix, the account name in parentheses, and the
    // format's extension.
    EXPECT_EQ(DefaultExportFile(QStringLiteral("/home/u/Documents/"), QStringLiteral("Home"), efCsv),
              QStringLiteral("/home/u/Documents/Korvane export (Home).csv"));
    EXPECT_TRUE(IsValidExportPath(dir.filePath(QStringLiteral("a.html"))));
    // Rejected paths include relative ones, directories with or without a trailing slash, a
    // missing parent directory, and names containing a line break.
    for (const QString& bad :
         {QStringLiteral("relative.csv"), dir.path() + QStringLiteral("/"), dir.path(),
          dir.filePath(QStringLiteral("no/such/folder.csv")), dir.filePath(QStringLiteral("a\nb"))})
        EXPECT_FALSE(IsValidExportPath(bad)) << bad.toStdString();
    const struct {
        const char* Text;
        int Value;
    } margins[] = {{"20", 20}, {"3", 4}, {"51", 50}, {"", 4}, {"-7", 4}, {"99999999999", 50}, {"x", 4}};
    for (const auto& m : margins)
        EXPECT_EQ(ClampMargin(QLatin1String(m.Text)), m.Value) << m.Text;
}

} // namespace
