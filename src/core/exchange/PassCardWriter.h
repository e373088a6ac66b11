#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kv {

class TPluginHost;

// What a card is written with: the card's password and encryption method ("Default-None" or a
// plug-in's bare name).
struct TPassCardSecret {
    QByteArray Password;
    QString Method;
};

// True when a card may be written of `item`: a group, folder or record outside the trashes.
bool CanWritePassCard(const TKVTree& tree, TNodeId item);

// The card's body (without its check value) of `item`, and the attachment list that goes with
// it, the contents looked up in the account's store through `storeKey`. A File value whose
// content the store lacks travels as an empty content. Raises std::logic_error for an item
// that CanWritePassCard refuses, and the store's errors. The caller wipes both texts.
struct TPassCardPlain {
    QByteArray Body;
    QByteArray AttachmentList;
};
TPassCardPlain BuildPassCardPlain(const TKVTree& tree, TNodeId item, const TStoreKey& storeKey);

// The bytes of a whole card: header with the method and the item's kind, the sealed cipher
// block, and the trailer when the list is not empty. Raises EStorageError "Invalid crypt
// plugin name" for a method that is neither "Default-None" nor an available plug-in, and the
// plug-in errors ("Can't encrypt string using <method>").
QByteArray EncodePassCard(TPluginHost& plugins, TNodeKind kind, const TPassCardPlain& plain,
                          const TPassCardSecret& secret);

// The outcome of writing a card file.
struct TPassCardWriteResult {
    bool Written = false;
    // Set when the free space was too small (nothing written): the mount point to name.
    QString NoSpaceOn;
};

// Writes the card of `item` to `fileName`: creates the folder when missing, checks the free
// space once (1.5 times the cipher block; -1 from `freeSpace` means unknown and lets the write
// decide) and replaces the file atomically with mode 0600. Raises EStorageError for I/O and
// plug-in failures, leaving any previous file as it was.
TPassCardWriteResult WritePassCard(TPluginHost& plugins, const TKVTree& tree, TNodeId item, const TStoreKey& storeKey,
                                   const TPassCardSecret& secret, const QString& fileName,
                                   const std::function<qint64(const QString&)>& freeSpace = {});

} // namespace kv
