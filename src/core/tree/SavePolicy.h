#pragma once

#include <QtGlobal>

#include <functional>

namespace kv {

class TOptions;

// The tree operations that write the account, grouped by how they save.
enum TSaveReason {
    srAddItem,         // add group, folder, subfolder, record; make copy
    srEditItem,        // edit folder or record; bookmarks; folder comment
    srEditGroup,       // edit group
    srRemoveItem,      // delete, delete beside the trash, clear trash, restore
    srMoveWithinGroup, // move up/down, drag and drop within a group, sort, sort all
    srRenameInPlace,   // rename in place
    srTransferToGroup, // move or copy to another group
};

// How one operation saves: at once or after the coalescing delay, and whether a backup is made.
struct TSaveDecision {
    bool Immediate = true;
    bool MakeBackup = true;
    bool operator==(const TSaveDecision&) const = default;
};

// The save table of the tree: removals skip the backup when "IgnoreRemoveItem" is on and group
// edits when "IgnoreGroupChange" is on; everything else makes one.
TSaveDecision SaveDecisionFor(TSaveReason reason, const TOptions& options);

// Writes the account when an operation asks to, at once or coalesced: a scheduled save is
// written 2 seconds after the last request of a series, with the backup flag of the last
// request. Time comes from an injectable clock (milliseconds) so that a timer of the caller,
// or a test, decides when RunIfDue is called; nothing here waits.
//
// The saver tells whether the account was written. A save that failed (no space, a lock,
// a plug-in or I/O error; the saver has shown why) keeps the changes pending: the timer does
// not retry it on its own, so the error is not repeated every two seconds, but the next change
// or the close of the account writes them again.
class TSaveScheduler {
public:
    static constexpr qint64 kDelayMs = 2000;
    using TSaver = std::function<bool(bool makeBackup)>;
    using TClock = std::function<qint64()>;

    // `save` writes the account (with a backup when its flag is set) and returns whether it
    // did. Without a clock a monotonic clock is used.
    explicit TSaveScheduler(TSaver save, TClock clock = {});

    // Carries out the save table for one finished operation.
    void Apply(TSaveReason reason, const TOptions& options);

    // Writes at once; a pending scheduled save is dropped (this save includes its changes).
    // False when the save failed: the changes then stay pending.
    bool SaveNow(bool makeBackup);
    // (Re)starts the delay and remembers the flag; the last call wins.
    void Schedule(bool makeBackup);

    // True while changes are not yet written (scheduled, or a save of them failed).
    bool IsPending() const { return FPending; }
    // True when the last save of the pending changes failed.
    bool LastSaveFailed() const { return FFailed; }
    // The clock value at which the pending save falls due.
    qint64 DueAt() const { return FDueAt; }
    bool PendingBackupFlag() const { return FMakeBackup; }
    // Writes the pending save when its time has come; true when it wrote. A failed save is
    // not retried here.
    bool RunIfDue();
    // The account is closing (log off, new account, restore, exit): a pending save is written
    // at once with a backup, unless the account is open read-only (then it is dropped). True
    // when nothing is left pending; false when the save failed and the changes are still
    // pending (the caller asks whether to retry or discard them).
    bool FlushOnClose(bool readOnly);
    // Forgets a pending save without writing it (the user chose to discard the changes, or
    // the account was closed without them).
    void Cancel() {
        FPending = false;
        FFailed = false;
    }

private:
    TSaver FSave;
    TClock FClock;
    bool FPending = false;
    bool FFailed = false;
    bool FMakeBackup = true;
    qint64 FDueAt = 0;
};

} // namespace kv
