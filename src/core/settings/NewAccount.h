#pragma once

#include "core/storage/AccountHeader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv {

class TGlobalOptions;
class TIniFile;
class TPluginHost;
struct TFolders;

// The rules of the new-account wizard and of the folder list. Each check gives the language key
// (section "frmAddAccountWizard" or "frmSearchDirectories") of its refusal, or an empty text.

inline constexpr int kMaxAccountNameLength = 50;
inline constexpr int kMaxAccountFolderLength = 255;
inline constexpr int kMaxMasterPasswordLength = 100;
inline constexpr int kMaxHintLength = 40;

// The name typed for a new account, blanks around it removed.
QString TrimmedAccountName(const QString& name);

// The name: not empty ("msgPleaseEnterAccountName"), not only blanks and none of / \ < > " | * ? :
// ("msgBadAccountName"), and no account of that name yet, neither in `folder` nor among the
// known accounts ("msgAccountAlreadyExists").
QString CheckNewAccountName(const QString& name, const QString& folder, const TFolders& folders,
                            const TIniFile& settings);

// A folder typed for an account: a valid path is absolute (begins with "/"), holds no NUL
// and no other control character (the global settings file keeps one path per line).
bool IsValidFolderPath(const QString& path);

// The wizard's own folder: not empty ("msgSelectAccountPath") and valid ("msgIncorrectPath").
QString CheckAccountFolder(const QString& folder);

// The master password and its confirmation: not empty ("msgPasswordBlank"), equal
// ("msgPasswordNotConfirmed").
QString CheckMasterPassword(const QString& password, const QString& confirmation);

// The folders the wizard offers first: documents + "Korvane" and data + "Accounts", without
// trailing "/".
QString DocumentsAccountFolder(const TFolders& folders);
QString DataAccountFolder(const TFolders& folders);

// What a new account is made of.
struct TNewAccount {
    QString Folder; // without trailing "/"
    QString Name;
    QByteArray Password;
    QString Method;
    TAccountType Type = atStandard;
    QString Hint; // kept for standard accounts only

    QString FileName() const;
};

// A copied password leaves the clipboard of a new account after this many seconds.
inline constexpr int kNewAccountClipboardClearSeconds = 30;

// Creates the settings file beside a new account file with the clipboard cleared after
// kNewAccountClipboardClearSeconds; an existing settings file is left alone.
void WriteNewAccountSettings(const QString& accountFile);

// Writes the file of a new, empty account: the payload of an empty tree, no attachments, no
// backup, and its settings file (WriteNewAccountSettings). `askRetryFreeSpace` is asked while
// the free space is too small (true: look again).
// False when the user gave up for lack of space; raises EStorageError as WriteAccountFile does,
// and "The account file exists already" when the file is there.
bool WriteNewAccountFile(TPluginHost& plugins, const QString& fileName, const QByteArray& password,
                         const QString& method, TAccountType type, const QString& hint,
                         const std::function<bool(const QString&)>& askRetryFreeSpace = {});

// What the wizard's finish does besides the autostart entry.
struct TNewAccountChoices {
    bool LogOn = true;             // the new account becomes the last account
    bool DefaultAutoLogon = false; // auto-logon to it at start
};

// The wizard's finish: writes the account file, adds it to the additional accounts when its
// folder is none of the account folders (compared without regard to case), makes it the last
// account and the auto-logon account as chosen, and saves the global settings file. The
// password is not kept. Raises and returns as WriteNewAccountFile does; nothing but the file
// is written when that fails.
bool CreateNewAccount(TPluginHost& plugins, TGlobalOptions& global, const TNewAccount& account,
                      const TNewAccountChoices& choices,
                      const std::function<bool(const QString&)>& askRetryFreeSpace = {});

// --- the folder dialog ---

// A folder as the dialog stores it: trailing "/" removed (the root keeps its "/").
QString NormalizedSearchFolder(const QString& path);

// Adding (`replacing` < 0) or changing the entry `replacing` of `listed` to `path`: empty
// ("msgPleaseEnterPath"), invalid ("msgInvalidPath"), listed already ("msgDirectoryIsAlreadyExists").
QString CheckSearchFolder(const QString& path, const QStringList& listed, int replacing);

// Replaces the "SearchDirectories" section by the dialog's list: every folder from place 2
// on, except program + "Accounts", under "Dir" + (its place - 2).
void WriteSearchDirectories(TIniFile& settings, const QStringList& listed, const TFolders& folders);

} // namespace kv
