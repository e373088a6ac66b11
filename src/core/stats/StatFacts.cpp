/*
 * Gathers the facts the statistics report states beyond the tree itself. CollectStatFacts resolves
 * the backup folder from the account options, lists the account's backups there, and passes their
 * full paths together with the tree to AccountCreationDay. It then copies the account type,
 * encryption method, auto log-on flag and plug-in count, and every group template that loads.
 */
#include "core/stats/StatFacts.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/Options.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/Backups.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/GroupTemplates.h"
#include "core/tree/Tree.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

QDate AccountCreationDay(const QString& accountFile, const QStringList& backupPaths, const TKVTree& tree) {
    QDate earliest;
    // Keeps the earliest valid day seen and ignores invalid ones, so with no valid input the
    // result stays an invalid QDate.
    const auto consider = [&earliest](const QDate& day) {
        if (day.isValid() && (!earliest.isValid() || day < earliest))
            earliest = day;
    };
    const auto fileDay = [](const QString& path) {
        const QFileInfo info(path);
        const QDateTime born = info.birthTime();
        // Falls back to the last modification time where no birth time is known; a missing file
        // gives invalid times and so no day.
        return (born.isValid() ? born : info.lastModified()).date();
    };
    consider(fileDay(accountFile));
    for (const QString& path : backupPaths)
        consider(fileDay(path));
    // Visits every node in pre-order from the first. A LastChanged of 0 or less counts as unknown
    // and adds no day.
    for (TNodeId id = tree.NextPreOrder(kNoNode); id != kNoNode; id = tree.NextPreOrder(id)) {
        const double changed = tree.LastChanged(id);
        if (changed > 0)
            consider(FromDayNumber(changed).date());
    }
    return earliest;
}

TStatFacts CollectStatFacts(const TOpenAccount& account, const TKVTree& tree, const TOptions& options,
                            const TGlobalOptions& global, const TFolders& folders, const TPluginHost& plugins,
                            bool autoRun) {
    TStatFacts facts;
    facts.AccountType = account.Type();
    const QString backupFolder = BackupPolicyFrom(options, folders).Folder;
    QStringList backups;
    for (const QString& name : ListBackups(backupFolder, account.Name()))
        backups << QDir(backupFolder).filePath(name);
    facts.BackupCount = int(backups.size());
    facts.AccountCreated = AccountCreationDay(account.AccountFile(), backups, tree);
    facts.AutoRun = autoRun;
    facts.AutoEnter = global.AutoLogonEnabled;
    facts.EncryptionMethod = account.Method();
    facts.EncryptionPluginCount = int(plugins.ListEncryptionPlugins().size());
    const TGroupTemplates templates = TGroupTemplates::ForFolders(folders);
    for (const QString& name : templates.List()) {
        TStatTemplate entry{name, {}};
        // A template that fails to load is left out of the report and of any count.
        if (templates.Load(name, entry.Entry))
            facts.Templates << entry;
    }
    return facts;
}

} // namespace kv
