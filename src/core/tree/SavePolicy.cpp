/*
 * Decides, for each kind of change, whether the tree is saved at once or after a delay and whether
 * a backup is made. TSaveScheduler runs those saves and holds one pending save. Schedule sets a
 * due time kDelayMs ahead on its clock, RunIfDue must be polled to carry the save out, and
 * FlushOnClose settles it on close.
 */
#include "core/tree/SavePolicy.h"

#include "core/settings/Options.h"

#include <QElapsedTimer>

namespace kv {

TSaveDecision SaveDecisionFor(TSaveReason reason, const TOptions& options) {
    switch (reason) {
    case srAddItem:
    case srEditItem:
    case srTransferToGroup:
        return {true, true};
    case srEditGroup:
        return {true, !options.IgnoreGroupChange};
    case srRemoveItem:
        return {false, !options.IgnoreRemoveItem};
    case srMoveWithinGroup:
    case srRenameInPlace:
        return {false, true};
    }
    return {true, true};
}

TSaveScheduler::TSaveScheduler(TSaver save, TClock clock) : FSave(std::move(save)), FClock(std::move(clock)) {
    if (!FClock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        // The shared pointer keeps the timer alive in every copy of the clock.
        FClock = [timer] { return timer->elapsed(); };
    }
}

void TSaveScheduler::Apply(TSaveReason reason, const TOptions& options) {
    const TSaveDecision decision = SaveDecisionFor(reason, options);
    if (decision.Immediate)
        SaveNow(decision.MakeBackup);
    else
        Schedule(decision.MakeBackup);
}

bool TSaveScheduler::SaveNow(bool makeBackup) {
    FPending = false;
    FFailed = false;
    if (FSave(makeBackup))
        return true;
    // A failed save stays pending but RunIfDue skips it. A later Schedule, SaveNow or FlushOnClose
    // tries again.
    FPending = true;
    FFailed = true;
    FMakeBackup = makeBackup;
    return false;
}

void TSaveScheduler::Schedule(bool makeBackup) {
    // Changes whose save failed still want the backup that save would have made.
    FMakeBackup = FFailed ? (FMakeBackup || makeBackup) : makeBackup;
    FPending = true;
    FFailed = false;
    FDueAt = FClock() + kDelayMs;
}

bool TSaveScheduler::RunIfDue() {
    if (!FPending || FFailed || FClock() < FDueAt)
        return false;
    return SaveNow(FMakeBackup);
}

bool TSaveScheduler::FlushOnClose(bool readOnly) {
    if (!FPending)
        return true;
    if (readOnly) {
        Cancel();
        return true;
    }
    return SaveNow(true);
}

} // namespace kv
