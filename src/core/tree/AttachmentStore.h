#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace kv {

class TPluginHost;

// What opens and seals the held store: the account's plug-in host, master password and method.
struct TStoreKey {
    TPluginHost* Plugins = nullptr;
    QByteArray Password;
    QString Method;
};

// The account's attachment store, held as the account file carries it: enciphered (without a
// check value) and compressed; empty when the account has no attachments.
//
// Format notes: opened, the store is entries joined by CR (no CR after the last), each
// file name + MARK + id + MARK + escaped content. Keys (file name + MARK + id) match without
// regard to case.
class TAttachmentStore {
public:
    const QByteArray& Held() const { return FHeld; }
    void SetHeld(QByteArray held) { FHeld = std::move(held); }
    bool IsEmpty() const { return FHeld.isEmpty(); }
    void Clear() { FHeld.clear(); }

private:
    QByteArray FHeld;
};

// One tree operation's work on the store: the constructor deciphers and decompresses it once,
// Commit() compresses and enciphers it once (only when something changed), and the opened
// entries are wiped when the batch goes away. Raises EStorageError / ECorruptFile when the
// store cannot be opened or sealed; the held store is then unchanged.
class TAttachmentBatch {
public:
    TAttachmentBatch(TAttachmentStore& store, const TStoreKey& key);
    ~TAttachmentBatch();
    TAttachmentBatch(const TAttachmentBatch&) = delete;
    TAttachmentBatch& operator=(const TAttachmentBatch&) = delete;

    // Appends a new entry.
    void Add(const QByteArray& fileName, const QByteArray& id, const QByteArray& content);
    // Appends a new entry under a fresh id, one no entry of that name holds; gives the id.
    // `newId` makes the candidates (NewAttachmentId when empty).
    QByteArray AddUnderFreshId(const QByteArray& fileName, const QByteArray& content,
                               const std::function<QByteArray()>& newId = {});
    // Replaces the first entry matching (oldFileName, id) by (newFileName, id, content);
    // appends when none matches.
    void Replace(const QByteArray& oldFileName, const QByteArray& id, const QByteArray& newFileName,
                 const QByteArray& content);
    // The unescaped content of the first matching entry; `found` tells whether there was one.
    QByteArray Find(const QByteArray& fileName, const QByteArray& id, bool& found) const;
    // Removes the first matching entry; false when none matched.
    bool Delete(const QByteArray& fileName, const QByteArray& id);
    // True when an entry matches (fileName, id).
    bool Contains(const QByteArray& fileName, const QByteArray& id) const { return IndexOf(fileName, id) >= 0; }
    // Number of entries in the opened store, and the entries themselves (wiped with the batch).
    int Count() const { return int(FEntries.size()); }
    const QList<QByteArray>& Entries() const { return FEntries; }
    // Writes the list back into the store when it changed (empty list: empty store).
    void Commit();
    // The opened entries sealed under another key (a change of the account's password), as a
    // store of their own; this batch's store is left as it is.
    TAttachmentStore SealedUnder(const TStoreKey& key) const;

private:
    int IndexOf(const QByteArray& fileName, const QByteArray& id) const;

    TAttachmentStore& FStore;
    TStoreKey FKey;
    QList<QByteArray> FEntries;
    bool FChanged = false;
};

// Single operations, each one batch.
void AddAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& fileName, const QByteArray& id,
                   const QByteArray& content);
void ReplaceAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& oldFileName,
                       const QByteArray& id, const QByteArray& newFileName, const QByteArray& content);
QByteArray FindAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& fileName,
                          const QByteArray& id, bool& found);
void DeleteAttachment(TAttachmentStore& store, const TStoreKey& key, const QByteArray& fileName, const QByteArray& id);

// The opened store's text from its entries and back (used by the batch and the fuzz target).
// Splitting an empty text gives no entries.
QList<QByteArray> SplitAttachmentText(const QByteArray& text);
QByteArray JoinAttachmentText(const QList<QByteArray>& entries);

} // namespace kv
