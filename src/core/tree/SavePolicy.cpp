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

void TSaveScheduler::SaveNow(bool makeBackup) {
    FPending = false;
    FSave(makeBackup);
}

void TSaveScheduler::Schedule(bool makeBackup) {
    FPending = true;
    FMakeBackup = makeBackup;
    FDueAt = FClock() + kDelayMs;
}

bool TSaveScheduler::RunIfDue() {
    if (!FPending || FClock() < FDueAt)
        return false;
    SaveNow(FMakeBackup);
    return true;
}

bool TSaveScheduler::FlushOnClose(bool readOnly) {
    if (!FPending)
        return false;
    FPending = false;
    if (readOnly)
        return false;
    FSave(true);
    return true;
}

} // namespace kv
