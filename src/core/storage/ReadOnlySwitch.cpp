/*
 * Switches an open account between editable and read-only mode by taking or releasing its file
 * lock and setting options.ReadOnly. LeaveReadOnly probes the access state only when no lock is
 * held, then locks, then reloads if the locked file differs from the loaded one.
 */
#include "core/storage/ReadOnlySwitch.h"

#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"

namespace kv {

QString LeaveReadOnlyRefusalKey(TAccessState state) {
    switch (state) {
    case asFree:
        return QString();
    case asReadOnlyMedium:
        return QStringLiteral("msgCannotExitFromReadOnlyMode2");
    case asReadOnlyInUse:
    case asLockedElsewhere:
        break;
    }
    // asReadOnlyInUse and asLockedElsewhere fall through to the general message.
    return QStringLiteral("msgCannotExitFromReadOnlyMode");
}

TLeaveReadOnlyResult LeaveReadOnly(TOpenAccount& account, TOptions& options, TLockMode mode,
                                   const std::function<bool()>& reload) {
    TLeaveReadOnlyResult result;
    const QString file = account.AccountFile();
    // A copy that already holds the lock skips the probe and goes straight to locking.
    if (!account.IsAccountFileLocked()) {
        result.MessageKey = LeaveReadOnlyRefusalKey(AccountFileAccessState(file));
        if (!result.MessageKey.isEmpty())
            return result;
    }
    // Another copy may have taken the file between the probe and here.
    if (!account.LockAccountFile(mode)) {
        // Outcome keeps its default lrRefused, so the caller sees a refusal with the in-use
        // message.
        result.MessageKey = LeaveReadOnlyRefusalKey(asReadOnlyInUse);
        return result;
    }
    // Compared through the locked descriptor: that is the file every later save replaces.
    if (TFileStamp::OfFd(account.LockFd()) != account.LoadedStamp()) {
        // An empty reload counts as a failed one, so a changed file without a reload callback
        // keeps the session read-only.
        if (!reload || !reload()) {
            account.UnlockAccountFile();
            result.Outcome = TLeaveReadOnly::lrReloadFailed;
            return result;
        }
        result.Reloaded = true;
    }
    options.ReadOnly = false;
    result.Outcome = TLeaveReadOnly::lrLeft;
    return result;
}

void EnterReadOnly(TOpenAccount& account, TOptions& options) {
    // Skipped when already read-only, so leaving and re-entering without edits writes nothing.
    if (!options.ReadOnly)
        options.Save(account.SettingsFile());
    account.UnlockAccountFile();
    options.ReadOnly = true;
}

} // namespace kv
