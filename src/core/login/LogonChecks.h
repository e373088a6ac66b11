#pragma once

#include "core/login/LogonWithoutDialog.h"
#include "core/storage/AccountChecks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv {

class TIniFile;
struct TFolders;

// The accounts the log-on dialog offers: the names shown in the drop-down and, in the same
// order, the full path of each file.
struct TLogonAccountList {
    QStringList Names;
    QStringList Paths;
    int Selected = -1; // -1: nothing selected

    QString SelectedPath() const { return Selected >= 0 && Selected < Paths.size() ? Paths[Selected] : QString(); }
};

// Every known account (sorted by name), with the one named by `lastAccountName` (a path; its
// file name without extension is compared without regard to case) selected, else the first.
TLogonAccountList FillAccountList(const TFolders& folders, const TIniFile& settings, const QString& lastAccountName);

// The list of a dialog fixed to one account file (named on the command line): the argument
// with the extension ".pwd", the program folder in front of a bare name, as an absolute path;
// the only entry, selected.
TLogonAccountList FixedAccountList(const QString& argument, const TFolders& folders);

// The list of the lock dialog: only the open account, selected.
TLogonAccountList LockAccountList(const QString& accountName, const QString& accountFile);

// OK is enabled only while both the account drop-down and the password hold text.
bool LogonOkEnabled(const QString& accountText, const QString& password);

// True when two entries have the same name (compared without regard to case). The list is
// sorted by name, so only neighbours are compared.
bool HasDuplicateAccountNames(const QStringList& names);

// The language the dialog takes for the account file `accountPath`: "Common"/"Language" of
// the settings file beside it (default `defaultLanguage`), or `defaultLanguage` when there is
// no settings file.
QString LogonLanguageFor(const QString& accountPath, const QString& defaultLanguage);

// What the OK button of the dialog hands to the checks.
struct TLogonRequest {
    TLogonAccountList Accounts;
    QString AccountText; // the drop-down's text, named in "msgAccountNotExists"
    QByteArray Password; // as typed
};

// What the checks ask the user or the desktop while they run.
struct TLogonCallbacks {
    // The yes/no question (warning icon) before a file of a newer version is opened.
    std::function<bool(const QString& text)> AskOpenNewer;
    // The user's binary identity for the derived auto-logon password; empty when unreadable.
    std::function<std::optional<QByteArray>()> UserIdentity;
};

// The outcome of OK.
struct TLogonOutcome {
    bool Accepted = false;
    // A refusal: the text for the error box (empty when the user declined a question) and its
    // key in the "frmLogin" section.
    QString Error;
    QString ErrorKey;
    // Duplicate names: the tray icon is hidden before the box is shown.
    bool HideTray = false;
    // The password edit is emptied (a password that did not open the account).
    bool ClearPassword = false;
    // On success: the password that opened the account (the derived one after the shortcut
    // text), the method from the header, and whether the session is read-only with its warning.
    QByteArray Password;
    QString Method;
    bool ReadOnly = false;
    QString Warning;
    QString WarningKey;
};

// The checks of the dialog's OK, in their fixed order: duplicate names, an entry chosen, the
// file exists, not locked elsewhere (skipped while this copy holds the account's lock), an
// account file, its plug-in installed, consent and a ".bak" copy for a file of a newer
// version, the password (the global "AutoLogonShortcutPassword" text, compared without regard
// to case, stands for the derived auto-logon password, then the legacy one; an empty text
// switches this off), and CheckAccountLogon. On success outside lock mode, access state 1 or 3
// makes the session read-only with its warning. Texts come from section "frmLogin". Nothing
// is opened here; `context.Options.ReadOnly` is left as it was.
TLogonOutcome RunLogonChecks(TLogonContext& context, const TLogonRequest& request, const TLogonCallbacks& callbacks);

// The password that opens the account file `file` for a typed one: the typed password, or the
// auto-logon password it stands for when it is the shortcut text (see RunLogonChecks) and
// opens nothing itself. For the restore dialog, which checks the file afterwards.
QByteArray TypedPasswordFor(TPluginHost& plugins, const QString& file, const QByteArray& typed, const QString& shortcut,
                            const std::function<std::optional<QByteArray>()>& identity);

// The refusal of an opening's checks as the log-on dialog words it ("frmLogin" texts); empty
// for a pass or when the user declined a question.
QString OpenCheckText(const TOpenCheckResult& check);

// What the hint button shows: an error box (the account is gone or locked elsewhere) or an
// information box with the hint stored in the header ("strNoHintAvailable" when it is empty).
struct TLogonMessage {
    bool Error = false;
    QString Key;
    QString Text;
};
TLogonMessage AccountHintMessage(const TLogonContext& context, const QString& accountPath, const QString& accountText);

// "Add existing account...": refused with "msgThisAccountIsAlreadyInList" (returned) when an
// account of that name is already known; otherwise the path goes under the first free
// "Account<n>" key of "AdditionalAccounts" ("=" written as "%equal%") and becomes the last
// account. `settings` is the global settings file, changed in memory only.
QString AddExistingAccount(TIniFile& settings, const TFolders& folders, TGlobalOptions& global, const QString& file);

// "Delete selected account from list": true when the account's folder is one of the account
// folders, so it cannot be removed ("msgCanotDeleteAccountFromList").
bool IsInAccountFolder(const QString& accountPath, const TFolders& folders, const TIniFile& settings);
// Removes the first additional account whose path equals `accountPath` (without regard to
// case) and rewrites the section; the file stays. True when one was removed.
bool RemoveAdditionalAccount(TIniFile& settings, const QString& accountPath);

} // namespace kv
