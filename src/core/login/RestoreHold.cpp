#include "core/login/RestoreHold.h"

#include "core/storage/FileLock.h"

namespace kv {
namespace {

bool HeldElsewhere(const QString& accountFile) {
    const TAccessState state = AccountFileAccessState(accountFile);
    return state == asReadOnlyInUse || state == asLockedElsewhere;
}

} // namespace

bool HoldAccountForRestore(const QString& accountFile, TFileLock& lock) {
    lock.Release();
    if (HeldElsewhere(accountFile))
        return false;
    // Held from here to the end of the move, so no copy takes the file in between.
    if (lock.Acquire(accountFile, TLockMode::lmExclusive))
        return true;
    // Not taken: refused when someone locked it since; else there is nothing to hold.
    return !HeldElsewhere(accountFile);
}

} // namespace kv
