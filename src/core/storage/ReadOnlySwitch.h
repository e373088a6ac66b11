#pragma once

#include "core/storage/FileLock.h"

#include <QString>

#include <functional>

namespace kv {

class TOpenAccount;
class TOptions;

// How an attempt to leave read-only mode ended.
enum class TLeaveReadOnly {
    lrLeft,         // the lock is held and the session may change the account
    lrRefused,      // the file cannot be taken now; MessageKey says why, the mode stays
    lrReloadFailed, // the file changed and could not be loaded again; the mode stays
};

struct TLeaveReadOnlyResult {
    TLeaveReadOnly Outcome = TLeaveReadOnly::lrRefused;
    // "msgCannotExitFromReadOnlyMode" (in use or locked elsewhere) or
    // "msgCannotExitFromReadOnlyMode2" (read-only medium) of section "frmMain" when refused.
    QString MessageKey;
    bool Reloaded = false; // the file had changed since it was loaded and was loaded again
};

// Leaves read-only mode. When this copy holds no lock, the file's access state must be free:
// states 1 and 2 and 3 refuse. Then the lock is taken in `mode`. A file that differs from the
// version loaded last (modification time, size, device, inode) was saved by another copy in
// the meantime: `reload` loads it again (checking seal and check value) before anything can
// be edited, so those changes are never overwritten by an older tree. When `reload` fails the
// lock is given back and the session stays read-only. On success options.ReadOnly is cleared.
TLeaveReadOnlyResult LeaveReadOnly(TOpenAccount& account, TOptions& options, TLockMode mode,
                                   const std::function<bool()>& reload);

// Enters read-only mode: the account options are stored while that is still allowed, the
// lock is released and options.ReadOnly is set.
void EnterReadOnly(TOpenAccount& account, TOptions& options);

// The language key (section "frmMain") that refuses leaving read-only mode for an access
// state, empty for asFree.
QString LeaveReadOnlyRefusalKey(TAccessState state);

} // namespace kv
