#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace kv {

class TGlobalOptions;
class TIniFile;
class TBackupViewCopy;
class TOpenAccount;
class TOptions;
class TPluginHost;
struct TFolders;

// What a log-on works with: the plug-ins, the open account and the options it sets, the
// folders and the global settings file as read (for the known accounts).
struct TLogonContext {
    TPluginHost& Plugins;
    TOpenAccount& Account;
    TGlobalOptions& Global;
    TOptions& Options;
    const TFolders& Folders;
    const TIniFile& Settings;
    // Not in lock mode the access state is taken and may make the session read-only.
    bool LockMode = false;
    // A backup the log-on chose to view read-only: its private copy is the account to open, and
    // the session keeps it until the account is left.
    std::shared_ptr<TBackupViewCopy> BackupView = nullptr;
    // Called with the log-on dialog's window id each time it is shown (not in lock mode), so the
    // single-instance record can name it while no main window exists. May be unset.
    std::function<void(quint64 windowId)> LogonDialogShown = nullptr;
    // The program was started with the desktop session and asked to start minimised: the
    // first window that opens (the log-on dialog, else the main window) consumes the flag.
    bool StartMinimized = false;
};

// The file of an account given by name or path: a name with a folder gets ".pwd" when it has
// no extension; a bare name is looked for in the program folder first (when that folder holds
// it) and then among the known accounts. Empty when a bare name is not known.
QString ResolveLogonPath(const QString& name, const TFolders& folders, const TIniFile& settings);

// The checks before an account is opened without the dialog, in their fixed order: it exists,
// it is not locked elsewhere (access state 1 or 3 makes the session read-only), it is an
// account file, it is an auto-logon account when `requireAutoLogon`, its plug-in is there, the
// password opens it. Empty when it may be opened, else the text to show ("frmLogin" texts).
QString CheckAccountLogon(TLogonContext& context, const QString& name, const QByteArray& password,
                          bool requireAutoLogon);

// What LogonWithoutDialog asks and shows through its caller.
struct TLogonPrompts {
    std::function<void(const QString&)> ShowError;
    // The yes/no question before a file of a newer version is opened; no answer means no.
    std::function<bool(const QString&)> AskOpenNewer;
};

// Opens the account without the log-on dialog: the language of the account's settings file,
// the checks (a refusal is shown through `prompts.ShowError`), the question for a file of a
// newer version (yes keeps a ".bak" copy first), then SetOpenAccount. The last account name is
// remembered unless "DoNotRememberLastAutoLoginAccount" is on. True when the account is open.
bool LogonWithoutDialog(TLogonContext& context, const QString& name, const QByteArray& password, bool requireAutoLogon,
                        const TLogonPrompts& prompts);

} // namespace kv
