#pragma once

#include "core/settings/Folders.h"
#include "core/settings/IniFile.h"

#include <QString>
#include <QStringList>

namespace kv {

// The known accounts: ".pwd" files in the account folders and the additional accounts that
// "Korvex.ini" lists. `settings` is the global settings file as read into memory.
//
// Account folders, without trailing "/", in this order: documents + "Korvane", data +
// "Accounts", program + "Accounts" (unless already listed), then the "SearchDirectories"
// values in file order. In portable mode only program + "Accounts".
QStringList AccountFolders(const TFolders& folders, const TIniFile& settings);

// The first three account folders cannot be removed or changed by the user.
inline constexpr int kPredefinedAccountFolders = 3;

// Full paths of accounts outside the account folders ("AdditionalAccounts", "=" stored as
// "%equal%"); entries whose file does not exist are left out. Empty in portable mode.
QStringList AdditionalAccounts(const TFolders& folders, const TIniFile& settings);

// Replaces the "AdditionalAccounts" section by `accounts` under "Account0", "Account1", ...
void WriteAdditionalAccounts(TIniFile& settings, const QStringList& accounts);

// Every known account file: the "*.pwd" files of every account folder, then the additional
// accounts not yet listed (compared without regard to case), sorted by file name and, for equal
// names, by folder.
QStringList AllAccounts(const TFolders& folders, const TIniFile& settings);

// Whether an account of this name exists. ".pwd" is added when the name has no extension; a
// name with a folder must exist as given; a bare name exists when an account folder, or the
// folder of an additional account, holds it.
bool AccountExists(const QString& name, const TFolders& folders, const TIniFile& settings);

// The file of an account name: a name with a folder gets ".pwd" (when it has no extension); a
// bare name is the first of AllAccounts whose file name without extension equals it without
// regard to case. Empty when a bare name is not known.
QString ResolveAccountPath(const QString& name, const TFolders& folders, const TIniFile& settings);

// The name proposed for a new account: `portableName` in portable mode, else `name`; while an
// account of AllAccounts has it, `name` + " (2)", " (3)" ... The texts come from the language
// file ("strNewPortableAccount", "strNewAccount").
QString NewAccountName(const TFolders& folders, const TIniFile& settings, const QString& name,
                       const QString& portableName);

} // namespace kv
