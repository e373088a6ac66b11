/*
 * Opens an account from a name or path without showing the log-on dialog. ResolveLogonPath turns
 * the name into a file, CheckAccountLogon runs the refusal checks in a fixed order, and
 * LogonWithoutDialog wraps both. LogonWithoutDialog first switches the text language, then runs
 * the checks, then handles a file of a newer version, and finally calls SetOpenAccount. After that
 * call it puts back the read-only flag and, when asked to, the last account name.
 */
#include "core/login/LogonWithoutDialog.h"

#include "core/settings/AccountRegistry.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/OpenAccountSetup.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/util/AtomicFile.h"

#include <QFileInfo>

namespace kv {
namespace {

const QString kLoginSection = QStringLiteral("frmLogin");

QString LoginText(const QString& key) {
    return GetText(kLoginSection, key);
}

// Any "/" makes the name a path: "work/bank" is opened as given, while "bank" is searched for.
bool HasFolder(const QString& name) {
    return name.contains(QLatin1Char('/'));
}

// Only a name with no suffix gets one: "bank" becomes "bank.pwd" and "bank.dat" stays as it is.
QString WithPwdExtension(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".pwd") : path;
}

// completeBaseName drops only the last suffix, so "/data/my.bank.pwd" gives "/data/my.bank.ini".
QString SettingsFileOf(const QString& accountFile) {
    const QFileInfo info(accountFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
}

} // namespace

QString ResolveLogonPath(const QString& name, const TFolders& folders, const TIniFile& settings) {
    if (HasFolder(name))
        return WithPwdExtension(name);
    // Program is put in front as it stands, with no separator added.
    const QString beside = folders.Program + WithPwdExtension(name);
    // An empty name skips the program folder and falls through to the known accounts.
    if (!name.isEmpty() && QFileInfo(beside).isFile())
        return beside;
    return ResolveAccountPath(name, folders, settings);
}

QString CheckAccountLogon(TLogonContext& context, const QString& name, const QByteArray& password,
                          bool requireAutoLogon) {
    const QString path = ResolveLogonPath(name, context.Folders, context.Settings);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return LoginText(QStringLiteral("msgAccountNotExists")).arg(name + QStringLiteral(".pwd"));
    // In lock mode the access state is never read, so neither the lock refusal nor the read-only
    // switch happens.
    if (!context.LockMode) {
        const TAccessState access = AccountFileAccessState(path);
        if (access == asLockedElsewhere)
            return LoginText(QStringLiteral("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked"));
        // The flag is set on the shared options; LogonWithoutDialog saves it before SetOpenAccount
        // and sets it again afterwards, so it survives the open.
        if (access == asReadOnlyInUse || access == asReadOnlyMedium)
            context.Options.ReadOnly = true;
    }
    if (!IsAccountFile(path))
        return LoginText(QStringLiteral("msgIncorrectAccount"));
    if (requireAutoLogon && ReadAccountType(path) != atAutoLogon)
        return LoginText(QStringLiteral("msgNotAutoLoginAccount")).arg(name);
    const QString method = ReadAccountMethod(path);
    if (!context.Plugins.IsPluginAvailable(method))
        return LoginText(QStringLiteral("msgEncryptionPluginNotFound"))
            .arg(method, GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl")));
    // A storage failure during verification becomes the refusal text instead of escaping to the
    // caller.
    try {
        if (!VerifyAccountPassword(context.Plugins, password, path, method))
            return LoginText(QStringLiteral("msgIncorrectPassword"));
    } catch (const EStorageError& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

bool LogonWithoutDialog(TLogonContext& context, const QString& name, const QByteArray& password, bool requireAutoLogon,
                        const TLogonPrompts& prompts) {
    const auto fail = [&prompts](const QString& text) {
        if (prompts.ShowError)
            prompts.ShowError(text);
        return false;
    };
    const QString path = ResolveLogonPath(name, context.Folders, context.Settings);
    // The dialog's texts follow the account's language from here on.
    const QString settingsFile = path.isEmpty() ? QString() : SettingsFileOf(path);
    // The language is set before the checks so that refusal texts come in the account's language;
    // "eng.lng" is used when the key is missing, and the global default when there is no settings
    // file.
    if (!settingsFile.isEmpty() && QFileInfo(settingsFile).isFile()) {
        TIniFile accountSettings;
        accountSettings.Load(settingsFile);
        Language()->SetCurrentLanguage(accountSettings.ReadString(QStringLiteral("Common"), QStringLiteral("Language"),
                                                                  QStringLiteral("eng.lng")));
    } else {
        Language()->SetCurrentLanguage(context.Global.DefaultLanguage);
    }

    const QString refusal = CheckAccountLogon(context, name, password, requireAutoLogon);
    // The refusal is shown through ShowError when it is set; without it the log-on just fails
    // silently.
    if (!refusal.isEmpty())
        return fail(refusal);
    if (IsNewerAccountFile(path)) {
        const QString question = LoginText(QStringLiteral("msgAccountCreatedInNewVersion"));
        // A missing AskOpenNewer counts as "no", and declining returns false with no message
        // shown.
        if (!prompts.AskOpenNewer || !prompts.AskOpenNewer(question))
            return false;
        const QFileInfo info(path);
        // The backup sits beside the account with ".bak" in place of the suffix and is written
        // from the file's raw bytes. If writing fails, the account is not opened.
        const QString backup =
            info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bak");
        QString error;
        if (!WriteFileAtomically(backup, ReadAccountFileBytes(path), &error))
            return fail(error);
    }
    // Both values are taken before SetOpenAccount, which may change them, so they can be restored
    // afterwards.
    const bool readOnly = context.Options.ReadOnly;
    const QString lastAccount = context.Global.LastAccountName;
    SetOpenAccount(context.Account, context.Global, context.Options, path, password, ReadAccountMethod(path), false);
    // The saved name is restored only when the option is on and the open actually changed the
    // name; only then is the global settings file written.
    if (context.Global.DoNotRememberLastAutoLoginAccount && context.Global.LastAccountName != lastAccount) {
        context.Global.LastAccountName = lastAccount;
        context.Global.Save(context.Folders.GlobalSettingsFile());
    }
    context.Options.ReadOnly = readOnly;
    return true;
}

} // namespace kv
