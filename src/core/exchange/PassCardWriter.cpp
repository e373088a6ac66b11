/*
 * Builds and writes the card file of one tree item. BuildPassCardPlain walks the item's subtree in
 * pre-order, skipping trashes. It writes one level-prefixed line per entry after the group's line
 * and collects each record's File values, whose contents it reads into an escaped, CR-ended list.
 * EncodePassCard puts the CRC check value before the body, then compresses and seals it. It seals
 * the list on its own as a trailer and puts the account header in front. WritePassCard runs both
 * steps, checks the free space once and replaces the file atomically.
 */
#include "core/exchange/PassCardWriter.h"

#include "core/exchange/PassCardFormat.h"
#include "core/storage/AccountFile.h"
#include "core/storage/AccountHeader.h"
#include "core/storage/Crc32.h"
#include "core/storage/LzhCodec.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/tree/Payload.h"
#include "core/util/AtomicFile.h"
#include "core/util/SecureMemory.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <optional>
#include <stdexcept>

namespace kv {
namespace {

// Lines are separated by CR with none after the last, and each begins with its level in decimal,
// followed by the encoded entry.
void AppendLine(QByteArray& body, int level, const TPasswordEntry& entry) {
    if (!body.isEmpty())
        body += '\r';
    body += QByteArray::number(level);
    EncodeEntry(entry, body);
}

} // namespace

bool CanWritePassCard(const TKVTree& tree, TNodeId item) {
    // Refuses both trash nodes and anything lying inside a trash.
    return tree.IsValid(item) && tree.Kind(item) != nkTrash && !tree.IsInTrash(item);
}

TPassCardPlain BuildPassCardPlain(const TKVTree& tree, TNodeId item, const TStoreKey& storeKey) {
    if (!CanWritePassCard(tree, item))
        throw std::logic_error("A pass card cannot be written of this item");
    TPassCardPlain plain;
    const TNodeId group = tree.GroupOf(item);
    const TUnmaskedEntry groupEntry = tree.Entry(group);
    // The group's line stands at the carried item's level, so the reader can place it.
    AppendLine(plain.Body, tree.Level(item), *groupEntry);

    struct TFileSlot {
        TAttachmentRef Ref;
    };
    std::vector<TFileSlot> slots;
    const auto take = [&](TNodeId at) {
        const TUnmaskedEntry entry = tree.Entry(at);
        AppendLine(plain.Body, tree.Level(at), *entry);
        if (entry->Kind != nkRecord)
            return;
        // One slot per File value, in tree order and then in the order CardFileFields gives; the
        // reader hands the list out in this same order, so the two must agree.
        for (int field : CardFileFields(*groupEntry, entry->Fields))
            slots.push_back({SplitAttachmentValue(entry->Fields[size_t(field)])});
    };
    // For a group card the group's line already stands for the item, and taking it would write it
    // twice.
    if (item != group)
        take(item);
    // end is the first node after the item's subtree, so the loop visits only its descendants.
    const TNodeId end = tree.NextPreOrderSkip(item);
    for (TNodeId at = tree.NextPreOrder(item); at != end;) {
        // Trashes and what lies in them never travel.
        if (tree.Kind(at) == nkTrash) {
            at = tree.NextPreOrderSkip(at);
            continue;
        }
        take(at);
        at = tree.NextPreOrder(at);
    }

    // With no File values the list stays empty and EncodePassCard writes no trailer.
    if (slots.empty())
        return plain;
    // The batch only reads; it opens a copy of the store, so the tree stays untouched.
    TAttachmentStore scratch = tree.Attachments();
    std::optional<TAttachmentBatch> batch;
    // An empty store opens no batch, and every slot then travels as an empty content.
    if (!scratch.IsEmpty())
        batch.emplace(scratch, storeKey);
    for (const TFileSlot& slot : slots) {
        bool found = false;
        QByteArray content;
        // A value that is no valid reference, or a content that is not found, still yields one
        // empty line, so later contents keep their positions.
        if (batch && slot.Ref.Valid)
            content = batch->Find(slot.Ref.FileName, slot.Ref.Id, found);
        plain.AttachmentList += EscapeText(content);
        plain.AttachmentList += '\r';
        WipeBytes(content);
    }
    return plain;
}

QByteArray EncodePassCard(TPluginHost& plugins, TNodeKind kind, const TPassCardPlain& plain,
                          const TPassCardSecret& secret) {
    if (!plugins.IsPluginAvailable(secret.Method))
        throw EStorageError("Invalid crypt plugin name");
    // The reader compares the first 8 bytes with the CRC of everything after them.
    QByteArray payload = CheckValueText(Crc32(plain.Body)) + plain.Body;
    const TWipeOnExit wipePayload(payload);
    QByteArray compressed = CompressText(payload);
    const TWipeOnExit wipeCompressed(compressed);
    const QByteArray cipher = plugins.SealAndEncrypt(secret.Password, compressed, secret.Method, true);
    QByteArray trailer;
    if (!plain.AttachmentList.isEmpty()) {
        QByteArray list = CompressText(plain.AttachmentList);
        const TWipeOnExit wipeList(list);
        trailer = plugins.SealAndEncrypt(secret.Password, list, secret.Method, false);
    }
    // 0 means no trailer. Otherwise the position is one past the trailer's offset: with a
    // 1000-byte cipher block the trailer starts at header size + 1000, and the reader takes bytes
    // from position - 1.
    const qint64 trailerPosition = trailer.isEmpty() ? 0 : qint64{cipher.size()} + kAccountHeaderSize + 1;
    // The header stores the trailer position as a 32-bit int, so the whole file must fit that
    // range.
    if (kAccountHeaderSize + qint64{cipher.size()} + trailer.size() > std::numeric_limits<std::int32_t>::max())
        throw EStorageError("Convert to 256 error!");
    return BuildAccountHeader(secret.Method, static_cast<std::int32_t>(trailerPosition),
                              static_cast<TAccountType>(kind), QString()) +
           cipher + trailer;
}

TPassCardWriteResult WritePassCard(TPluginHost& plugins, const TKVTree& tree, TNodeId item, const TStoreKey& storeKey,
                                   const TPassCardSecret& secret, const QString& fileName,
                                   const std::function<qint64(const QString&)>& freeSpace) {
    TPassCardPlain plain = BuildPassCardPlain(tree, item, storeKey);
    const TWipeOnExit wipeBody(plain.Body);
    const TWipeOnExit wipeList(plain.AttachmentList);
    const QByteArray bytes = EncodePassCard(plugins, tree.Kind(item), plain, secret);

    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(absolute).absolutePath()))
        throw EStorageError(QStringLiteral("Cannot create the folder of \"%1\"").arg(absolute).toStdString());
    // One look at the free space, no retry: the dialog tells the user and writes nothing.
    const qint64 free = freeSpace ? freeSpace(absolute) : FreeSpaceFor(absolute);
    const qint64 cipherSize = bytes.size() - kAccountHeaderSize;
    // For example, a 10 MB cipher block needs more than 15 MB free, or nothing is written.
    if (free >= 0 && static_cast<double>(cipherSize) * 1.5 > static_cast<double>(free))
        return {false, MountPointOf(absolute)};

    TAtomicFile file;
    // A failure at any of the three steps raises with the file's own error text.
    if (!file.Create(absolute) || !file.Write(bytes) || !file.Commit())
        throw EStorageError(file.ErrorText().toStdString());
    return {true, QString()};
}

} // namespace kv
