#include "core/exchange/CsvImport.h"

#include "core/exchange/CsvFormat.h"
#include "core/storage/StorageError.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <QHash>
#include <QIODevice>

#include <stdexcept>

namespace kv {
namespace {

// A refusal of the file: the messages to show (none for the shape check).
struct TRefusal {
    QStringList Keys;
};

TRefusal Refuse(const char* key) {
    return {{QLatin1String(key)}};
}

bool AllDigits(const QByteArray& text) {
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A whole number of at most `max`; nothing otherwise.
std::optional<int> WholeNumber(const QByteArray& cell, int max) {
    const QByteArray text = cell.trimmed();
    if (text.isEmpty() || !AllDigits(text) || text.size() > 9)
        return std::nullopt;
    const int value = text.toInt();
    if (value > max)
        return std::nullopt;
    return value;
}

// A file name the import may store: not blank and none of / \ < > " | * ? :.
bool IsValidFileName(const QByteArray& name) {
    if (name.trimmed().isEmpty())
        return false;
    for (const char c : name)
        if (QByteArray("/\\<>\"|*?:").contains(c))
            return false;
    return true;
}

// The file's lines without their line ends.
QList<QByteArray> Lines(const QByteArray& data) {
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The settings line: expire date, last changed, period, wildcards, auto-fill type, mask, script.
bool ReadSettings(const QByteArray& line, TPasswordEntry& entry) {
    const QList<QByteArray> cells = CsvCells(line);
    const auto cell = [&](int i) { return UnescapeCsvValue(cells.value(i)); };
    const std::optional<double> expire = ParseCsvDate(cell(0));
    const std::optional<double> changed = ParseCsvDate(cell(1));
    const std::optional<int> period =
        cell(2).trimmed().isEmpty() ? std::optional<int>(0) : WholeNumber(cell(2), 0xFFFF);
    const std::optional<bool> wildcards =
        cell(3).trimmed().isEmpty() ? std::optional<bool>(false) : ParseCsvBool(cell(3));
    const std::optional<int> type = cell(4).trimmed().isEmpty() ? std::optional<int>(0) : WholeNumber(cell(4), 255);
    if (!expire || !changed || !period || !wildcards || !type)
        return false;
    entry.ExpireDate = *expire;
    entry.LastChanged = *changed;
    entry.ExpirePeriod = std::uint16_t(*period);
    entry.AutoFill.UseWildcards = *wildcards;
    entry.AutoFill.AutoFillType = TAutoFillType(*type);
    entry.AutoFill.Mask = cell(5);
    entry.AutoFill.Script = cell(6);
    return true;
}

// The shape check: the first item is a group, every item line holds its cells, a group's
// types are whole numbers up to the highest type, and there is a group. False refuses the
// file without a message (apart from a first item that is not a group).
std::optional<TRefusal> CheckShape(const QList<QByteArray>& lines) {
    bool seenItem = false;
    bool seenGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!IsCsvItemLine(line))
            continue;
        const char kind = line[1];
        if (!seenItem && kind != '0')
            return Refuse("msgImportCSVError7");
        seenItem = true;
        if (kind == '0') {
            seenGroup = true;
            if (line.count('"') < 4 || i + 1 >= lines.size() || lines[i + 1].isEmpty())
                return TRefusal{};
            for (const QByteArray& type : CsvCells(lines[i + 1]))
                if (!type.trimmed().isEmpty() && !WholeNumber(type, kMaxFieldType))
                    return TRefusal{};
            i += 4;
        } else {
            if (line.count('"') < 6)
                return TRefusal{};
            i += kind == '2' ? 2 : 0;
        }
    }
    if (!seenGroup)
        return TRefusal{};
    return std::nullopt;
}

// True for the file section's head: one quoted cell and nothing else, not an item's head.
bool IsFileSectionHead(const QByteArray& line) {
    return line.size() >= 2 && line.startsWith('"') && line.endsWith('"') && line.count('"') == 2 &&
           !line.startsWith("\"-----");
}

// True for a whole line of the file section: an empty cell, the id and the content.
bool IsFileLine(const QByteArray& line, char delimiter) {
    const QByteArray head = QByteArray("\"\"") + delimiter + '"';
    return line.startsWith(head) && line.endsWith('"') && line.count('"') == 6 &&
           line.indexOf(QByteArray("\"") + delimiter + '"', head.size()) > 0;
}

// The number of detail lines after an item line of the given kind.
qsizetype DetailLines(char kind) {
    return kind == '0' ? 4 : kind == '2' ? 2 : 0;
}

// The file ends with its file section: after the last item's detail lines comes the section's
// head, and every line after it is a whole file line. A file cut anywhere before the end of its
// last line fails this (the last item, the head or a file line is missing or incomplete), so a
// cut-off export is refused instead of imported in part.
bool EndsWithFileSection(const QList<QByteArray>& lines, char delimiter) {
    qsizetype last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (IsCsvItemLine(lines[i])) {
            last = i;
            i += DetailLines(lines[i][1]);
        }
    if (last < 0)
        return false;
    qsizetype i = last + 1 + DetailLines(lines[last][1]);
    while (i < lines.size() && !IsFileSectionHead(lines[i]))
        ++i;
    if (i >= lines.size())
        return false;
    for (++i; i < lines.size(); ++i)
        if (!lines[i].isEmpty() && !IsFileLine(lines[i], delimiter))
            return false;
    return true;
}

// A File cell read from a record, to be filled once the file section is read.
struct TPendingFile {
    TNodeId Record = kNoNode;
    int Field = 0;
    QByteArray Name;
    QByteArray Id; // the id in the CSV file
};

// Reads the items into the tree; the groups added so far are in `added`.
class TItemReader {
public:
    TItemReader(TKVTree& tree, const QByteArray& trashName, QList<TNodeId>& added, TCsvImportResult& result)
        : FTree(tree), FTrashName(trashName), FAdded(added), FResult(result) {}

    std::optional<TRefusal> Read(const QList<QByteArray>& lines) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!IsCsvItemLine(lines[i]))
                continue;
            const QList<QByteArray> cells = CsvCells(lines[i]);
            const QByteArray kindCell = cells.value(0);
            if (!AllDigits(kindCell) || kindCell.isEmpty())
                return Refuse("msgImportCSVError3");
            if (kindCell.size() > 1 || kindCell.toInt() >= 4)
                return Refuse("msgImportCSVError4");
            const auto detail = [&](int n) { return i + n < lines.size() ? lines[i + n] : QByteArray(); };
            std::optional<TRefusal> refusal;
            switch (kindCell.toInt()) {
            case nkGroup:
                refusal = ReadGroup(cells, detail(1), detail(2), detail(3), detail(4));
                i += 4;
                break;
            case nkFolder:
                refusal = ReadChild(nkFolder, cells, QByteArray(), QByteArray());
                break;
            case nkRecord:
                refusal = ReadChild(nkRecord, cells, detail(1), detail(2));
                i += 2;
                break;
            default:
                break; // a trash line carries nothing to import
            }
            if (refusal)
                return refusal;
        }
        CloseGroup();
        return std::nullopt;
    }

    const QList<TPendingFile>& Files() const { return FFiles; }

private:
    void CloseGroup() {
        if (FGroup != kNoNode)
            FTree.AddTrash(FGroup, FTrashName);
        FGroup = kNoNode;
    }

    std::optional<TRefusal> ReadGroup(const QList<QByteArray>& cells, const QByteArray& typesLine,
                                      const QByteArray& namesLine, const QByteArray& defaultsLine,
                                      const QByteArray& settingsLine) {
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = UnescapeCsvValue(cells.value(1));
        group.Comment = UnescapeCsvValue(cells.value(2));
        const QList<QByteArray> types = CsvCells(typesLine);
        const QList<QByteArray> names = CsvCells(namesLine);
        const QList<QByteArray> defaults = CsvCells(defaultsLine);
        // A group holds at most twenty fields: more are refused, never cut off in silence.
        if (types.size() > kMaxFields || names.size() > kMaxFields || defaults.size() > kMaxFields)
            return Refuse("msgImportCSVTooManyFields");
        for (int f = 0; f < kMaxFields; ++f) {
            const QByteArray type = types.value(f).trimmed();
            const std::optional<int> code = type.isEmpty() ? std::optional<int>(0) : WholeNumber(type, kMaxFieldType);
            if (!code)
                return Refuse("msgImportCSVError4");
            group.FieldTypes[std::size_t(f)] = std::uint8_t(*code);
            group.Fields[std::size_t(f)] = UnescapeCsvValue(names.value(f));
            group.DefaultValues[std::size_t(f)] = UnescapeCsvValue(defaults.value(f));
        }
        if (!ReadSettings(settingsLine, group))
            return Refuse("msgImportCSVError7");
        CloseGroup();
        group.Name = UniqueChildName(FTree, kNoNode, group.Name);
        FGroup = FTree.InsertNode(kNoNode, -1, group);
        FAdded.append(FGroup);
        FGroupTypes = group.FieldTypes;
        FLevels = {FGroup};
        ++FResult.Groups;
        return std::nullopt;
    }

    std::optional<TRefusal> ReadChild(TNodeKind kind, const QList<QByteArray>& cells, const QByteArray& valuesLine,
                                      const QByteArray& settingsLine) {
        // An item belongs below the last item one level up; a jump of more than one level, or
        // an item at the top level, has no place.
        const std::optional<int> level = WholeNumber(cells.value(2), 1000);
        if (FGroup == kNoNode || !level || *level < 1 || *level > int(FLevels.size()))
            return Refuse("msgImportCSVError7");
        const TNodeId parent = FLevels[*level - 1];
        if (FTree.Kind(parent) != nkGroup && FTree.Kind(parent) != nkFolder)
            return Refuse("msgImportCSVError7");
        TPasswordEntry entry;
        entry.Kind = kind;
        entry.Name = UnescapeCsvValue(cells.value(1));
        entry.Comment = UnescapeCsvValue(cells.value(3));
        QList<TPendingFile> files;
        if (kind == nkRecord) {
            const QList<QByteArray> values = CsvCells(valuesLine);
            if (values.size() > kMaxFields)
                return Refuse("msgImportCSVTooManyFields");
            for (int f = 0; f < kMaxFields && f < values.size(); ++f) {
                QByteArray value = UnescapeCsvValue(values[f]);
                if (FGroupTypes[std::size_t(f)] == ftFile && !value.isEmpty()) {
                    // A file name cannot hold "|"; the id after the first one may.
                    const qsizetype bar = value.indexOf('|');
                    if (bar < 0)
                        return Refuse("msgFileDelimiterError");
                    const QByteArray name = value.left(bar);
                    if (!IsValidFileName(name))
                        return Refuse("msgIncorrectFilename");
                    files.append({kNoNode, f, name, value.mid(bar + 1)});
                    value.clear();
                }
                entry.Fields[std::size_t(f)] = value;
            }
            if (!ReadSettings(settingsLine, entry))
                return Refuse("msgImportCSVError7");
        }
        TNodeId node = kNoNode;
        try {
            node = FTree.InsertNode(parent, -1, entry);
        } catch (const std::logic_error&) {
            return Refuse("msgImportCSVError7");
        }
        for (TPendingFile& file : files) {
            file.Record = node;
            FFiles.append(file);
        }
        FLevels.resize(*level);
        FLevels.append(node);
        ++(kind == nkRecord ? FResult.Records : FResult.Folders);
        return std::nullopt;
    }

    TKVTree& FTree;
    QByteArray FTrashName;
    QList<TNodeId>& FAdded;
    TCsvImportResult& FResult;
    TNodeId FGroup = kNoNode;
    TFieldTypes FGroupTypes{};
    QList<TNodeId> FLevels; // the last item read at each level
    QList<TPendingFile> FFiles;
};

// The file section: its lines are an empty cell, the id and the content. Only those lines are
// looked at, the whole id cell compared.
QHash<QByteArray, QByteArray> FileSection(const QList<QByteArray>& lines, char delimiter) {
    QHash<QByteArray, QByteArray> contents;
    const QByteArray head = QByteArray("\"\"") + delimiter + '"';
    for (const QByteArray& line : lines) {
        if (!line.startsWith(head))
            continue;
        const QList<QByteArray> cells = CsvCells(line);
        if (cells.size() != 3)
            continue;
        const QByteArray id = UnescapeCsvValue(cells[1]);
        if (!contents.contains(id))
            contents.insert(id, UnescapeCsvValue(cells[2]));
    }
    return contents;
}

} // namespace

bool ReadCsvImportFile(QIODevice& file, QByteArray& data) {
    // Read one byte past the cap rather than trust the reported size (a pipe has none), in pieces,
    // so that a small file never reserves the whole cap.
    data.clear();
    while (data.size() <= kMaxCsvImportFileSize) {
        const QByteArray piece = file.read(qMin<qint64>(1 << 20, kMaxCsvImportFileSize + 1 - data.size()));
        if (piece.isEmpty())
            break;
        data.append(piece);
    }
    if (data.size() <= kMaxCsvImportFileSize)
        return true;
    data.fill(0);
    data.clear();
    return false;
}

TCsvImportResult ImportCsv(TKVTree& tree, const TStoreKey& key, const QByteArray& data, const QByteArray& trashName,
                           const std::function<QByteArray()>& newId) {
    TCsvImportResult result;
    const QList<QByteArray> lines = Lines(data);

    // The delimiter follows the kind cell of the first item line.
    char delimiter = 0;
    for (const QByteArray& line : lines)
        if (IsCsvItemLine(line)) {
            const qsizetype close = line.indexOf('"', 1);
            if (close > 0 && close + 1 < line.size())
                delimiter = line[close + 1];
            break;
        }
    if (delimiter == 0) {
        result.ErrorKeys = {QStringLiteral("msgImportCSVError2"), QStringLiteral("msgImportCSVError1")};
        return result;
    }
    if (const std::optional<TRefusal> refusal = CheckShape(lines)) {
        result.ErrorKeys = refusal->Keys;
        return result;
    }
    if (!EndsWithFileSection(lines, delimiter)) {
        result.ErrorKeys = {QStringLiteral("msgImportCSVIncomplete")};
        return result;
    }

    QList<TNodeId> added;
    TItemReader reader(tree, trashName, added, result);
    std::optional<TRefusal> refusal = reader.Read(lines);

    // Every attached file is decoded before the store is touched.
    QList<QByteArray> contents;
    if (!refusal) {
        const QHash<QByteArray, QByteArray> section = FileSection(lines, delimiter);
        for (const TPendingFile& file : reader.Files()) {
            const std::optional<QByteArray> decoded = ParseExchangeBase64(section.value(file.Id));
            if (!decoded) {
                refusal = Refuse("msgImportCSVError8");
                break;
            }
            contents.append(*decoded);
        }
    }
    if (!refusal && !reader.Files().isEmpty()) {
        try {
            TAttachmentBatch batch(tree.Attachments(), key);
            for (int n = 0; n < reader.Files().size(); ++n) {
                const TPendingFile& file = reader.Files()[n];
                const QByteArray id = batch.AddUnderFreshId(file.Name, contents[n], newId);
                tree.SetFieldValue(file.Record, file.Field, MakeAttachmentValue(file.Name, id));
            }
            batch.Commit();
            result.Files = int(reader.Files().size());
        } catch (const std::exception& failure) {
            result.StoreError = QString::fromUtf8(failure.what());
            refusal = TRefusal{};
        }
    }
    for (QByteArray& content : contents)
        content.fill(0);
    if (refusal) {
        for (const TNodeId group : added)
            tree.RemoveNode(group);
        result.ErrorKeys = refusal->Keys;
        result.Groups = result.Folders = result.Records = result.Files = 0;
        return result;
    }
    result.Imported = true;
    return result;
}

} // namespace kv
