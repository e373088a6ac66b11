#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/Tree.h"

#include <QStringList>

namespace kv {

// What a check of an account's attachment store found.
struct TAttachmentCheck {
    int Entries = 0;      // entries of the opened store
    QStringList Problems; // one line per damage found; empty when the store is whole
    // False for a store without encryption: it has no check value, so a changed byte of a
    // content that keeps the layout cannot be found.
    bool Verifiable = true;
};

// Opens the tree's held store with `key` (decipher, decompress; a stream cut short or of another
// length than it states does not open) and checks it whole, since a store enciphered with
// "Default-None" carries no check value of its own: every entry must be
// file name + MARK + attachment id + MARK + escaped content (a name without line breaks or zero
// bytes; a content without a bare "|", "#" or LF), and every attached file a record of the tree
// refers to, trash included, must have its entry. A store that cannot be opened is one problem.
TAttachmentCheck VerifyAttachmentStore(const TKVTree& tree, const TStoreKey& key);

} // namespace kv
