// Reading the CSV layout back into a tree: escaping, the delimiters, levels, attached files
// under fresh ids, and every refusal leaving the tree as it was.
#include "core/exchange/CsvFormat.h"
#include "core/exchange/CsvExport.h"
#include "core/exchange/CsvImport.h"
#include "core/exchange/ExportSelection.h"

#include "core/storage/PluginHost.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include "unit/TestSupport.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Builds a file in the layout the export writes, with `d` as the delimiter.
class TCsvText {
public:
    // Starts every file with two quoted header lines and a blank line, all ended by CRLF as the
    // export writes them.
    explicit TCsvText(char d) : D(d) { Text = "\"Korvane\"\r\n\"Account\"\r\n\r\n"; }

    // Writes the group marker line, an item row of kind 0, then the Types, Names, Defaults and
    // Settings lines, then the dash separator and a blank line.
    TCsvText& Group(const QByteArray& name, const QList<QPair<QByteArray, int>>& fields) {
        Types.clear();
        for (const auto& field : fields)
            Types.append(field.second);
        Text += "\"-----Group " + name + "-----\"\r\n";
        Text += Item({"0", name, "group comment"});
        QList<QByteArray> types, names, defaults;
        for (const auto& field : fields) {
            // Field types are written as their numbers, one cell per field.
            types << QByteArray::number(field.second);
            names << field.first;
            defaults << QByteArray();
        }
        Text += Detail("Types", types) + Detail("Names", names) + Detail("Defaults", defaults);
        Text += Detail("Settings", {"", "01.02.2020", "0", "0", "0", "", ""}) + "---------------\r\n\r\n";
        return *this;
    }
    // A folder is an item row of kind 1 with its level and no detail lines.
    TCsvText& Folder(const QByteArray& name, int level) {
        Text += Item({"1", name, QByteArray::number(level), ""}) + "---------------\r\n\r\n";
        return *this;
    }
    // A record is an item row of kind 2 with its level, a Values line and a fixed Settings line;
    // level 1 places it directly in the group, as "Web/Top" shows.
    TCsvText& Record(const QByteArray& name, int level, const QList<QByteArray>& values,
                     const QByteArray& comment = QByteArray()) {
        Text += Item({"2", name, QByteArray::number(level), comment});
        Text +=
            Detail("Values", values) + Detail("Settings", {"31.12.2030", "15.03.2021", "30", "-1", "2", "mask", "s"});
        Text += "---------------\r\n\r\n";
        return *this;
    }
    // Adds the "File" header and one line per file: an empty cell, the id, and the content in
    // Base64. An empty list writes the header alone.
    TCsvText& Files(const QList<QPair<QByteArray, QByteArray>>& files) {
        Text += "\"File\"\r\n";
        for (const auto& file : files)
            Text += Cells({"", file.first, file.second.toBase64()}) + "\r\n";
        return *this;
    }

    QByteArray Text;

private:
    // Each cell is escaped and then wrapped in quotes; since escaping removes quotes, CR and LF,
    // no cell can close early or break the line.
    QByteArray Cells(const QList<QByteArray>& cells) const {
        QList<QByteArray> quoted;
        for (const QByteArray& cell : cells)
            quoted << "\"" + EscapeCsvValue(cell) + "\"";
        return quoted.join(D);
    }
    QByteArray Item(const QList<QByteArray>& cells) const { return Cells(cells) + "\r\n"; }
    // A detail line starts with its label unquoted, then the delimiter and the quoted cells.
    QByteArray Detail(const QByteArray& label, const QList<QByteArray>& cells) const {
        return label + D + Cells(cells) + "\r\n";
    }

    char D;
    QList<int> Types;
};

class CsvImportTest : public ::testing::Test {
protected:
    CsvImportTest() : FPlugins(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption")) {}

    TCsvImportResult Import(const QByteArray& text) {
        // Each attachment the import keeps gets the next id from the lambda, "N0_", "N1_" and so
        // on, so a test that resets FIds knows the first file lands under "N0_".
        return ImportCsv(*FTree, Key(), text, "Trash", [this] { return QByteArray("N") + char('0' + FIds++) + "_"; });
    }
    TStoreKey Key() { return {&FPlugins, "pw", QStringLiteral("Default-None")}; }
    // Returns "<missing>" when the store has no such file, so a comparison with the expected bytes
    // fails visibly rather than matching an empty value.
    QByteArray Attachment(const QByteArray& name, const QByteArray& id) {
        bool found = false;
        const QByteArray content = FindAttachment(FTree->Attachments(), Key(), name, id, found);
        return found ? content : QByteArray("<missing>");
    }

    TPluginHost FPlugins;
    // Held by pointer so a test can swap in a fresh tree for each delimiter or cut point.
    std::unique_ptr<TKVTree> FTree = std::make_unique<TKVTree>();
    int FIds = 0;
};

TEST(CsvFormatTest, EscapingKeepsEveryValueAsItWas) {
    // The values cover CRLF, a lone LF, quotes, text that looks like the escape forms, every
    // delimiter, the empty value and low control bytes.
    const QByteArray values[] = {"plain",       "two\r\nlines", "lone\nfeed",  "say \"hi\"", "literal &quot; text",
                                 "&linebreak;", "&movehome",    "tab\tand;,.", "",           "\x07\x0B\x03 bytes"};
    for (const QByteArray& value : values) {
        const QByteArray cell = EscapeCsvValue(value);
        EXPECT_FALSE(cell.contains('"') || cell.contains('\r') || cell.contains('\n')) << value.toStdString();
        EXPECT_EQ(UnescapeCsvValue(cell), value);
    }
    // A lone carriage return comes back as a line break.
    EXPECT_EQ(UnescapeCsvValue(EscapeCsvValue("a\rb")), "a\r\nb");
    // A zero date gives an empty cell.
    EXPECT_EQ(CsvDate(0), QByteArray());
    // Parsing keeps the day only: 45000.75 is written and read back as 45000.0.
    EXPECT_EQ(ParseCsvDate(CsvDate(45000.75)).value_or(-1), 45000.0);
    // An impossible day is refused rather than rolled over into March.
    EXPECT_FALSE(ParseCsvDate("31.02.2020"));
    EXPECT_EQ(ParseCsvBool("-1"), true);
    EXPECT_EQ(ParseCsvBool("False"), false);
    EXPECT_FALSE(ParseCsvBool("maybe"));
}

TEST_F(CsvImportTest, ReadsGroupsFoldersRecordsAndFilesWithEachDelimiter) {
    // An attachment id may hold "|" and a double quote.
    const QByteArray id = QByteArray("a|\"");
    // The password value "p;w,d." holds all three delimiters, so whichever one the file uses, the
    // value must survive inside its quotes.
    for (const char d : {';', ',', '.'}) {
        SCOPED_TRACE(d);
        // A fresh tree and FIds per delimiter, so the single file is expected under "N0_" every
        // time.
        FTree = std::make_unique<TKVTree>();
        FIds = 0;
        TCsvText csv(d);
        csv.Group("Web", {{"Login", ftLogin}, {"Password", ftPassword}, {"Key", ftFile}, {"Note", ftText}})
            .Folder("Shops", 1)
            .Record("Deep", 2, {"ann", "p;w,d.", "key.bin|" + id, "line one\r\nline two\nthree &quot;"}, "c\r\nd")
            .Record("Top", 1, {"bob", "", "", ""})
            .Files({{id, QByteArray("KEY\0BYTES", 9)}});
        const TCsvImportResult result = Import(csv.Text);
        ASSERT_TRUE(result.Imported) << result.ErrorKeys.join(',').toStdString();
        EXPECT_EQ(result.Groups, 1);
        EXPECT_EQ(result.Folders, 1);
        EXPECT_EQ(result.Records, 2);
        EXPECT_EQ(result.Files, 1);
        const TNodeId deep = FTree->FindPath("Web/Shops/Deep");
        ASSERT_NE(deep, kNoNode);
        EXPECT_EQ(FTree->FieldValue(deep, 1), "p;w,d.");
        EXPECT_EQ(FTree->FieldValue(deep, 3), "line one\r\nline two\nthree &quot;");
        EXPECT_EQ(FTree->Comment(deep), "c\r\nd");
        // The file's id "a|\"" from the CSV is replaced: the record's value now names the file
        // with the first generated id.
        EXPECT_EQ(FTree->FieldValue(deep, 2), MakeAttachmentValue("key.bin", "N0_")) << "a fresh id";
        EXPECT_EQ(Attachment("key.bin", "N0_"), QByteArray("KEY\0BYTES", 9));
        // The fixed Settings line gives an expire period of 30, the script "s" and wildcards on.
        EXPECT_EQ(FTree->ExpirePeriod(deep), 30);
        EXPECT_EQ(FTree->AutoFill(deep).Script, "s");
        EXPECT_TRUE(FTree->AutoFill(deep).UseWildcards);
        const TNodeId top = FTree->FindPath("Web/Top");
        ASSERT_NE(top, kNoNode);
        EXPECT_TRUE(FTree->FieldValue(top, 2).isEmpty()) << "an empty File cell stays empty";
        EXPECT_NE(FTree->TrashOf(FTree->FindPath("Web")), kNoNode) << "the group gets its trash";
    }
}

TEST_F(CsvImportTest, TheFuzzSeedIsAFileThatImports) {
    // Reads a seed file of the CsvImportFuzz corpus by a path relative to the fixtures directory.
    const TCsvImportResult result = Import(kvtest::ReadAll(
        QStringLiteral(KORVANE_FIXTURES_DIR "/../../fuzz/corpus/CsvImportFuzz/group-folder-record-file.csv")));
    ASSERT_TRUE(result.Imported);
    const TNodeId bank = FTree->FindPath("Web/Shops/Bank");
    ASSERT_NE(bank, kNoNode);
    EXPECT_EQ(FTree->FieldValue(bank, 1), "p\"w");
    EXPECT_EQ(FTree->Comment(bank), "note\r\ntwo");
    EXPECT_EQ(Attachment("key.bin", "N0_"), "KEY");
}

TEST_F(CsvImportTest, AGroupNamedLikeAnExistingOneIsNumbered) {
    TCsvText csv(';');
    csv.Group("Web", {{"Login", ftLogin}}).Record("r", 1, {"x"}).Files({});
    // Importing the same group three times gives "Web", then "Web (1)", then "Web (2)".
    for (const char* expected : {"Web", "Web (1)", "Web (2)"}) {
        ASSERT_TRUE(Import(csv.Text).Imported);
        EXPECT_NE(FTree->FindPath(expected), kNoNode) << expected;
    }
}

TEST_F(CsvImportTest, ARefusedFileLeavesTheTreeAndItsStoreAsTheyWere) {
    // One existing group, so "nothing stays" means the root still holds exactly one child after
    // each refusal.
    kvtest::AddTestGroup(*FTree, "Existing", {{"Login", ftLogin}});
    // Each refused case starts from a group "New" with a Login field and a file field, then adds
    // what breaks it.
    const auto group = [](char d = ';') {
        TCsvText csv(d);
        csv.Group("New", {{"Login", ftLogin}, {"Key", ftFile}});
        return csv;
    };
    struct Case {
        const char* what;
        QByteArray text;
        QStringList keys;
    };
    TCsvText levelJump = group();
    // A record at level 3 right after its group skips a level.
    levelJump.Record("far", 3, {"x", ""}).Files({});
    TCsvText noBar = group();
    noBar.Record("r", 1, {"x", "key.bin"}).Files({});
    TCsvText badName = group();
    // A file name that holds a path part is refused by name.
    badName.Record("r", 1, {"x", "../key.bin|id1"}).Files({});
    TCsvText badBase64 = group();
    badBase64.Record("r", 1, {"x", "key.bin|id1"}).Record("second", 1, {"y", ""});
    // "abc" cannot be whole Base64 groups; the file line is written by hand, with ';' between the
    // cells.
    badBase64.Text += "\"File\"\r\n\"\";\"id1\";\"abc\"\r\n";
    TCsvText missingFile = group();
    missingFile.Record("r", 1, {"x", "key.bin|id1"}).Files({});
    TCsvText folderFirst(';');
    folderFirst.Folder("f", 1);
    // The kind cell "2x" is not a number.
    QByteArray badKind = group().Text + "\"2x\";\"r\";\"1\";\"\"\r\nValues;\"x\";\"\"\r\nSettings;\"\"\r\n\"File\"\r\n";
    // More fields than a group holds: refused, not cut to twenty.
    QList<QPair<QByteArray, int>> thirty;
    for (int f = 0; f < 30; ++f)
        thirty.append({"F" + QByteArray::number(f), ftText});
    TCsvText wideGroup(';');
    wideGroup.Group("Wide", thirty).Files({});
    TCsvText wideRecord = group();
    // 21 values for a group of two fields.
    wideRecord.Record("r", 1, QList<QByteArray>(21, "v")).Files({});
    TCsvText noFileSection = group();
    noFileSection.Record("r", 1, {"x", ""});
    QByteArray typeTooHigh = group().Text;
    // Rewrites the second field's type from 5 to 9; that file is refused with no error key.
    typeTooHigh.replace("Types;\"0\";\"5\"", "Types;\"0\";\"9\"");
    const Case cases[] = {
        {"level jump", levelJump.Text, {"msgImportCSVError7"}},
        {"no bar in a file cell", noBar.Text, {"msgFileDelimiterError"}},
        {"bad file name", badName.Text, {"msgIncorrectFilename"}},
        {"short Base64", badBase64.Text, {"msgImportCSVError8"}},
        {"file missing from the section", missingFile.Text, {"msgImportCSVError8"}},
        {"first item a folder", folderFirst.Text, {"msgImportCSVError7"}},
        {"kind not a number", badKind, {"msgImportCSVError3"}},
        {"no item line", "\"just\";\"text\"\r\n", {"msgImportCSVError2", "msgImportCSVError1"}},
        {"field type above 8", typeTooHigh, {}},
        {"a group of 30 fields", wideGroup.Text, {"msgImportCSVTooManyFields"}},
        {"a record of 21 values", wideRecord.Text, {"msgImportCSVTooManyFields"}},
        {"no file section", noFileSection.Text, {"msgImportCSVIncomplete"}},
    };
    // The store's bytes before any case, to prove that a refused import leaves no attachment
    // behind.
    const QByteArray storeBefore = FTree->Attachments().Held();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TCsvImportResult result = Import(c.text);
        EXPECT_FALSE(result.Imported);
        EXPECT_EQ(result.ErrorKeys, c.keys);
        // Asserted rather than expected, so a refusal that leaves a node stops the loop before the
        // next case builds on it.
        ASSERT_EQ(FTree->Children(kNoNode).size(), 1u) << "nothing stays";
        EXPECT_EQ(FTree->Attachments().Held(), storeBefore);
    }
}

// Collects an export in memory.
class TMemoryOutput : public TExportOutput {
public:
    void Write(const QByteArray& bytes) override { Bytes += bytes; }
    QByteArray Bytes;
};

TEST_F(CsvImportTest, WhatTheExportWritesImportsBackExactly) {
    // The source: a group with every kind of value, a folder two deep, attached files whose ids
    // hold "|" and a double quote.
    TKVTree source;
    const TNodeId web = kvtest::AddTestGroup(
        source, "Web", {{"Login", ftLogin}, {"Password", ftPassword}, {"Key", ftFile}, {"Note", ftText}});
    TPasswordEntry folder;
    folder.Kind = nkFolder;
    folder.Name = "Shops";
    folder.Comment = "a\r\nb";
    const TNodeId shops = source.InsertNode(web, -1, folder);
    folder.Name = "Old";
    const TNodeId old = source.InsertNode(shops, -1, folder);
    // Both ids hold "|" and one a quote, and the second content has a NUL byte in the middle.
    const QList<QPair<QByteArray, QByteArray>> ids = {{"a|b", "FIRST"}, {"\"|x", QByteArray("SEC\0OND", 7)}};
    for (int n = 0; n < ids.size(); ++n) {
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Rec " + QByteArray::number(n);
        // The password mixes a quote with the delimiters, and the note mixes CRLF, a lone LF and
        // text that looks like the escape forms.
        record.Fields = {"user", "p\"w;,.", MakeAttachmentValue("f" + QByteArray::number(n), ids[n].first),
                         "crlf\r\nlone\nliteral &quot; &linebreak; &movehome"};
        record.Comment = "comment\r\n";
        record.LastChanged = 45000;
        record.ExpirePeriod = 30;
        // Record 0 goes two folders deep into Old, record 1 directly into the group.
        source.InsertNode(n == 0 ? old : web, -1, record);
    }
    for (const char d : {';', ',', '.'}) {
        SCOPED_TRACE(d);
        TExportSelection selection(source);
        selection.SetAll(true);
        TExportSource export_{source, selection, QStringLiteral("Home"), TExportTexts{}, 45001, QLocale::c(), {}, {}};
        // The files' contents by id.
        export_.AttachmentContent = [&](const QByteArray&, const QByteArray& id, bool& found) {
            for (const auto& file : ids)
                if (file.first == id) {
                    found = true;
                    return file.second;
                }
            found = false;
            return QByteArray();
        };
        TMemoryOutput output;
        ASSERT_TRUE(WriteCsvExport(export_, d, output));
        // A fresh tree and FIds for each delimiter, since each pass imports into an empty tree.
        FTree = std::make_unique<TKVTree>();
        FIds = 0;
        const TCsvImportResult result = Import(output.Bytes);
        ASSERT_TRUE(result.Imported) << result.ErrorKeys.join(',').toStdString();
        EXPECT_EQ(result.Records, 2);
        EXPECT_EQ(result.Files, 2);
        for (const char* path : {"Web/Shops/Old/Rec 0", "Web/Rec 1"}) {
            const TNodeId from = source.FindPath(path);
            const TNodeId to = FTree->FindPath(path);
            ASSERT_NE(to, kNoNode) << path;
            // Fields 0, 1 and 3 must match byte for byte; field 2 is checked apart because its id
            // changes on import.
            for (const int f : {0, 1, 3})
                EXPECT_EQ(FTree->FieldValue(to, f), source.FieldValue(from, f)) << path << " field " << f;
            EXPECT_EQ(FTree->Comment(to), source.Comment(from));
            EXPECT_EQ(FTree->LastChanged(to), source.LastChanged(from));
            EXPECT_EQ(FTree->ExpirePeriod(to), source.ExpirePeriod(from));
            const TAttachmentRef ref = SplitAttachmentValue(FTree->FieldValue(to, 2));
            ASSERT_TRUE(ref.Valid);
            const TAttachmentRef original = SplitAttachmentValue(source.FieldValue(from, 2));
            EXPECT_EQ(ref.FileName, original.FileName);
            // The content is looked up under the fresh id and must equal the source bytes of that
            // record's file.
            EXPECT_EQ(Attachment(ref.FileName, ref.Id),
                      path == QByteArray("Web/Rec 1") ? ids[1].second : ids[0].second);
        }
        EXPECT_EQ(FTree->Comment(FTree->FindPath("Web/Shops")), "a\r\nb");
    }

    // Only the record deep inside: its group is written for it and it lands directly in it.
    TExportSelection selection(source);
    selection.SetAll(false);
    selection.SetTicked(selection.IndexOf(source.FindPath("Web/Shops/Old/Rec 0")), true);
    TExportSource partial{source, selection, QStringLiteral("Home"), TExportTexts{}, 45001, QLocale::c(), {}, {}};
    // Every lookup returns the first file's bytes, the only file this export can ask for.
    partial.AttachmentContent = [&](const QByteArray&, const QByteArray&, bool& found) {
        found = true;
        return ids[0].second;
    };
    TMemoryOutput output;
    ASSERT_TRUE(WriteCsvExport(partial, ';', output));
    FTree = std::make_unique<TKVTree>();
    const TCsvImportResult result = Import(output.Bytes);
    ASSERT_TRUE(result.Imported) << result.ErrorKeys.join(',').toStdString();
    EXPECT_EQ(result.Groups, 1);
    // No folders are written for the lone record, so it lands directly in its group as "Web/Rec
    // 0".
    EXPECT_EQ(result.Folders, 0);
    EXPECT_NE(FTree->FindPath("Web/Rec 0"), kNoNode);
}

TEST_F(CsvImportTest, AnExportCutShortAnywhereIsRefusedWhole) {
    TKVTree source;
    // Two groups of two records each; the ids come from the group's first letter, so they are
    // "W0_", "W1_", "M0_" and "M1_".
    for (const char* groupName : {"Web", "Mail"}) {
        const TNodeId group = kvtest::AddTestGroup(source, groupName, {{"Login", ftLogin}, {"Key", ftFile}});
        for (int n = 0; n < 2; ++n) {
            TPasswordEntry record;
            record.Kind = nkRecord;
            record.Name = "Rec " + QByteArray::number(n);
            record.Fields = {"user",
                             MakeAttachmentValue("f.bin", QByteArray(groupName).left(1) + QByteArray::number(n) + "_")};
            source.InsertNode(group, -1, record);
        }
    }
    TExportSelection selection(source);
    selection.SetAll(true);
    TExportSource export_{source, selection, QStringLiteral("Home"), TExportTexts{}, 45001, QLocale::c(), {}, {}};
    // Every id has content, "content of " followed by the id, so the whole export imports.
    export_.AttachmentContent = [](const QByteArray&, const QByteArray& id, bool& found) {
        found = true;
        return "content of " + id;
    };
    TMemoryOutput output;
    ASSERT_TRUE(WriteCsvExport(export_, ';', output));
    const QByteArray whole = output.Bytes;
    const TCsvImportResult wholeResult = Import(whole);
    ASSERT_TRUE(wholeResult.Imported) << wholeResult.ErrorKeys.join(',').toStdString() << whole.toStdString();

    // Named cut points first, each with the message it earns; then every other cut point.
    const qsizetype fileSection = whole.indexOf("\r\n\"\";\"");
    const qsizetype lastRecord = whole.lastIndexOf("\"2\";");
    // Each named cut is at a byte offset found in the whole export and maps to the only error key
    // it must give: a cut inside the records or their last line is incomplete, while losing whole
    // file lines leaves records whose files are missing.
    const struct {
        const char* what;
        qsizetype at;
        const char* key;
    } named[] = {
        {"after the last record's item line", whole.indexOf("\r\n", lastRecord) + 2, "msgImportCSVIncomplete"},
        {"inside the last record's settings line", whole.indexOf("\r\n", whole.indexOf("\r\n", lastRecord) + 2) + 10,
         "msgImportCSVIncomplete"},
        {"after the last record, before the file section", whole.lastIndexOf("---------------"),
         "msgImportCSVIncomplete"},
        {"inside the last file line", whole.size() - 8, "msgImportCSVIncomplete"},
        // Whole lines of the file section gone: the records' files are missing.
        {"after the first file line", whole.indexOf("\r\n", fileSection + 2) + 2, "msgImportCSVError8"},
    };
    for (const auto& cut : named) {
        SCOPED_TRACE(cut.what);
        FTree = std::make_unique<TKVTree>();
        const TCsvImportResult result = Import(whole.left(cut.at));
        EXPECT_FALSE(result.Imported);
        EXPECT_EQ(result.ErrorKeys, QStringList{QLatin1String(cut.key)});
    }
    // Only the last line's end may go: up to its closing quote every byte counts.
    const qsizetype lastQuote = whole.lastIndexOf('"');
    // Tries every prefix shorter than the whole export: a prefix imports only if it runs past the
    // last quote, so only the final CRLF may be lost, and the ASSERT stops at the first cut point
    // that breaks this.
    for (qsizetype at = 0; at < whole.size(); ++at) {
        FTree = std::make_unique<TKVTree>();
        const TCsvImportResult result = Import(whole.left(at));
        ASSERT_EQ(result.Imported, at > lastQuote) << "cut at " << at;
        if (!result.Imported) {
            // A refused prefix leaves the fresh tree with no root node.
            ASSERT_TRUE(FTree->Children(kNoNode).empty()) << "cut at " << at;
        }
    }
}

} // namespace
} // namespace kv
