/*
 * Keeps the account's attachments as one enciphered, compressed text and edits it in memory
 * through a batch. The TAttachmentBatch constructor deciphers and decompresses the held bytes into
 * a list of CR-separated entries. Add, Replace, Find and Delete work on that list, finding keys
 * through IndexOf. Commit, or SealedUnder for another key, joins, compresses and enciphers the
 * list again. Plain copies are zeroed with sodium_memzero once used, the destructor wipes the
 * list, and each free function runs one batch for a single operation.
 */
#include "core/tree/AttachmentStore.h"

#include "core/storage/LzhCodec.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"

#include <sodium.h>

namespace kv {

namespace {

// Only detached buffers are zeroed: writing through data() on a shared QByteArray would first make
// a private copy and wipe that copy instead of the shared bytes.
void WipeList(QList<QByteArray>& entries) {
    for (QByteArray& entry : entries) {
        if (!entry.isEmpty() && entry.isDetached())
            sodium_memzero(entry.data(), size_t(entry.size()));
    }
    entries.clear();
}

} // namespace

QList<QByteArray> SplitAttachmentText(const QByteArray& text) {
    QList<QByteArray> entries;
    if (text.isEmpty())
        return entries;
    // Empty pieces from doubled or trailing CRs are dropped, so "a\r\rb\r" gives two entries.
    for (const QByteArray& entry : text.split('\r')) {
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

QByteArray JoinAttachmentText(const QList<QByteArray>& entries) {
    QByteArray text;
    for (const QByteArray& entry : entries) {
        if (entry.isEmpty())
            continue;
        // A CR goes only between entries, never after the last one; skipping empty entries keeps
        // Split and Join inverse to each other.
        if (!text.isEmpty())
            text += '\r';
        text += entry;
    }
    return text;
}

TAttachmentBatch::TAttachmentBatch(TAttachmentStore& store, const TStoreKey& key) : FStore(store), FKey(key) {
    // An empty store opens to an empty list and needs no plug-in host.
    if (store.IsEmpty())
        return;
    if (!FKey.Plugins)
        throw EStorageError("No plug-in host for the attachment store");
    QByteArray plain;
    // A held store never opens to nothing: an empty result means a wrong key, and going on
    // would replace every attachment by the batch's own.
    if (!FKey.Plugins->DecryptAndCheck(FKey.Password, store.Held(), FKey.Method, false, plain) || plain.isEmpty())
        throw EStorageError("Can't decrypt string with " + FKey.Method.toStdString());
    {
        // Without encryption the store has no check value: a stream cut short or with a
        // changed length is refused here rather than read as garbage.
        QByteArray text = DecompressWholeText(plain);
        // The deciphered stream is zeroed as soon as the decompressed text exists, and the text
        // itself once it is split.
        sodium_memzero(plain.data(), size_t(plain.size()));
        FEntries = SplitAttachmentText(text);
        sodium_memzero(text.data(), size_t(text.size()));
    }
}

TAttachmentBatch::~TAttachmentBatch() {
    WipeList(FEntries);
}

int TAttachmentBatch::IndexOf(const QByteArray& fileName, const QByteArray& id) const {
    // The name is compared without regard to case as text; MARK and id byte by byte, ASCII
    // letters folded.
    const QString name = QString::fromUtf8(fileName);
    // QByteArray::toUpper folds only ASCII letters, so MARK and id match byte for byte apart from
    // letter case, while the name below is compared as Unicode text.
    const QByteArray tail = (Mark() + id).toUpper();
    const qsizetype keySize = fileName.size() + tail.size();
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        const QByteArray& entry = FEntries[i];
        // The name's byte length fixes where MARK must start in the entry, so an entry whose name
        // has another byte length is passed over before any text comparison.
        if (entry.size() < keySize || entry.mid(fileName.size(), tail.size()).toUpper() != tail)
            continue;
        if (QString::fromUtf8(entry.left(fileName.size())).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void TAttachmentBatch::Add(const QByteArray& fileName, const QByteArray& id, const QByteArray& content) {
    // Content is escaped so it cannot carry the CR or MARK that would break the layout.
    FEntries.append(fileName + Mark() + id + Mark() + EscapeText(content));
    FChanged = true;
}

QByteArray TAttachmentBatch::AddUnderFreshId(const QByteArray& fileName, const QByteArray& content,
                                             const std::function<QByteArray()>& newId) {
    QByteArray id;
    // Draws candidates until IndexOf finds no entry holding this name and id.
    do
        id = newId ? newId() : NewAttachmentId();
    while (IndexOf(fileName, id) >= 0);
    Add(fileName, id, content);
    return id;
}

void TAttachmentBatch::Replace(const QByteArray& oldFileName, const QByteArray& id, const QByteArray& newFileName,
                               const QByteArray& content) {
    const int index = IndexOf(oldFileName, id);
    QByteArray entry = newFileName + Mark() + id + Mark() + EscapeText(content);
    // With no match the new entry is appended, so Replace also adds.
    if (index < 0)
        FEntries.append(std::move(entry));
    else
        FEntries[index] = std::move(entry);
    FChanged = true;
}

QByteArray TAttachmentBatch::Find(const QByteArray& fileName, const QByteArray& id, bool& found) const {
    const int index = IndexOf(fileName, id);
    found = index >= 0;
    if (!found)
        return {};
    // The content follows the second MARK, which ends the key.
    const qsizetype keySize = fileName.size() + kMarkSize + id.size();
    const QByteArray& entry = FEntries[index];
    const qsizetype second = entry.indexOf(Mark(), keySize);
    // Without a second MARK the content reads as empty while found stays true.
    return second < 0 ? QByteArray() : UnescapeText(entry.mid(second + kMarkSize));
}

bool TAttachmentBatch::Delete(const QByteArray& fileName, const QByteArray& id) {
    const int index = IndexOf(fileName, id);
    if (index < 0)
        return false;
    QByteArray& entry = FEntries[index];
    // Same rule as WipeList: only a detached buffer is zeroed in place.
    if (entry.isDetached())
        sodium_memzero(entry.data(), size_t(entry.size()));
    FEntries.removeAt(index);
    FChanged = true;
    return true;
}

namespace {

// Joins, compresses and enciphers the entries into `store` (an empty list empties it).
void SealEntries(const QList<QByteArray>& entries, TAttachmentStore& store, const TStoreKey& key) {
    QByteArray text = JoinAttachmentText(entries);
    // The joined text is empty when the list holds no non-empty entry; the held store is then
    // cleared, which IsEmpty reports as having no attachments.
    if (text.isEmpty()) {
        store.Clear();
        return;
    }
    if (!key.Plugins)
        throw EStorageError("No plug-in host for the attachment store");
    QByteArray packed = CompressText(text);
    sodium_memzero(text.data(), size_t(text.size()));
    // The held bytes are replaced only after encryption returns, so a throw leaves the old store
    // in place.
    store.SetHeld(key.Plugins->SealAndEncrypt(key.Password, packed, key.Method, false));
    sodium_memzero(packed.data(), size_t(packed.size()));
}

} // namespace

void TAttachmentBatch::Commit() {
    // An unchanged batch leaves the held bytes exactly as they were.
    if (!FChanged)
        return;
    SealEntries(FEntries, FStore, FKey);
    FChanged = false;
}

TAttachmentStore TAttachmentBatch::SealedUnder(const TStoreKey& key) const {
    TAttachmentStore store;
    // Seals into a new store, leaving FStore and FChanged untouched.
    SealEntries(FEntries, store, key);
    return store;
}

void AddAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& fileName, const QByteArray& id,
                   const QByteArray& content) {
    TAttachmentBatch batch(store, key);
    batch.Add(fileName, id, content);
    batch.Commit();
}

void ReplaceAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& oldFileName,
                       const QByteArray& id, const QByteArray& newFileName, const QByteArray& content) {
    TAttachmentBatch batch(store, key);
    batch.Replace(oldFileName, id, newFileName, content);
    batch.Commit();
}

QByteArray FindAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& fileName,
                          const QByteArray& id, bool& found) {
    // Nothing is committed here, so the held store is not re-sealed.
    const TAttachmentBatch batch(store, key);
    return batch.Find(fileName, id, found);
}

void DeleteAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& fileName, const QByteArray& id) {
    TAttachmentBatch batch(store, key);
    batch.Delete(fileName, id);
    batch.Commit();
}

} // namespace kv
