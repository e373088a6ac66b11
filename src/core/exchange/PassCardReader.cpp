#include "core/exchange/PassCardReader.h"

#include "core/exchange/PassCardFormat.h"
#include "core/storage/AccountHeader.h"
#include "core/storage/Crc32.h"
#include "core/storage/LzhCodec.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/tree/Payload.h"
#include "core/util/SecureMemory.h"

#include <QFile>
#include <QScopeGuard>

namespace kv {
namespace {

constexpr char kHeaderFailed[] = "msgPasscardHiaderFailed";
constexpr char kLoadError[] = "strPasscardLoadError";

[[noreturn]] void Damaged() {
    throw EPassCardError(kLoadError, false);
}

// The plain text of a compressed block; a stream that does not decode is a damaged card. The
// attachment list has no check value of its own, so its stream must also be `whole`.
QByteArray Decompress(const QByteArray& compressed, bool whole = false) {
    try {
        return whole ? DecompressWholeText(compressed) : DecompressText(compressed);
    } catch (const ECorruptFile&) {
        Damaged();
    }
}

int DecodeLine(const QByteArray& line, const TPasswordEntry* group, TPasswordEntry& entry) {
    try {
        return DecodeEntry(line, group, entry);
    } catch (const EPayloadError&) {
        Damaged();
    }
}

// The attachment list: one escaped content per line, each line ended by CR.
QList<QByteArray> SplitContents(const QByteArray& list) {
    QList<QByteArray> contents;
    if (list.isEmpty())
        return contents;
    if (!list.endsWith('\r'))
        Damaged();
    qsizetype start = 0;
    while (start < list.size()) {
        const qsizetype end = list.indexOf('\r', start);
        contents.append(UnescapeText(list.mid(start, end - start)));
        start = end + 1;
    }
    return contents;
}

} // namespace

TPassCard::~TPassCard() {
    Group.WipeSecrets();
    for (TItem& item : Items)
        item.Entry.WipeSecrets();
    for (QByteArray& content : Contents)
        WipeBytes(content);
}

TPassCard DecodePassCard(TPluginHost& plugins, const QByteArray& bytes, const QByteArray& password) {
    const auto header = ParseAccountHeader(bytes);
    if (!header || bytes.size() <= kAccountHeaderSize || !header->Magic.contains("KV"))
        throw EPassCardError(kHeaderFailed, false);
    // The trailer, when there is one, follows a non-empty cipher block and is not empty itself.
    const std::int32_t trailerPosition = header->TrailerPosition;
    if (trailerPosition < 0 ||
        (trailerPosition > 0 && (trailerPosition <= kAccountHeaderSize + 1 || trailerPosition > bytes.size())))
        throw EPassCardError(kHeaderFailed, false);
    if (header->AccountType > nkRecord)
        throw EPassCardError(kHeaderFailed, false);

    TPassCard card;
    card.Kind = static_cast<TNodeKind>(header->AccountType);
    card.Method = header->Method;
    // Only "Default-None" or a bare name of an installed plug-in is ever loaded.
    if (!plugins.IsPluginAvailable(card.Method))
        throw EStorageError("Can't decrypt string with " + card.Method.toStdString());

    const QByteArray withoutTrailer = trailerPosition > 0 ? bytes.left(trailerPosition - 1) : bytes;
    QByteArray compressed;
    const TWipeOnExit wipeCompressed(compressed);
    if (!plugins.DecryptAndCheck(password, withoutTrailer.mid(kAccountHeaderSize), card.Method, true, compressed) ||
        compressed.isEmpty())
        throw EPassCardError(kLoadError, true);
    QByteArray payload = Decompress(compressed);
    const TWipeOnExit wipePayload(payload);
    if (payload.size() < 8 ||
        payload.left(8) != CheckValueText(Crc32(payload.constData() + 8, static_cast<std::size_t>(payload.size() - 8))))
        Damaged();

    if (trailerPosition > 0) {
        QByteArray sealedList;
        const TWipeOnExit wipeSealed(sealedList);
        plugins.DecryptAndCheck(password, bytes.mid(trailerPosition - 1), card.Method, false, sealedList);
        QByteArray list = Decompress(sealedList, true);
        const TWipeOnExit wipeList(list);
        card.Contents = SplitContents(list);
    }

    // The lines: the group, then the items with levels that nest below it.
    const QByteArray body = QByteArray::fromRawData(payload.constData() + 8, payload.size() - 8);
    if (body.isEmpty())
        Damaged();
    QList<QByteArray> lines = body.split('\r');
    const auto wipeLines = qScopeGuard([&lines] {
        for (QByteArray& line : lines)
            WipeBytes(line);
    });
    DecodeLine(lines[0], nullptr, card.Group);
    if (card.Group.Kind != nkGroup)
        Damaged();
    card.Group.TrashPath.clear();
    if (card.Kind != nkGroup && lines.size() < 2)
        Damaged();

    int offset = 0;
    std::vector<TNodeKind> path{nkGroup}; // the kinds of the open containers, by relative level
    size_t needed = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        TPassCard::TItem item;
        const int level = DecodeLine(lines[i], &card.Group, item.Entry);
        if (i == 1 && card.Kind != nkGroup) {
            if (item.Entry.Kind != card.Kind)
                Damaged();
            offset = level - 1;
        }
        item.Level = level - offset;
        // Items nest one level at a time below a group or folder; only the carried item of a
        // folder or record card stands directly in the group.
        const bool carried = i == 1 && card.Kind != nkGroup;
        if (item.Entry.Kind == nkGroup || item.Level < 1 || size_t(item.Level) > path.size() ||
            (card.Kind != nkGroup && !carried && item.Level < 2))
            Damaged();
        path.resize(size_t(item.Level));
        if (path.back() == nkRecord)
            Damaged();
        path.push_back(item.Entry.Kind);
        item.Entry.TrashPath.clear();
        if (item.Entry.Kind == nkRecord)
            needed += CardFileFields(card.Group, item.Entry.Fields).size();
        card.Items.push_back(std::move(item));
    }
    if (card.Contents.size() < qsizetype(needed))
        Damaged();
    return card;
}

TPassCard ReadPassCardFile(TPluginHost& plugins, const QString& fileName, const QByteArray& password) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStorageError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    // Read one byte past the reported size, so a file larger than it says is caught, without
    // reserving the whole cap for a small file.
    const QByteArray bytes =
        file.size() > kMaxPassCardSize ? QByteArray() : file.read(qMin<qint64>(file.size(), kMaxPassCardSize) + 1);
    if (file.size() > kMaxPassCardSize || bytes.size() > kMaxPassCardSize)
        throw EPassCardError("msgPasscardTooLarge", false);
    if (file.error() != QFile::NoError)
        throw EStorageError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    return DecodePassCard(plugins, bytes, password);
}

} // namespace kv
