/*
 * Maps each refusal of the pre-open checks to its language key and runs those checks in a fixed
 * order, stopping at the first that fails. The returned result keeps whatever the earlier checks
 * filled in (access state, read-only flag, method, backup path), so after a refusal the fields of
 * later checks are still at their defaults.
 */
#include "core/storage/AccountChecks.h"

#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/util/AtomicFile.h"

#include <QFileInfo>

namespace kv {

QString TOpenCheckResult::MessageKey() const {
    switch (Result) {
    case TOpenCheck::ocOk:
    // A declined newer file gets no message, like success, since the user chose it.
    case TOpenCheck::ocNewerDeclined:
        return QString();
    case TOpenCheck::ocNotExists:
        return QStringLiteral("msgAccountNotExists");
    case TOpenCheck::ocLockedElsewhere:
        return QStringLiteral("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked");
    case TOpenCheck::ocNotAccountFile:
        return QStringLiteral("msgIncorrectAccount");
    case TOpenCheck::ocPluginMissing:
        return QStringLiteral("msgEncryptionPluginNotFound");
    case TOpenCheck::ocWrongPassword:
        return QStringLiteral("msgIncorrectPassword");
    }
    return QString();
}

TOpenCheckResult CheckAccountBeforeOpen(TPluginHost& plugins, const QString& fileName, const QByteArray& password,
                                        const std::function<bool()>& askOpenNewer, bool ownLockHeld) {
    TOpenCheckResult result;
    // Sets the outcome and returns a copy of the result with the fields gathered so far.
    const auto refuse = [&result](TOpenCheck why) {
        result.Result = why;
        return result;
    };
    if (!QFileInfo(fileName).isFile())
        return refuse(TOpenCheck::ocNotExists);
    if (!ownLockHeld) {
        result.Access = AccountFileAccessState(fileName);
        if (result.Access == asLockedElsewhere)
            return refuse(TOpenCheck::ocLockedElsewhere);
        // Both the in-use and the read-only-medium states open the account read-only.
        result.ReadOnly = result.Access == asReadOnlyInUse || result.Access == asReadOnlyMedium;
    }
    if (!IsAccountFile(fileName))
        return refuse(TOpenCheck::ocNotAccountFile);
    result.Method = ReadAccountMethod(fileName);
    if (!plugins.IsPluginAvailable(result.Method))
        return refuse(TOpenCheck::ocPluginMissing);
    if (IsNewerAccountFile(fileName)) {
        // With no callback the newer file counts as declined.
        if (!askOpenNewer || !askOpenNewer())
            return refuse(TOpenCheck::ocNewerDeclined);
        const QFileInfo info(fileName);
        // The last suffix is replaced: "/data/mine.kva" gives "/data/mine.bak", overwriting any
        // earlier copy.
        result.BackupCopy = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bak");
        QString error;
        // A failed copy throws rather than refusing, so a newer file is never opened without its
        // backup.
        if (!WriteFileAtomically(result.BackupCopy, ReadAccountFileBytes(fileName), &error))
            throw EStorageError(error.toStdString());
    }
    // The password is checked last, so the backup copy exists even when the password then fails.
    if (!VerifyAccountPassword(plugins, password, fileName, result.Method))
        return refuse(TOpenCheck::ocWrongPassword);
    return result;
}

} // namespace kv
