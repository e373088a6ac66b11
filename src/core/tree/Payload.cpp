#include "core/tree/Payload.h"

#include "core/settings/Language.h"
#include "core/storage/AccountFile.h"
#include "core/storage/Crc32.h"
#include "core/storage/NumberCodec.h"
#include "core/storage/OpenAccount.h"
#include "core/tree/DefaultAutoFillScript.h"
#include "core/util/SecureMemory.h"

#include <QByteArrayView>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace kv {

namespace {

// The escapes, in the order they are applied and undone.
const QByteArray kEscapes[4] = {
    QByteArray("\x0C\x07\x0F\x05\x34\x41\x55", 7),
    QByteArray("\x0C\x07\x37\x05\x34\x46\x55", 7),
    QByteArray("\x07\x03\x37\x44\x34\x46\x55", 7),
    QByteArray("\x03\x03\x55\x44\x34\x46\x55", 7),
};
const char kEscaped[4] = {'|', '#', '\n', '\r'};

const QByteArray kPartSeparator = "##";
const QByteArray kItemSeparator = "||";

[[noreturn]] void Refuse(const char* text) {
    throw EPayloadError(std::string("Invalid tree data: ") + text);
}

// A tree nested deeper than kMaxTreeLevel.
[[noreturn]] void RefuseDepth() {
    QString text = GetText(QStringLiteral("Global"), QStringLiteral("msgTreeTooDeep"));
    if (!text.contains(QLatin1String("%1")))
        text = QStringLiteral("Folders are nested more than %1 levels deep here. Such an account is neither opened "
                              "nor saved.");
    throw EPayloadError(text.arg(kMaxTreeLevel).toStdString());
}

// A strict decimal conversion: an optional sign and at least one digit, nothing else.
std::optional<qint64> ToNumber(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

qint64 NumberIn(QByteArrayView text, qint64 low, qint64 high, const char* what) {
    const auto value = ToNumber(text);
    if (!value)
        Refuse(what);
    if (*value < low || *value > high)
        Refuse(what);
    return *value;
}

// The first "##" or "||" (`separator`, two equal bytes) in `text` from `from` on, or -1: a byte
// search, far quicker than a general one on lines of many short parts.
qsizetype IndexOfPair(QByteArrayView text, QByteArrayView separator, qsizetype from) {
    const char c = separator[0];
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + from;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
        if (!p || p + 1 >= end)
            return -1;
        if (p[1] == c)
            return p - begin;
        p += 2;
    }
    return -1;
}

// Splits at every separator; the piece after the last one counts even when empty.
std::vector<QByteArrayView> SplitView(QByteArrayView text, QByteArrayView separator) {
    std::vector<QByteArrayView> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = IndexOfPair(text, separator, start);
        if (at < 0) {
            parts.push_back(text.sliced(start));
            return parts;
        }
        parts.push_back(text.sliced(start, at - start));
        start = at + separator.size();
    }
}

void AppendList(QByteArray& line, const TRecordFields& items) {
    for (int i = 0; i < kMaxFields; ++i) {
        if (i > 0)
            line += kItemSeparator;
        line += EscapeText(items[size_t(i)]);
    }
}

void ReadList(QByteArrayView part, TRecordFields& items) {
    const auto pieces = SplitView(part, kItemSeparator);
    for (size_t i = 0; i < pieces.size() && i < size_t(kMaxFields); ++i)
        items[i] = UnescapeText(pieces[i].toByteArray());
}

void CheckGroupFields(const TPasswordEntry& group) {
    const int count = group.FieldCount();
    int logins = 0;
    int passwords = 0;
    for (int i = 0; i < count; ++i) {
        logins += group.FieldTypes[size_t(i)] == ftLogin;
        passwords += group.FieldTypes[size_t(i)] == ftPassword;
    }
    if (logins > 1)
        Refuse("a group with two Login fields");
    if (passwords > 1)
        Refuse("a group with two Password fields");
}

bool MayHoldEscape(QByteArrayView text) {
    for (const char c : text) {
        if (c == '\x0C' || c == '\x07' || c == '\x03')
            return true;
    }
    return false;
}

std::int32_t BigEndian(const char* bytes, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int32_t>(value);
}

} // namespace

QByteArray EscapeText(const QByteArray& text) {
    QByteArray result;
    const char* data = text.constData();
    const qsizetype size = text.size();
    qsizetype plain = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        int which = -1;
        for (int k = 0; k < 4; ++k) {
            if (c == kEscaped[k])
                which = k;
        }
        if (which < 0)
            continue;
        if (result.isEmpty())
            result.reserve(size + 16);
        result.append(data + plain, i - plain);
        result.append(kEscapes[which]);
        plain = i + 1;
    }
    if (plain == 0)
        return text; // nothing to escape: share the bytes
    result.append(data + plain, size - plain);
    return result;
}

QByteArray UnescapeText(const QByteArray& text) {
    // Every escape begins with 0C, 07 or 03; most texts hold none of them.
    bool maybe = false;
    for (const char c : text) {
        if (c == '\x0C' || c == '\x07' || c == '\x03') {
            maybe = true;
            break;
        }
    }
    if (!maybe)
        return text;
    QByteArray result = text;
    for (int k = 0; k < 4; ++k)
        result.replace(kEscapes[k], QByteArray(1, kEscaped[k]));
    return result;
}

QByteArray EncodeDates(double lastChanged, std::uint16_t expirePeriod, double expireDate) {
    const double days = std::trunc(lastChanged);
    // The time of day to the second, ties to even (the default rounding mode).
    const double seconds = std::nearbyint((lastChanged - days) * 86400.0);
    double expireDays = std::trunc(expireDate);
    if (expireDays < 0)
        expireDays = 0;
    QByteArray block = EncodeNumber(std::int64_t(days), 4) + EncodeNumber(std::int64_t(seconds), 4);
    block += EncodeNumber(expirePeriod, 2);
    // The expiry day is read back unsigned: write the low 32 bits of anything larger than int32.
    block += EncodeNumber(std::int64_t(std::int32_t(std::uint32_t(std::int64_t(expireDays)))), 4);
    return block;
}

void DecodeDates(const QByteArray& block, double& lastChanged, std::uint16_t& expirePeriod, double& expireDate) {
    if (block.size() != 14)
        Refuse("a dates block that is not 14 bytes long");
    const char* bytes = block.constData();
    const std::int32_t days = BigEndian(bytes, 4);
    const std::int32_t seconds = BigEndian(bytes + 4, 4);
    // A time of day beyond one day moves the date; kept within the days a block can hold, so
    // that the next save can write it back.
    lastChanged = std::clamp(double(days) + double(seconds) / 86400.0, double(std::numeric_limits<std::int32_t>::min()),
                             double(std::numeric_limits<std::int32_t>::max()));
    expirePeriod = std::uint16_t(BigEndian(bytes + 8, 2) & 0xFFFF);
    expireDate = double(std::uint32_t(BigEndian(bytes + 10, 4)));
}

QByteArray EncodeAutoFill(const TAutoFillOptions& options) {
    return QByteArray::number(options.UseWildcards ? 1 : 0) + kItemSeparator +
           QByteArray::number(int(options.AutoFillType)) + kItemSeparator + EscapeText(options.Mask) + kItemSeparator +
           EscapeText(options.Script);
}

TAutoFillOptions DecodeAutoFill(const QByteArray& part) {
    auto pieces = SplitView(part, kItemSeparator);
    while (pieces.size() < 4)
        pieces.emplace_back();
    TAutoFillOptions options;
    options.UseWildcards =
        NumberIn(pieces[0], std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                 "an auto-fill wildcard flag that is not a number") != 0;
    options.AutoFillType = TAutoFillType(NumberIn(pieces[1], 0, 3, "an auto-fill type other than 0-3"));
    options.Mask = UnescapeText(pieces[2].toByteArray());
    options.Script = UnescapeText(pieces[3].toByteArray());
    return options;
}

void EncodeEntry(const TPasswordEntry& entry, QByteArray& line) {
    auto part = [&line](const QByteArray& text) {
        line += kPartSeparator;
        line += text;
    };
    part(QByteArray::number(int(entry.Kind)));
    part(EscapeText(entry.Name));
    switch (entry.Kind) {
    case nkGroup: {
        line += kPartSeparator;
        AppendList(line, entry.Fields);
        line += kPartSeparator;
        for (int i = 0; i < kMaxFields; ++i) {
            if (i > 0)
                line += kItemSeparator;
            line += QByteArray::number(int(entry.FieldTypes[size_t(i)]));
        }
        line += kPartSeparator;
        AppendList(line, entry.DefaultValues);
        part(EscapeText(EncodeDates(entry.LastChanged, entry.ExpirePeriod, entry.ExpireDate)));
        part(EncodeAutoFill(entry.AutoFill));
        part(QByteArray::number(int(entry.Flag)));
        part(EscapeText(entry.Comment));
        part(EscapeText(entry.TrashPath));
        break;
    }
    case nkRecord:
        line += kPartSeparator;
        AppendList(line, entry.Fields);
        part(EscapeText(entry.Comment));
        part(EscapeText(EncodeDates(entry.LastChanged, entry.ExpirePeriod, entry.ExpireDate)));
        part(EncodeAutoFill(entry.AutoFill));
        part(QByteArray::number(int(entry.Flag)));
        part(EscapeText(entry.TrashPath));
        break;
    case nkFolder:
        part(EscapeText(entry.Comment));
        part(EscapeText(entry.TrashPath));
        break;
    default:
        throw std::logic_error("A trash is never written");
    }
}

int DecodeEntry(const QByteArray& line, const TPasswordEntry* group, TPasswordEntry& entry) {
    const auto parts = SplitView(line, kPartSeparator);
    entry = TPasswordEntry();
    const int level =
        int(NumberIn(parts[0], 0, std::numeric_limits<std::int32_t>::max(), "a level that is not a number"));
    if (parts.size() < 3)
        Refuse("a line without kind or name");
    entry.Kind = TNodeKind(NumberIn(parts[1], 0, 2, "a kind other than 0-2"));
    entry.Name = UnescapeText(parts[2].toByteArray());
    auto text = [&parts](size_t index) {
        return index < parts.size() ? UnescapeText(parts[index].toByteArray()) : QByteArray();
    };
    auto dates = [&](size_t index) {
        DecodeDates(text(index), entry.LastChanged, entry.ExpirePeriod, entry.ExpireDate);
    };
    auto flag = [&](size_t index) {
        entry.Flag = std::uint8_t(NumberIn(parts[index], 0, 255, "a flag that is not a number"));
    };
    switch (entry.Kind) {
    case nkGroup: {
        if (parts.size() < 8)
            Refuse("a group line without its dates or auto-fill");
        ReadList(parts[3], entry.Fields);
        const auto types = SplitView(parts[4], kItemSeparator);
        for (size_t i = 0; i < types.size() && i < size_t(kMaxFields); ++i)
            entry.FieldTypes[i] = std::uint8_t(NumberIn(types[i], 0, kMaxFieldType, "a field type outside 0-8"));
        ReadList(parts[5], entry.DefaultValues);
        CheckGroupFields(entry);
        dates(6);
        entry.AutoFill = DecodeAutoFill(parts[7].toByteArray());
        if (parts.size() >= 9)
            flag(8);
        entry.Comment = text(9);
        entry.TrashPath = text(10);
        break;
    }
    case nkRecord:
        if (parts.size() < 8)
            Refuse("a record line without its values, comment, dates, auto-fill or flag");
        ReadList(parts[3], entry.Fields);
        if (group) {
            entry.FieldTypes = group->FieldTypes;
            entry.DefaultValues = group->DefaultValues;
        }
        entry.Comment = text(4);
        dates(5);
        entry.AutoFill = DecodeAutoFill(parts[6].toByteArray());
        flag(7);
        entry.TrashPath = text(8);
        break;
    default:
        entry.Comment = text(3);
        entry.TrashPath = text(4);
        break;
    }
    return level;
}

QByteArray WriteBody(const TKVTree& tree) {
    QByteArray body;
    for (const bool flag : tree.AmpFlags())
        body += flag ? '1' : '0';
    for (const TNodeId group : tree.Children(kNoNode)) {
        if (!tree.TrashIsLast(group))
            throw EPayloadError("Trash is not the last child of its group");
    }
    body.reserve(qsizetype(tree.NodeCount()) * 256);
    tree.ForEachPreOrder([&](TNodeId id, int level) {
        if (tree.Kind(id) == nkTrash)
            return;
        if (level > kMaxTreeLevel)
            RefuseDepth();
        body += '\r';
        body += QByteArray::number(level);
        const TUnmaskedEntry entry = tree.Entry(id);
        EncodeEntry(*entry, body);
    });
    return body;
}

QByteArray WritePayload(const TKVTree& tree) {
    const QByteArray body = WriteBody(tree);
    return CheckValueText(Crc32(body)) + body;
}

QByteArray TrashCaption() {
    const QString text = GetText(QStringLiteral("Global"), QStringLiteral("strTrash"));
    if (text.isEmpty() || text.startsWith(QLatin1String("#__ERROR__#")))
        return "Trash";
    return text.toUtf8();
}

namespace {

// Builds the tree line by line as the reader's steps describe, refusing bad structure.
class TBodyReader {
public:
    TBodyReader(TKVTree& tree, const QByteArray& trashName) : FTree(tree), FTrashName(trashName) {}

    void ReadLine(const QByteArray& line, int number) {
        // Records are most of an account: they are read into views of the line, without an
        // entry or a copy of each text.
        if (SplitParts(line) >= 2 && FParts[1] == QByteArrayView("2", 1)) {
            ReadRecordLine(number);
            return;
        }
        TPasswordEntry entry;
        const int level = DecodeEntry(line, FGroup == kNoNode ? nullptr : &FGroupEntry, entry);
        if (number == 1 && entry.Kind != nkGroup)
            Refuse("the first node is not a group");
        if ((level == 0) != (entry.Kind == nkGroup))
            Refuse("a kind that does not fit its level");
        if (entry.Kind == nkGroup) {
            FGroupEntry = entry;
            FDefaultAutoFill = DefaultAutoFill(entry.Fields, entry.FieldTypes);
        }
        // Folders carry no auto-fill in the file; groups and records without one get the default.
        if (entry.Kind != nkFolder && entry.AutoFill.AutoFillType == aftAutoFillDisabled &&
            entry.AutoFill.Mask.isEmpty())
            entry.AutoFill = FDefaultAutoFill;

        if (level == 0) {
            FTrashMode = false;
            if (FGroup != kNoNode)
                FTree.AddTrash(FGroup, FTrashName);
            FGroup = FTree.InsertNode(kNoNode, -1, entry);
            FOpen.assign(1, FGroup);
            FTrashPlaced.clear();
            return;
        }
        PlaceBelowGroup(level, !entry.TrashPath.isEmpty(), [&](TNodeId parent, bool intoTrash) {
            if (intoTrash && entry.TrashPath.isEmpty())
                entry.TrashPath = QByteArray(1, '\r');
            return FTree.InsertNode(parent, -1, entry);
        });
    }

    void Finish() {
        if (FGroup != kNoNode)
            FTree.AddTrash(FGroup, FTrashName);
    }

private:
    static constexpr int kRecordParts = 9;

    // Splits the first kRecordParts parts of the line at "##" (the last one runs to the next
    // separator); gives how many there are.
    int SplitParts(QByteArrayView line) {
        FPartCount = 0;
        qsizetype start = 0;
        while (FPartCount < kRecordParts) {
            const qsizetype at = IndexOfPair(line, kPartSeparator, start);
            FParts[FPartCount++] = at < 0 ? line.sliced(start) : line.sliced(start, at - start);
            if (at < 0)
                break;
            start = at + kPartSeparator.size();
        }
        return FPartCount;
    }

    // The text of a part, unescaped into `scratch` only when it holds an escape.
    static QByteArrayView Unescaped(QByteArrayView part, QByteArray& scratch) {
        if (!MayHoldEscape(part))
            return part;
        scratch = UnescapeText(part.toByteArray());
        return scratch;
    }

    // The same rules as DecodeEntry and the placement below, for a record line.
    void ReadRecordLine(int number) {
        const int level =
            int(NumberIn(FParts[0], 0, std::numeric_limits<std::int32_t>::max(), "a level that is not a number"));
        if (FPartCount < 3)
            Refuse("a line without kind or name");
        if (FPartCount < 8)
            Refuse("a record line without its values, comment, dates, auto-fill or flag");
        if (number == 1)
            Refuse("the first node is not a group");
        if (level == 0)
            Refuse("a kind that does not fit its level");
        TRecordView& record = FRecord;
        record.Name = Unescaped(FParts[2], FScratch[0]);
        record.Fields.fill(QByteArrayView());
        {
            const QByteArrayView list = FParts[3];
            qsizetype start = 0;
            for (int i = 0; i < kMaxFields; ++i) {
                const qsizetype at = IndexOfPair(list, kItemSeparator, start);
                const QByteArrayView piece = at < 0 ? list.sliced(start) : list.sliced(start, at - start);
                record.Fields[size_t(i)] = Unescaped(piece, FScratch[3 + i]);
                if (at < 0)
                    break;
                start = at + kItemSeparator.size();
            }
        }
        record.Comment = Unescaped(FParts[4], FScratch[1]);
        {
            const QByteArrayView dates = Unescaped(FParts[5], FScratch[2]);
            if (dates.size() != 14)
                Refuse("a dates block that is not 14 bytes long");
            const QByteArray block = QByteArray::fromRawData(dates.data(), dates.size());
            DecodeDates(block, record.LastChanged, record.ExpirePeriod, record.ExpireDate);
        }
        if (FParts[6] != FLastAutoFillPart || FLastAutoFillPart.isNull()) {
            FLastAutoFillPart = FParts[6].toByteArray();
            FLastAutoFill = DecodeAutoFill(FLastAutoFillPart);
        }
        record.Flag = std::uint8_t(NumberIn(FParts[7], 0, 255, "a flag that is not a number"));
        record.TrashPath = FPartCount > 8 ? Unescaped(FParts[8], FScratch[3 + kMaxFields]) : QByteArrayView();
        // Records without auto-fill get their group's default.
        record.AutoFill = FLastAutoFill.AutoFillType == aftAutoFillDisabled && FLastAutoFill.Mask.isEmpty()
                              ? &FDefaultAutoFill
                              : &FLastAutoFill;

        PlaceBelowGroup(level, !record.TrashPath.isEmpty(), [&](TNodeId parent, bool intoTrash) {
            if (intoTrash && record.TrashPath.isEmpty())
                record.TrashPath = QByteArrayView("\r", 1);
            return FTree.AppendRecord(parent, record);
        });
    }

    // Places a folder or record line below its group, as the reader's steps describe:
    // `insert(parent, intoTrash)` makes the node, `intoTrash` telling that the parent is the
    // trash itself. Trash mode ends at a level-1 line without a trash path: the trash's own
    // children always carry one, so such a line was written after the trash by mistake.
    template <class Insert>
    void PlaceBelowGroup(int level, bool hasTrashPath, Insert&& insert) {
        if (level > kMaxTreeLevel)
            RefuseDepth();
        if (level == 1 && !hasTrashPath)
            FTrashMode = false;
        else if (hasTrashPath)
            FTrashMode = true;
        if (!FTrashMode) {
            if (level > int(FOpen.size()))
                Refuse("a level with no group or folder open above it");
            const TNodeId parent = FOpen[size_t(level - 1)];
            if (FTree.Kind(parent) == nkRecord)
                Refuse("a child under a record");
            const TNodeId id = insert(parent, false);
            FOpen.resize(size_t(level));
            FOpen.push_back(id);
            return;
        }
        if (FTrashPlaced.empty())
            FTrashPlaced.push_back(FTree.AddTrash(FGroup, FTrashName));
        for (auto it = FTrashPlaced.rbegin(); it != FTrashPlaced.rend(); ++it) {
            if (FTree.Level(*it) != level - 1)
                continue;
            if (FTree.Kind(*it) == nkRecord)
                Refuse("a child under a record");
            // The trash's own children must carry a trash path, or the next save would write a
            // line that no longer reads as trashed; an empty one means "directly in the group".
            FTrashPlaced.push_back(insert(*it, FTree.Kind(*it) == nkTrash));
            return;
        }
        // No fitting parent in the trash: the line is skipped.
    }

    QByteArrayView FParts[kRecordParts];
    int FPartCount = 0;
    TRecordView FRecord;
    // Unescaped texts of the current record line: name, comment, dates, values, trash path.
    QByteArray FScratch[4 + kMaxFields];
    QByteArray FLastAutoFillPart;
    TAutoFillOptions FLastAutoFill;

    TKVTree& FTree;
    QByteArray FTrashName;
    TNodeId FGroup = kNoNode;
    TPasswordEntry FGroupEntry;
    TAutoFillOptions FDefaultAutoFill;
    std::vector<TNodeId> FOpen; // the most recent node of each level, up to the last placed
    std::vector<TNodeId> FTrashPlaced;
    bool FTrashMode = false;
};

} // namespace

void ReadBody(TKVTree& tree, const QByteArray& body, const QByteArray& trashName) {
    tree.Clear();
    qsizetype end = body.indexOf('\r');
    const QByteArray flagsLine = body.left(end < 0 ? body.size() : end);
    TAmpFlags flags{};
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = qsizetype(i) < flagsLine.size() && flagsLine[qsizetype(i)] == '1';
    tree.SetAmpFlags(flags);
    // One node per line, and a trash per group: room for a few of those avoids growing the
    // node table (which would briefly hold it twice) for all but unusual accounts.
    qsizetype lines = 0;
    for (const char *p = body.constData(), *end = p + body.size();
         (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)))) != nullptr; ++p)
        ++lines;
    tree.Reserve(int(std::min<qsizetype>(lines + 1024, std::numeric_limits<int>::max())));
    try {
        TBodyReader reader(tree, trashName);
        int number = 0;
        while (end >= 0) {
            const qsizetype start = end + 1;
            end = body.indexOf('\r', start);
            // The line is read in place: nothing keeps it beyond ReadLine.
            const QByteArray line =
                QByteArray::fromRawData(body.constData() + start, (end < 0 ? body.size() : end) - start);
            reader.ReadLine(line, ++number);
        }
        reader.Finish();
    } catch (...) {
        tree.Clear();
        throw;
    }
}

TAccountFileContent TreeFileContent(const TKVTree& tree, const TOpenAccount& account) {
    TAccountFileContent content;
    content.Password = account.Password();
    content.Payload = WritePayload(tree);
    content.Method = account.Method();
    content.Trailer = tree.Attachments().Held();
    content.Type = account.Type();
    content.Hint = account.Hint();
    return content;
}

bool SaveTree(TKVTree& tree, TOpenAccount& account, TStorageEnvironment& env, bool makeBackup) {
    TAccountFileContent content = TreeFileContent(tree, account);
    const TWipeOnExit wipePayload(content.Payload);
    // A file written with a cheaper key derivation than new files get is raised by this save,
    // its attachment store with it (sealed first, so both share the one new derivation).
    const bool raising = account.KeyCostBelowCurrent();
    if (raising && !tree.Attachments().IsEmpty()) {
        const TStoreKey key{env.Plugins, account.Password(), account.Method()};
        const TAttachmentBatch batch(tree.Attachments(), key);
        content.Trailer = batch.SealedUnder(key).Held();
    }
    const bool written = WriteAccountFile(env, account.AccountFile(), content, makeBackup);
    if (written && raising) {
        tree.Attachments().SetHeld(content.Trailer);
        account.SetKeyCostBelowCurrent(false);
        if (tree.OnKeyDerivationRaised)
            tree.OnKeyDerivationRaised();
    }
    if (written) {
        if (tree.OnUpdateBookmarksInMenuRequest)
            tree.OnUpdateBookmarksInMenuRequest();
        if (tree.OnUpdateExpiredRecordCount)
            tree.OnUpdateExpiredRecordCount(tree.ExpiredCount(NowDayNumber()));
    }
    return written;
}

void LoadTree(TKVTree& tree, TOpenAccount& account, TPluginHost& plugins) {
    tree.Clear();
    TAccountContent content =
        OpenAccountContent(plugins, account, account.AccountFile(), account.Password(), account.Method());
    const TWipeOnExit wipeBody(content.Body);
    ReadBody(tree, content.Body, TrashCaption());
    tree.Attachments().SetHeld(content.Trailer);
    if (tree.OnUpdateBookmarksInMenuRequest)
        tree.OnUpdateBookmarksInMenuRequest();
    if (tree.OnUpdateExpiredRecordCount)
        tree.OnUpdateExpiredRecordCount(tree.ExpiredCount(NowDayNumber()));
}

} // namespace kv
