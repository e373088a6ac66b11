#pragma once

#include "core/exchange/PassCardReader.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/Tree.h"

#include <QByteArray>

#include <functional>

namespace kv {

class TTreeOperations;

// The answers to "strPasscardEditRecord1" (a record of the card's name exists already).
enum TReplaceAnswer { raYes, raNo, raYesToAll, raNoToAll };
// Asked with the existing record's name.
using TAskReplace = std::function<TReplaceAnswer(const QByteArray& name)>;

struct TPassCardMergeResult {
    // The merged item (for a group card the destination group): focus and expand it.
    TNodeId Focus = kNoNode;
    int Added = 0;    // folders and records added
    int Replaced = 0; // records that took the card's data
    int Kept = 0;     // records the user declined to replace
    bool NewGroup = false;
};

// Merges a card into the tree of `ops`, without saving:
// - the destination is a group with the card group's field names and types (the one of the
//   same name, else the last such group), or the card's group added as a new group (with its
//   trash; a name taken by another group gets " (2)", " (3)" ...);
// - items keep their nesting below the destination; a folder whose name exists in its container
//   (without regard to case) takes the card folder's data and receives its items; a record
//   whose name exists is replaced or kept as `ask` answers (the "to all" answers stick);
//   anything else is added after the container's folders;
// - every content of the card's attachment list is stored under a fresh attachment id, and
//   the attachment list is consumed record by record in payload order, declined records
//   included, so no content ever lands on another record. A replaced record's old contents
//   leave the store unless another record still refers to them.
// Everything is decided first and then applied: when the attachment store cannot be opened or
// sealed (EStorageError), the tree and the store are unchanged. `newId` gives attachment ids
// (NewAttachmentId when empty).
TPassCardMergeResult MergePassCard(TTreeOperations& ops, const TStoreKey& storeKey, const TPassCard& card,
                                   const TAskReplace& ask, const std::function<QByteArray()>& newId = {});

} // namespace kv
