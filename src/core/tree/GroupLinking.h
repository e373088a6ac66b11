#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/GroupDefinition.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

// Where a source field's values go when folders and records enter another group: a
// destination field index 0-19, or one of these states.
enum TLinkState : int {
    lnNotLinked = -1,
    lnAdd = -2,    // add as a new field of the destination group
    lnRemove = -3, // drop the values
};

struct TSourceFieldLink {
    int Link = lnNotLinked;
    QByteArray Name; // the source field's name, made unique against the others and the destination's
    std::uint8_t Type = 0;
    int CompatibleCount = 0; // destination fields of a compatible type (0 once linked)
    bool InDialog = false;   // a row of the links dialog
};

// The field link table of one move or copy between groups.
struct TFieldsLinks {
    int SourceCount = 0;
    std::array<TSourceFieldLink, kMaxFields> Source;
    int DestinationCount = 0;
    std::array<int, kMaxFields> DestinationCompatibleCount{}; // compatible source fields (0 once linked)
    int AutoLinked = 0;

    // The source fields still not linked.
    std::vector<int> PendingRows() const;
    // The rows of the links dialog (the fields that were still not linked when it opened).
    std::vector<int> DialogRows() const;
    // Fields the destination group gains: the rows set to add.
    int AddCount() const;
};

// Automatic links (steps of the procedure that need no question): equal types with equal
// names (exact), then, among the fields still free, equal types where the source field has
// exactly one compatible destination field and that field exactly one compatible source field.
// Source fields empty in `item` and everything below it are set to drop. Names are made
// unique by appending 1, 2, ... (cut so the name keeps within 50 characters).
TFieldsLinks MakeFieldsLinks(const TKVTree& tree, TNodeId item, TNodeId destinationGroup);

// The choices of the dialog row of `source`: the compatible destination fields that no other
// field is linked to (the first is the default), then lnAdd, then lnRemove. A Login or Password
// field whose type the destination group already has is not offered lnAdd, so a group never
// gets two.
std::vector<int> LinkChoices(const TFieldsLinks& links, const TGroupFields& destination, int source);

struct TGroupTransferOptions {
    bool Copy = true;           // false: move (the source is deleted for good afterwards)
    bool ShowProgress = true;   // the progress note for more than 30 items
    bool KeepBookmarks = false; // a move keeps bookmarks; a copy clears them unless asked
};

// What the procedure asks its caller for. Missing hooks do nothing; a missing DecideLinks
// counts as Cancel.
struct TGroupTransferHooks {
    // The links dialog: set every row of links.DialogRows() to one of its LinkChoices (they
    // start at the default); false is Cancel. Called again after the 20-field warning.
    std::function<bool(TFieldsLinks& links)> DecideLinks;
    std::function<void(const TGroupMessage& warning)> Warn;
    // The progress note for more than 30 items, shown until the procedure ends.
    std::function<void(const QString& text)> ProgressBegin;
    std::function<void()> ProgressEnd;
    // Sorts a container of the destination group when that group sorts its records.
    std::function<void(TNodeId container)> SortContainer;
    // Saves the account (SaveTree with backup); called once, after every change.
    std::function<void()> Save;
};

struct TGroupTransferResult {
    bool Done = false;
    TNodeId NewItem = kNoNode; // the copy of the moved item (focus it)
    TGroupMessage Stopped;     // why nothing was done: a warning given, or empty for Cancel
};

// Moves or copies the folder or record `item` into the group of `target` (the target's parent
// when it is a record, else the target itself): field links, new fields in the destination
// group, copies with unique names and new attachment ids, and, for a move, the final delete of
// the source and its attachments. The attachment store is read and written in one batch; when
// it cannot be opened or sealed the storage error is raised and the tree is as before.
// Stopping at the name check or the links dialog changes nothing.
TGroupTransferResult TransferToGroup(TKVTree& tree, TNodeId item, TNodeId target, const TGroupTransferOptions& options,
                                     const TGroupTransferHooks& hooks, const TStoreKey& key);

inline TGroupTransferResult CopyBetweenGroups(TKVTree& tree, TNodeId item, TNodeId target, bool showProgress,
                                              bool keepBookmarks, const TGroupTransferHooks& hooks,
                                              const TStoreKey& key) {
    return TransferToGroup(tree, item, target, {true, showProgress, keepBookmarks}, hooks, key);
}

inline TGroupTransferResult MoveBetweenGroups(TKVTree& tree, TNodeId item, TNodeId target, bool showProgress,
                                              const TGroupTransferHooks& hooks, const TStoreKey& key) {
    return TransferToGroup(tree, item, target, {false, showProgress, true}, hooks, key);
}

// Items a move or copy must exceed to show the progress note.
inline constexpr int kTransferProgressThreshold = 30;

} // namespace kv
