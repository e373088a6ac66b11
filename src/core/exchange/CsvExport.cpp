/*
 * Writes the selected part of the tree as a CSV exchange text. It writes a caption and an account
 * line, then one block per item, then a file section with each referenced attachment's Base64
 * content. Each line is built in a TCsvLine buffer that is wiped after writing. Progress is
 * reported through source.Continue, which can stop the export.
 */
#include "core/exchange/CsvExport.h"

#include "core/exchange/CsvFormat.h"
#include "core/util/SecureMemory.h"

#include <QDate>

namespace kv {
namespace {

constexpr char kCrLf[] = "\r\n";
// Items between two progress reports.
constexpr int kProgressStep = 10;

// Collects one line of cells; wiped after it is written.
class TCsvLine {
public:
    // Holds a reference to the output, which must outlive the line.
    TCsvLine(TExportOutput& output, char delimiter) : FOutput(output), FDelimiter(delimiter) {}
    // Wipes whatever is left in the buffer, including a line that was begun but never ended.
    ~TCsvLine() { WipeBytes(FLine); }

    void Text(const QByteArray& text) { FLine += text; }
    // A quoted, escaped cell.
    void Cell(const QByteArray& value) {
        // Every cell is quoted; escaping guarantees the content holds no quote to break the
        // quoting.
        FLine += '"';
        FLine += EscapeCsvValue(value);
        FLine += '"';
    }
    // The delimiter and a cell.
    void Next(const QByteArray& value) {
        FLine += FDelimiter;
        Cell(value);
    }
    void End() {
        // The line is written with CR LF, and then its bytes are zeroed before the buffer is
        // emptied, so the text does not linger in memory.
        FLine += kCrLf;
        FOutput.Write(FLine);
        std::fill(FLine.begin(), FLine.end(), '\0');
        FLine.truncate(0);
    }

private:
    TExportOutput& FOutput;
    char FDelimiter;
    QByteArray FLine;
};

// The auto-fill and expiry line: label, expiry date, last change, period, wildcards as -1/0,
// auto-fill type, mask and script.
void WriteSettingsLine(TCsvLine& line, const QByteArray& label, const TPasswordEntry& entry) {
    line.Text(label);
    line.Next(CsvDate(entry.ExpireDate));
    line.Next(CsvDate(entry.LastChanged));
    line.Next(QByteArray::number(entry.ExpirePeriod));
    line.Next(entry.AutoFill.UseWildcards ? QByteArrayLiteral("-1") : QByteArrayLiteral("0"));
    line.Next(QByteArray::number(int(entry.AutoFill.AutoFillType)));
    line.Next(entry.AutoFill.Mask);
    line.Next(entry.AutoFill.Script);
    line.End();
}

struct TAttachedFile {
    QByteArray FileName;
    QByteArray Id;
};

} // namespace

// A linear search of kCsvDelimiters.
bool IsCsvDelimiter(char delimiter) {
    for (const char d : kCsvDelimiters) {
        if (d == delimiter)
            return true;
    }
    return false;
}

// Counts the type cells a group writes. The scan stops at the second zero type anywhere in the
// array, but never returns fewer than Count(). For example, types 1,0,3,0 with Count() 2 give 3.
// With fewer than two zeros, kMaxFields cells are written.
int CsvTypeCellCount(const TGroupFields& fields) {
    int zeros = 0;
    int stop = kMaxFields;
    for (int i = 0; i < kMaxFields; ++i) {
        if (fields.Types[size_t(i)] == 0 && ++zeros == 2) {
            stop = i;
            break;
        }
    }
    return std::max(stop, fields.Count());
}

// Returns false when Continue asks to stop; lines written up to then stay in the output.
bool WriteCsvExport(const TExportSource& source, char delimiter, TExportOutput& output) {
    const TKVTree& tree = source.Tree;
    const TExportTexts& texts = source.Texts;
    const QByteArray typeLabel = texts.Type.toUtf8();
    const QByteArray nameLabel = texts.Name.toUtf8();
    const QByteArray defaultLabel = texts.DefaultValue.toUtf8();
    const QByteArray settingsLabel = texts.AutoFillAndExpire.toUtf8();
    const QByteArray fieldsLabel = texts.RecordFields.toUtf8();
    const QByteArray kindWords[] = {texts.Group.toUtf8(), texts.Folder.toUtf8(), texts.Record.toUtf8()};

    TCsvLine line(output, delimiter);
    // Caption line, account line, then an empty line.
    line.Text(texts.ExportCaption.toUtf8());
    line.End();
    line.Text((texts.Account + QStringLiteral(": ") + source.AccountName).toUtf8());
    line.End();
    line.End();

    // Attachments met in record fields are collected here and written after all items.
    std::vector<TAttachedFile> files;
    const std::vector<int> selected = source.Selection.Selected();
    const int total = int(selected.size());
    int done = 0;
    // One item's block at `level`. A group that is not ticked itself is still written when
    // items of it are, and levels count the written containers only, so the import places every
    // item of a partial selection.
    bool anyWritten = false;
    const auto writeItem = [&](int index, int level) {
        const TSelectionItem& item = source.Selection.Item(index);
        const TUnmaskedEntry entry = tree.Entry(item.Node);
        // Two empty lines separate a group from the previous block, but none come before the first
        // block.
        if (item.Kind == nkGroup && anyWritten) {
            line.End();
            line.End();
        }
        anyWritten = true;
        line.Cell("-----" + kindWords[item.Kind] + ' ' + entry->Name + "-----");
        line.End();
        line.Cell(QByteArray::number(int(item.Kind)));
        line.Next(entry->Name);
        // Groups carry no level cell; folders and records do.
        if (item.Kind != nkGroup)
            line.Next(QByteArray::number(level));
        line.Next(entry->Comment);
        line.End();
        const TGroupFields& fields = tree.GroupFields(item.Node);
        if (item.Kind == nkGroup) {
            line.Text(typeLabel);
            const int types = CsvTypeCellCount(fields);
            for (int i = 0; i < types; ++i)
                line.Next(QByteArray::number(int(fields.Types[size_t(i)])));
            line.End();
            line.Text(nameLabel);
            // Only non-empty field names are written.
            for (const QByteArray& name : fields.Names) {
                if (!name.isEmpty())
                    line.Next(name);
            }
            line.End();
            line.Text(defaultLabel);
            for (int i = 0; i < fields.Count(); ++i)
                line.Next(entry->DefaultValues[size_t(i)]);
            line.End();
            WriteSettingsLine(line, settingsLabel, *entry);
        } else if (item.Kind == nkRecord) {
            line.Text(fieldsLabel);
            // Record fields walk every slot up to kMaxFields and skip the slots with no name.
            for (int i = 0; i < kMaxFields; ++i) {
                if (fields.Names[size_t(i)].isEmpty())
                    continue;
                const QByteArray& value = entry->Fields[size_t(i)];
                const TAttachmentRef ref =
                    fields.Types[size_t(i)] == ftFile ? SplitAttachmentValue(value) : TAttachmentRef{};
                // A file-type field with a valid reference is written as "name|id" and queued for
                // the file section; any other value is written as it is.
                if (ref.Valid) {
                    line.Next(ref.FileName + '|' + ref.Id);
                    files.push_back({ref.FileName, ref.Id});
                } else {
                    line.Next(value);
                }
            }
            line.End();
            WriteSettingsLine(line, settingsLabel, *entry);
        }
        line.Text("---------------");
        line.End();
        line.End();
    };
    const TExportSelection& selection = source.Selection;
    // The last group written, so a group's block comes once per run of selected items under it.
    int writtenGroup = -1;
    for (const int index : selected) {
        int group = index;
        int level = 0;
        // Climbs to the root group; only ticked ancestors that are not groups add a level. For
        // example, a record in a ticked folder of a group gets level 1 here and is written at
        // level 2. If that folder is not ticked, the record is written at level 1.
        for (int parent = selection.Item(index).Parent; parent >= 0; parent = selection.Item(parent).Parent) {
            group = parent;
            if (selection.Item(parent).Kind != nkGroup && selection.Item(parent).Ticked)
                ++level;
        }
        if (group != writtenGroup) {
            // The item's group is written first when it is not the item itself, even when the
            // group is not ticked.
            if (group != index)
                writeItem(group, 0);
            writtenGroup = group;
        }
        writeItem(index, group == index ? 0 : level + 1);
        ++done;
        // Continue is called every tenth item and after the last; a false answer ends the export.
        if ((done % kProgressStep == 0 || done == total) && !source.Continue(done, total))
            return false;
    }

    // The file section header, followed by one line per queued attachment.
    line.Cell(texts.File.toUtf8());
    line.End();
    for (const TAttachedFile& file : files) {
        bool found = false;
        // Without an AttachmentContent callback the content is empty, and it is written as the
        // empty-content Base64 text.
        QByteArray content =
            source.AttachmentContent ? source.AttachmentContent(file.FileName, file.Id, found) : QByteArray();
        QByteArray encoded = ExchangeBase64(content);
        // Both the raw and the encoded content are wiped once the line is written.
        WipeBytes(content);
        line.Cell(QByteArray());
        line.Next(file.Id);
        line.Next(encoded);
        line.End();
        WipeBytes(encoded);
    }
    return true;
}

} // namespace kv
