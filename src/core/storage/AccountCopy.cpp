/*
 * Copies the open account's file and its settings file into a folder, each through a temporary
 * file that replaces the target only on commit. CopyAccountFiles checks the exclusive lock first,
 * then copies the two files independently, so a failed account copy does not stop the settings
 * copy.
 */
#include "core/storage/AccountCopy.h"

#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kv {
namespace {

// Copies in blocks so an account with a large attachment store is never held whole twice.
constexpr qint64 kCopyBlock = 64 * 1024;

} // namespace

bool CopyFileIntoFolder(const QString& source, const QString& targetFolder) {
    if (targetFolder.isEmpty())
        return false;
    QFile input(source);
    if (!QFileInfo(source).isFile() || !input.open(QIODevice::ReadOnly))
        return false;
    if (!MakeOwnFolder(targetFolder))
        return false;
    const QString target = QDir(targetFolder).filePath(QFileInfo(source).fileName());
    // Checked after the folder exists, so copying a file into its own folder is refused instead of
    // replacing it with itself.
    if (IsSameFile(source, target))
        return false;
    QSaveFile output(target);
    // The target may be a read-only file: it is replaced by the rename, never written into.
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    while (!input.atEnd()) {
        block = input.read(kCopyBlock);
        // An empty block without an error is no failure; the loop ends at the next end check.
        if (block.isEmpty() && input.error() != QFileDevice::NoError) {
            output.cancelWriting();
            return false;
        }
        // A short write discards the temporary file, leaving any existing target as it was.
        if (output.write(block) != block.size()) {
            output.cancelWriting();
            return false;
        }
    }
    // An error that ended the loop through atEnd also discards the copy.
    if (input.error() != QFileDevice::NoError) {
        output.cancelWriting();
        return false;
    }
    output.setPermissions(input.permissions());
    // Only the commit's outcome decides the result.
    return output.commit();
}

TAccountCopyResult CopyAccountFiles(const TOpenAccount& account, const QString& targetFolder) {
    TAccountCopyResult result;
    const QString accountFile = account.AccountFile();
    // Skipped while this program holds the lock, which would otherwise count as a lock held
    // elsewhere.
    if (!account.IsAccountFileLocked() && AccountFileAccessState(accountFile) == asLockedElsewhere) {
        result.Outcome = TAccountCopyOutcome::acLockedElsewhere;
        return result;
    }
    // A failure is recorded and the settings copy is still tried.
    if (!CopyFileIntoFolder(accountFile, targetFolder))
        result.FailedSources.append(accountFile);
    const QString settingsFile = account.SettingsFile();
    if (QFileInfo::exists(settingsFile) && !CopyFileIntoFolder(settingsFile, targetFolder))
        result.FailedSources.append(settingsFile);
    // For example, one failed copy gives acFailed with that single path listed.
    result.Outcome = result.FailedSources.isEmpty() ? TAccountCopyOutcome::acCopied : TAccountCopyOutcome::acFailed;
    return result;
}

} // namespace kv
