#pragma once

#include "core/storage/FileLock.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kv {

class TPluginHost;

// The outcome of the checks every opening of an account passes, in their fixed order.
enum class TOpenCheck {
    ocOk,
    ocNotExists,       // "msgAccountNotExists"
    ocLockedElsewhere, // "msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked"
    ocNotAccountFile,  // "msgIncorrectAccount"
    ocPluginMissing,   // "msgEncryptionPluginNotFound" (with the method and "strPluginsUrl")
    ocNewerDeclined,   // the user chose not to open a file of a newer version
    ocWrongPassword,   // "msgIncorrectPassword"
};

struct TOpenCheckResult {
    TOpenCheck Result = TOpenCheck::ocOk;
    QString Method; // read from the header once the file is an account file
    TAccessState Access = asFree;
    bool ReadOnly = false;      // access state 1 or 3: open read-only
    QString BackupCopy;         // the ".bak" copy made before a newer file was opened
    QString MessageKey() const; // the language key of a refusal; empty for ocOk
};

// Runs the checks before an account file is opened: it exists; it is not locked elsewhere
// (skipped when `ownLockHeld`, since the program's own lock would count); it is an account
// file; its method's plug-in is available; a file of a newer version is opened only when
// `askOpenNewer` agrees (no callback: refused), after a byte copy to the same name with
// ".bak" (overwriting); the password opens it. A failing plug-in raises EStorageError.
TOpenCheckResult CheckAccountBeforeOpen(TPluginHost& plugins, const QString& fileName, const QByteArray& password,
                                        const std::function<bool()>& askOpenNewer, bool ownLockHeld = false);

} // namespace kv
