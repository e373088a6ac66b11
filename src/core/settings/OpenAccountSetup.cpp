/*
 * Makes a file the open account by putting its folder, name, password and method into the account.
 * For a non-temporary file found among the known accounts, it also records the file as the global
 * last account. Finally it saves the global options and loads the account's own options.
 */
#include "core/settings/OpenAccountSetup.h"

#include "core/settings/AccountRegistry.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"

#include <QFileInfo>

namespace kv {

void SetOpenAccount(TOpenAccount& account, TGlobalOptions& global, TOptions& options, const QString& fileName,
                    const QByteArray& password, const QString& method, bool temporary) {
    const QFileInfo file(fileName);
    account.SetFolder(file.absolutePath());
    account.SetName(file.completeBaseName());
    account.SetPassword(password);
    account.SetMethod(method);

    const TFolders& folders = global.Folders();
    if (!temporary) {
        TIniFile settings;
        settings.Load(folders.GlobalSettingsFile());
        const QString absolute = file.absoluteFilePath();
        for (const QString& known : AllAccounts(folders, settings)) {
            // Both sides are made absolute, so a relative entry in the known accounts still
            // matches.
            if (QFileInfo(known).absoluteFilePath() == absolute) {
                global.LastAccountName = absolute;
                break;
            }
        }
    }
    // The global options are saved even for temporary or unknown files, whose LastAccountName
    // stays as it was.
    global.Save(folders.GlobalSettingsFile());
    options.SetDefaultLanguage(global.DefaultLanguage);
    options.Load(account.SettingsFile());
}

} // namespace kv
