#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// Why a destination is refused, in the order the checks run.
enum TDestinationProblem {
    dpNone,
    dpIncorrectPath,      // "msgIncorrectPath"
    dpNotEnoughFreeSpace, // "msgNotEnoughFreeSpace"
    dpWriteProtected,     // "msgDriveIsWriteProtected"
    dpCannotMoveAccounts, // "msgImpossibleToMoveAccounts"
};

// The message key of a problem ("frmInstallOnRemovableDeviceWizard"); empty for dpNone.
QString DestinationMessageKey(TDestinationProblem problem);

// An absolute path: begins with "/" and holds no NUL (every other character may appear in a
// file name here).
bool IsValidDestinationPath(const QString& path);

// The folder itself when it exists, else its nearest existing parent: where the copy's
// folders will be made.
QString ExistingBase(const QString& path);

// Free bytes for an unprivileged writer on the file system of `path` (or of its nearest
// existing parent); -1 when unknown.
qint64 FreeBytes(const QString& path);

// Whether a file can be made in `folder` (or its nearest existing parent): a file with a
// fresh random name is created exclusively and removed again, so no file of the user is
// touched.
bool CanWriteTo(const QString& folder);

// Accounts can be moved when no program holds any of them: not this one's open session
// (its own lock counts) and no other copy; a read-only medium counts as held, since the
// source could not be deleted.
bool CanMoveAccounts(const QStringList& accountFiles);

// The checks of the destination page in their order: path, free space against
// `requiredBytes`, write test, and with `moveAccounts` whether the accounts can be moved.
TDestinationProblem CheckDestination(const QString& destination, qint64 requiredBytes, bool moveAccounts,
                                     const QStringList& accountFiles);

} // namespace kv
