#pragma once

#include <QString>
#include <QStringList>

namespace kv {

class TOpenAccount;

// How copying the open account's files ended.
enum class TAccountCopyOutcome {
    acCopied,          // the account file and its settings file are in the target folder
    acLockedElsewhere, // another program holds the file exclusively; nothing was copied
    acFailed,          // at least one copy failed; FailedSources names them
};

struct TAccountCopyResult {
    TAccountCopyOutcome Outcome = TAccountCopyOutcome::acFailed;
    QStringList FailedSources; // the source path of every failed copy, in order
};

// Copies `source` into `targetFolder` under its own name: the folder is created with its
// parents, the bytes go to a temporary file there that is renamed over the target (so an
// existing target, read-only or not, is replaced whole or not at all), with the source's
// permissions. Refuses a target that is the source itself. False on any failure.
bool CopyFileIntoFolder(const QString& source, const QString& targetFolder);

// Copies the open account's file, then its settings file, into `targetFolder`. The program's
// own lock stays held throughout (locks are advisory; reading needs no release). When this
// copy holds no lock and the file is locked exclusively elsewhere (access state 2) nothing is
// copied. A settings file that does not exist yet is no failure: there is nothing to copy.
TAccountCopyResult CopyAccountFiles(const TOpenAccount& account, const QString& targetFolder);

} // namespace kv
