/*
 * Answers the options dialog's test of an auto-logon account. TestAutoLogonAccount briefly gives
 * up this program's own lock on the file when that lock is what blocks the look. It then runs
 * Check and afterwards restores the lock mode it released. Check runs its tests in order and stops
 * at the first failure; a result left at atOk means every test ran passed.
 */
#include "core/login/AutoLogonTest.h"

#include "core/login/AutoLogon.h"
#include "core/storage/AccountFile.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/util/SecureMemory.h"

#include <QFileInfo>

namespace kv {
namespace {

TAutoLogonTestResult Check(TPluginHost& plugins, const QString& file, const std::optional<QByteArray>& identity) {
    TAutoLogonTestResult result;
    // A file that is not an account file and an account of another type both report
    // atNotAutoLogon.
    if (!IsAccountFile(file) || ReadAccountType(file) != atAutoLogon) {
        result.Result = TAutoLogonTest::atNotAutoLogon;
        return result;
    }
    result.Method = ReadAccountMethod(file);
    if (!plugins.IsPluginAvailable(result.Method)) {
        result.Result = TAutoLogonTest::atPluginMissing;
        return result;
    }
    std::optional<QByteArray> derived = identity ? DeriveAutoLogonPassword(*identity) : std::nullopt;
    // No identity, or an empty one, derives no password, so the result stays atOk without a
    // password check.
    if (!derived)
        return result;
    bool opens = false;
    try {
        opens = VerifyAccountPassword(plugins, *derived, file, result.Method);
    } catch (const EStorageError&) {
        opens = false;
    }
    WipeBytes(*derived);
    if (!opens)
        result.Result = TAutoLogonTest::atNotForThisUser;
    return result;
}

} // namespace

TAutoLogonTestResult TestAutoLogonAccount(TPluginHost& plugins, const QString& accountFile, TOpenAccount* open,
                                          const std::optional<QByteArray>& identity) {
    // A file on a read-only medium can still be read: only a holder elsewhere stops the test.
    const auto held = [&] {
        const TAccessState state = AccountFileAccessState(accountFile);
        return state == asReadOnlyInUse || state == asLockedElsewhere;
    };
    TLockMode released = TLockMode::lmNone;
    // Only a lock this copy holds on the same file is released, and only when the file reads as
    // held.
    if (held() && open && open->IsAccountFileLocked() && IsSameFile(open->AccountFile(), accountFile)) {
        released = open->LockMode();
        open->UnlockAccountFile();
    }
    TAutoLogonTestResult result;
    // held() is asked again after any release: if the file is still held, some other holder has
    // it.
    if (held())
        result.Result = TAutoLogonTest::atLocked;
    else
        result = Check(plugins, accountFile, identity);
    if (released != TLockMode::lmNone)
        open->LockAccountFile(released);
    return result;
}

} // namespace kv
