/*
 * Validates the new-account wizard's name, folder and password, giving a language key for the
 * first rule broken or an empty text. It then creates the account: CreateNewAccount calibrates key
 * derivation and writes the account file and its sibling .ini through WriteNewAccountFile. Only
 * after that succeeds does it update the global settings file. The folder dialog's checks and its
 * writing of the SearchDirectories section share the same trailing-slash trimming, so "/a/b/" and
 * "/a/b" count as one folder.
 */
#include "core/settings/NewAccount.h"

#include "core/settings/AccountRegistry.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/KeyDerivation.h"
#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kv {
namespace {

// Chops every trailing '/' but keeps a lone root: "/x//" becomes "/x" and "/" stays "/", since the
// size > 1 test stops before the string empties.
QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString TrimmedAccountName(const QString& name) {
    return name.trimmed();
}

QString CheckNewAccountName(const QString& name, const QString& folder, const TFolders& folders,
                            const TIniFile& settings) {
    const QString trimmed = TrimmedAccountName(name);
    // The untrimmed name is tested here, so "   " passes this check and is refused just below as
    // msgBadAccountName.
    if (name.isEmpty())
        return QStringLiteral("msgPleaseEnterAccountName");
    static const QString forbidden = QStringLiteral("/\\<>\"|*?:");
    // Control characters (below 0x20, and DEL) are refused along with the forbidden set, so "a:b"
    // or a name holding a tab gives msgBadAccountName.
    if (trimmed.isEmpty() || std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
            return forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f;
        }))
        return QStringLiteral("msgBadAccountName");
    const QString file = trimmed + QStringLiteral(".pwd");
    // A file of that name in the chosen folder clashes even when it is no known account. While no
    // folder is chosen, only the known accounts are checked.
    if ((!folder.isEmpty() && QFileInfo::exists(WithoutTrailingSlash(folder) + QLatin1Char('/') + file)) ||
        AccountExists(trimmed, folders, settings))
        return QStringLiteral("msgAccountAlreadyExists");
    return QString();
}

bool IsValidFolderPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    // Only absolute paths without control characters pass; length limits are left to callers such
    // as CheckAccountFolder.
    return std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString CheckAccountFolder(const QString& folder) {
    if (folder.isEmpty())
        return QStringLiteral("msgSelectAccountPath");
    if (folder.size() > kMaxAccountFolderLength || !IsValidFolderPath(folder))
        return QStringLiteral("msgIncorrectPath");
    return QString();
}

QString CheckMasterPassword(const QString& password, const QString& confirmation) {
    if (password.isEmpty())
        return QStringLiteral("msgPasswordBlank");
    if (password != confirmation)
        return QStringLiteral("msgPasswordNotConfirmed");
    return QString();
}

QString DocumentsAccountFolder(const TFolders& folders) {
    // Plain concatenation: the result is a subfolder only when folders.Documents ends in '/'.
    return folders.Documents + QStringLiteral("Korvane");
}

QString DataAccountFolder(const TFolders& folders) {
    return folders.Data + QStringLiteral("Accounts");
}

QString TNewAccount::FileName() const {
    // The folder's trailing '/' is cut first, so folder "/home/u/" with name "a" gives
    // "/home/u/a.pwd" without a doubled slash.
    return WithoutTrailingSlash(Folder) + QLatin1Char('/') + Name + QStringLiteral(".pwd");
}

bool WriteNewAccountFile(TPluginHost& plugins, const QString& fileName, const QByteArray& password,
                         const QString& method, TAccountType type, const QString& hint,
                         const std::function<bool(const QString&)>& askRetryFreeSpace) {
    // Refusing an existing file keeps a new account from overwriting another account's data.
    if (QFileInfo::exists(fileName))
        throw EStorageError("The account file exists already");
    if (!MakeOwnFolder(QFileInfo(fileName).absolutePath()))
        throw EStorageError("Cannot create the account's folder");
    TAccountFileContent content;
    content.Password = password;
    content.Payload = EmptyAccountPayload();
    content.Method = method;
    content.Type = type;
    // The hint is dropped for every type other than atStandard.
    content.Hint = type == atStandard ? hint : QString();
    TStorageEnvironment env;
    env.Plugins = &plugins;
    env.AskRetryFreeSpace = askRetryFreeSpace;
    const bool written = WriteAccountFile(env, fileName, content, false);
    // The local copy of the password is overwritten with zeros once WriteAccountFile returns.
    content.Password.fill('\0');
    // The .ini is written only after the account file was written, so a write the user gave up on
    // leaves no settings file behind.
    if (written)
        WriteNewAccountSettings(fileName);
    return written;
}

void WriteNewAccountSettings(const QString& accountFile) {
    const QFileInfo account(accountFile);
    // The .ini sits beside the account file under the same complete base name: "/d/My.acc.pwd"
    // gives "/d/My.acc.ini".
    const QString settingsFile = account.absolutePath() + QLatin1Char('/') + account.completeBaseName() + ".ini";
    // Settings the user already has (an account made again under an old name) stay as they are.
    if (QFileInfo::exists(settingsFile))
        return;
    TIniFile settings;
    settings.WriteInteger(QStringLiteral("Common"), QStringLiteral("ClipBoardClearInterval"),
                          kNewAccountClipboardClearSeconds);
    settings.Save(settingsFile);
}

bool CreateNewAccount(TPluginHost& plugins, TGlobalOptions& global, const TNewAccount& account,
                      const TNewAccountChoices& choices, const std::function<bool(const QString&)>& askRetryFreeSpace) {
    const QString file = account.FileName();
    // New accounts get a key derivation measured for this machine.
    CalibrateKeyDerivation(plugins, global, account.Method);
    if (!WriteNewAccountFile(plugins, file, account.Password, account.Method, account.Type, account.Hint,
                             askRetryFreeSpace))
        return false;

    const TFolders& folders = global.Folders();
    const QString settingsFile = folders.GlobalSettingsFile();
    TIniFile settings;
    settings.Load(settingsFile);
    // Known folders are compared without regard to case after trimming slashes, so
    // "/Data/Accounts/" matches "/data/accounts".
    const QString folder = WithoutTrailingSlash(account.Folder);
    const QStringList known = AccountFolders(folders, settings);
    const bool inKnownFolder = std::any_of(known.cbegin(), known.cend(), [&](const QString& listed) {
        return WithoutTrailingSlash(listed).compare(folder, Qt::CaseInsensitive) == 0;
    });
    // Portable setups never record additional account paths. Otherwise the full file path is
    // appended to the additional accounts and the settings file is saved at once.
    if (!inKnownFolder && !folders.Portable) {
        QStringList extra = AdditionalAccounts(folders, settings);
        extra.append(file);
        WriteAdditionalAccounts(settings, extra);
        settings.Save(settingsFile);
    }
    // LastAccountName holds the full file path, while AutoLogonAccountName below holds only the
    // bare name.
    if (choices.LogOn)
        global.LastAccountName = file;
    if (choices.DefaultAutoLogon) {
        global.AutoLogonAccountName = account.Name;
        global.AutoLogonEnabled = true;
    }
    // The global options are saved on every successful creation, even when neither choice is set.
    global.Save(settingsFile);
    return true;
}

QString NormalizedSearchFolder(const QString& path) {
    return WithoutTrailingSlash(path);
}

QString CheckSearchFolder(const QString& path, const QStringList& listed, int replacing) {
    if (path.isEmpty())
        return QStringLiteral("msgPleaseEnterPath");
    if (!IsValidFolderPath(path))
        return QStringLiteral("msgInvalidPath");
    const QString folder = NormalizedSearchFolder(path);
    // The entry being edited is skipped, so keeping its text unchanged is no duplicate; a negative
    // `replacing` matches no index. This comparison is case-sensitive, unlike the known-folder
    // test in CreateNewAccount.
    for (int i = 0; i < listed.size(); ++i)
        if (i != replacing && NormalizedSearchFolder(listed[i]) == folder)
            return QStringLiteral("msgDirectoryIsAlreadyExists");
    return QString();
}

void WriteSearchDirectories(TIniFile& settings, const QStringList& listed, const TFolders& folders) {
    const QString section = QStringLiteral("SearchDirectories");
    const QString programAccounts = folders.Program + QStringLiteral("Accounts");
    // The section is erased first so folders removed from the list also vanish from the file.
    settings.EraseSection(section);
    // Places 0 and 1 are never written; place 2 becomes Dir0 and place 5 becomes Dir3. A skipped
    // program-Accounts entry's number is not given to the next entry.
    for (int place = 2; place < listed.size(); ++place) {
        if (NormalizedSearchFolder(listed[place]).compare(programAccounts, Qt::CaseInsensitive) == 0)
            continue;
        settings.WriteString(section, QStringLiteral("Dir%1").arg(place - 2), listed[place]);
    }
}

} // namespace kv
