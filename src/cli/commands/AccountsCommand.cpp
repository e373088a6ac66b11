#include "commands/AccountsCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "core/settings/AccountRegistry.h"

#include <QFileInfo>

namespace kv::cli {

int TAccountsCommand::Run(const QStringList& arguments) {
    if (!arguments.isEmpty())
        Fail(esUsage, CommandUsage(QStringLiteral("accounts")));
    const TFolders folders = TFolders::Detect();
    TIniFile settings;
    settings.Load(folders.GlobalSettingsFile());
    for (const QString& path : AllAccounts(folders, settings))
        PrintLine(QStringLiteral("%1\t%2").arg(TerminalText(QFileInfo(path).completeBaseName()), TerminalText(path)));
    return esSuccess;
}

} // namespace kv::cli
