/*
 * Holds the log-on dialog's logic without widgets: the account list for each way the dialog opens,
 * the checks behind OK, the hint button, and adding or removing "AdditionalAccounts" entries.
 * RunLogonChecks is the main path. It refuses early on duplicate names, a missing file or a failed
 * open check. It then tries the typed password and, when that one is wrong, the auto-logon
 * password the typed text may stand for, and reports read-only access on success. Error texts come
 * from the "frmLogin" section through LoginText, and Refuse packs a key and a text into a refused
 * outcome.
 */
#include "core/login/LogonChecks.h"

#include "core/login/AutoLogon.h"
#include "core/settings/AccountRegistry.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/AccountChecks.h"
#include "core/storage/AccountFile.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/StorageError.h"

#include <QDir>
#include <QFileInfo>

namespace kv {
namespace {

const QString kLoginSection = QStringLiteral("frmLogin");

QString LoginText(const QString& key) {
    return GetText(kLoginSection, key);
}

// A refusal leaves Accepted false. Key and text are set separately because some texts carry
// arguments or come from elsewhere.
TLogonOutcome Refuse(const QString& key, const QString& text) {
    TLogonOutcome outcome;
    outcome.ErrorKey = key;
    outcome.Error = text;
    return outcome;
}

// The plain form: the text is the key's own "frmLogin" text.
TLogonOutcome Refuse(const QString& key) {
    return Refuse(key, LoginText(key));
}

} // namespace

TLogonAccountList FillAccountList(const TFolders& folders, const TIniFile& settings, const QString& lastAccountName) {
    TLogonAccountList list;
    // Names[i] always belongs to Paths[i]; the order is AllAccounts'.
    list.Paths = AllAccounts(folders, settings);
    for (const QString& path : list.Paths)
        list.Names << QFileInfo(path).completeBaseName();
    if (list.Paths.isEmpty())
        return list;
    // With any account present the first is selected, unless the last used name matches one: a
    // last account "/data/Home.pwd" selects the entry named "home".
    list.Selected = 0;
    const QString last = QFileInfo(lastAccountName).completeBaseName();
    if (!last.isEmpty()) {
        for (int i = 0; i < list.Names.size(); ++i) {
            if (list.Names[i].compare(last, Qt::CaseInsensitive) == 0) {
                list.Selected = i;
                break;
            }
        }
    }
    return list;
}

TLogonAccountList FixedAccountList(const QString& argument, const TFolders& folders) {
    // An argument without '/' counts as a bare name in the program folder; folders.Program is put
    // directly in front of it.
    QString path = argument.contains(QLatin1Char('/')) ? argument : folders.Program + argument;
    const QFileInfo info(path);
    // The last extension becomes .pwd: "work.txt" gives "<folder>/work.pwd", and "work" gives
    // "<folder>/work.pwd".
    path = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".pwd");
    // The long form: symbolic links and "." or ".." resolved where the file exists.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, and then the absolute path is
    // kept.
    if (!canonical.isEmpty())
        path = canonical;
    TLogonAccountList list;
    list.Paths << path;
    list.Names << QFileInfo(path).completeBaseName();
    list.Selected = 0;
    return list;
}

TLogonAccountList LockAccountList(const QString& accountName, const QString& accountFile) {
    TLogonAccountList list;
    list.Names << accountName;
    list.Paths << accountFile;
    list.Selected = 0;
    return list;
}

bool LogonOkEnabled(const QString& accountText, const QString& password) {
    return !accountText.isEmpty() && !password.isEmpty();
}

bool HasDuplicateAccountNames(const QStringList& names) {
    // Only adjacent entries are compared, so every duplicate is found only in a list sorted by
    // name. An empty or one-entry list has none.
    for (int i = 1; i < names.size(); ++i)
        if (names[i - 1].compare(names[i], Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString LogonLanguageFor(const QString& accountPath, const QString& defaultLanguage) {
    const QFileInfo info(accountPath);
    const QString settingsFile =
        info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
    // An empty path, or no settings file beside the account, gives the default language.
    if (accountPath.isEmpty() || !QFileInfo(settingsFile).isFile())
        return defaultLanguage;
    TIniFile accountSettings;
    accountSettings.Load(settingsFile);
    return accountSettings.ReadString(QStringLiteral("Common"), QStringLiteral("Language"), defaultLanguage);
}

TLogonOutcome RunLogonChecks(TLogonContext& context, const TLogonRequest& request, const TLogonCallbacks& callbacks) {
    // Checked before any file is touched; HideTray tells the caller to hide the tray icon before
    // showing the box.
    if (HasDuplicateAccountNames(request.Accounts.Names)) {
        TLogonOutcome outcome = Refuse(QStringLiteral("msgWarningAccountsWithSameNames"));
        outcome.HideTray = true;
        return outcome;
    }
    const QString notExists = QStringLiteral("msgAccountNotExists");
    const QString path = request.Accounts.SelectedPath();
    // msgAccountNotExists takes the drop-down text as its argument.
    if (path.isEmpty() || !AccountExists(path, context.Folders, context.Settings))
        return Refuse(notExists, LoginText(notExists).arg(request.AccountText));

    // The lock dialog's account is locked by this very copy (or open read-only already): its
    // access state says nothing new.
    const bool ownLock = context.LockMode || context.Account.IsAccountFileLocked();
    // Without an AskOpenNewer callback, a file of a newer version counts as declined.
    const auto askNewer = [&callbacks] {
        return callbacks.AskOpenNewer &&
               callbacks.AskOpenNewer(LoginText(QStringLiteral("msgAccountCreatedInNewVersion")));
    };
    TOpenCheckResult check;
    try {
        check = CheckAccountBeforeOpen(context.Plugins, path, request.Password, askNewer, ownLock);
    } catch (const EStorageError& error) {
        // A storage error gives a refusal with no key, only the exception's text.
        return Refuse(QString(), QString::fromStdString(error.what()));
    }
    switch (check.Result) {
    case TOpenCheck::ocOk:
    // A wrong password is not final yet: it may be the shortcut text.
    case TOpenCheck::ocWrongPassword:
        break;
    case TOpenCheck::ocNewerDeclined:
        // The user declined the newer file: an empty outcome, so no error box is shown.
        return TLogonOutcome();
    case TOpenCheck::ocNotExists:
        return Refuse(notExists, LoginText(notExists).arg(request.AccountText));
    case TOpenCheck::ocPluginMissing:
        return Refuse(check.MessageKey(),
                      LoginText(check.MessageKey())
                          .arg(check.Method, GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl"))));
    // Every other result is refused with its own key's text, without arguments.
    default:
        return Refuse(check.MessageKey());
    }

    // CheckAccountLogon marks the session read-only by itself; here only the outcome says so.
    const bool readOnlyBefore = context.Options.ReadOnly;
    // CheckAccountLogon may set Options.ReadOnly. Each call restores it, so trying several
    // candidates leaves the option as it was, and read-only is reported only through the outcome.
    const auto logonCheck = [&](const QByteArray& password) {
        const QString text = CheckAccountLogon(context, path, password, false);
        context.Options.ReadOnly = readOnlyBefore;
        return text;
    };

    // The shortcut text stands for the auto-logon password of this user.
    QByteArray password = request.Password;
    // Only a password the open check rejected is tried as the shortcut. The opens callback reuses
    // logonCheck, so each candidate runs the full logon check.
    if (check.Result == TOpenCheck::ocWrongPassword)
        password = ShortcutPassword(request.Password, context.Global.AutoLogonShortcutPassword, callbacks.UserIdentity,
                                    [&](const QByteArray& candidate) { return logonCheck(candidate).isEmpty(); });
    // The final candidate is checked once more to get its refusal text. After the shortcut step it
    // is the derived, legacy or typed password.
    const QString refusal = logonCheck(password);
    if (!refusal.isEmpty()) {
        TLogonOutcome outcome = Refuse(QString(), refusal);
        // The refusal arrives as text, so its key is set only when the text equals the
        // incorrect-password text.
        if (refusal == LoginText(QStringLiteral("msgIncorrectPassword")))
            outcome.ErrorKey = QStringLiteral("msgIncorrectPassword");
        // Any refusal at this stage empties the password edit.
        outcome.ClearPassword = true;
        return outcome;
    }

    TLogonOutcome outcome;
    outcome.Accepted = true;
    outcome.Password = password;
    outcome.Method = check.Method;
    // In lock mode the session's state is kept. Otherwise asReadOnlyInUse or asReadOnlyMedium each
    // make the session read-only with its own warning.
    if (!context.LockMode) {
        if (check.Access == asReadOnlyInUse)
            outcome.WarningKey = QStringLiteral("msgLoginInReadOnlyMode");
        else if (check.Access == asReadOnlyMedium)
            outcome.WarningKey = QStringLiteral("msgLoginInReadOnlyMode2");
        outcome.ReadOnly = !outcome.WarningKey.isEmpty();
        if (outcome.ReadOnly)
            outcome.Warning = LoginText(outcome.WarningKey);
    }
    return outcome;
}

QByteArray TypedPasswordFor(TPluginHost& plugins, const QString& file, const QByteArray& typed, const QString& shortcut,
                            const std::function<std::optional<QByteArray>()>& identity) {
    // A file that is not an account file, or one that throws while being checked, opens with no
    // password.
    const auto opens = [&](const QByteArray& password) {
        try {
            return IsAccountFile(file) && VerifyAccountPassword(plugins, password, file, ReadAccountMethod(file));
        } catch (const EStorageError&) {
            return false;
        }
    };
    return ShortcutPassword(typed, shortcut, identity, opens);
}

QString OpenCheckText(const TOpenCheckResult& check) {
    // No key means a pass or a declined question, so there is nothing to show.
    if (check.MessageKey().isEmpty())
        return {};
    // For ocPluginMissing the text's first argument is the method and the second is the
    // "strPluginsUrl" text.
    if (check.Result == TOpenCheck::ocPluginMissing)
        return LoginText(check.MessageKey())
            .arg(check.Method, GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl")));
    return LoginText(check.MessageKey());
}

TLogonMessage AccountHintMessage(const TLogonContext& context, const QString& accountPath, const QString& accountText) {
    TLogonMessage message;
    message.Error = true;
    if (accountPath.isEmpty() || !AccountExists(accountPath, context.Folders, context.Settings)) {
        message.Key = QStringLiteral("msgAccountNotExists");
        message.Text = LoginText(message.Key).arg(accountText);
        return message;
    }
    // A lock this copy holds is not reported; only a lock held elsewhere stops the hint.
    if (!context.Account.IsAccountFileLocked() && AccountFileAccessState(accountPath) == asLockedElsewhere) {
        message.Key = QStringLiteral("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked");
        message.Text = LoginText(message.Key);
        return message;
    }
    message.Error = false;
    QString hint;
    try {
        hint = ReadAccountHint(accountPath);
    } catch (const EStorageError&) {
        // A file that is no account file has no hint to show.
    }
    // An empty hint, or one whose read threw, shows strNoHintAvailable in an information box.
    if (hint.isEmpty()) {
        message.Key = QStringLiteral("strNoHintAvailable");
        message.Text = LoginText(message.Key);
    } else {
        message.Text = hint;
    }
    return message;
}

QString AddExistingAccount(TIniFile& settings, const TFolders& folders, TGlobalOptions& global, const QString& file) {
    const QString name = QFileInfo(file).completeBaseName();
    // Names are compared as file names without extension and without regard to case, so "Home.pwd"
    // in another folder still counts as taken.
    for (const QString& known : AllAccounts(folders, settings))
        if (QFileInfo(known).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("msgThisAccountIsAlreadyInList");
    const QString section = QStringLiteral("AdditionalAccounts");
    int index = 0;
    // The first free index is used: with Account0 and Account2 present, the new entry goes under
    // Account1.
    while (settings.ValueExists(section, QStringLiteral("Account%1").arg(index)))
        ++index;
    QString value = file;
    // RemoveAdditionalAccount turns "%equal%" back into "=" before comparing.
    value.replace(QStringLiteral("="), QStringLiteral("%equal%"));
    settings.WriteString(section, QStringLiteral("Account%1").arg(index), value);
    // The new account becomes the last one, so FillAccountList selects it the next time.
    global.LastAccountName = file;
    return QString();
}

bool IsInAccountFolder(const QString& accountPath, const TFolders& folders, const TIniFile& settings) {
    const QString folder = QFileInfo(accountPath).absolutePath();
    // A trailing slash is added on both sides so that "/a/b" and "/a/b/" compare equal; the
    // comparison ignores case.
    const auto withSlash = [](QString path) {
        return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    };
    for (const QString& searched : AccountFolders(folders, settings))
        if (withSlash(searched).compare(withSlash(folder), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool RemoveAdditionalAccount(TIniFile& settings, const QString& accountPath) {
    const QString section = QStringLiteral("AdditionalAccounts");
    QStringList entries;
    bool removed = false;
    // Values are unescaped before comparing, and the kept entries hold the unescaped paths. Only
    // the first match is dropped, so a second equal entry stays.
    for (const auto& [key, raw] : settings.SectionValues(section)) {
        QString path = raw;
        path.replace(QStringLiteral("%equal%"), QStringLiteral("="));
        if (!removed && path.compare(accountPath, Qt::CaseInsensitive) == 0)
            removed = true;
        else
            entries << path;
    }
    // The section is rewritten only when an entry was removed.
    if (removed)
        WriteAdditionalAccounts(settings, entries);
    return removed;
}

} // namespace kv
