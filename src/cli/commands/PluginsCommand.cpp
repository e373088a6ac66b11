/*
 * Lists the encryption methods one per line, fields separated by tabs. The built-in no-encryption
 * method comes first, then each plugin the host finds in the plugin folder, with fields taken from
 * its GetPluginInfo parts.
 */
#include "commands/PluginsCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "core/storage/PluginHost.h"

namespace kv::cli {

int TPluginsCommand::Run(const QStringList& arguments) {
    // The command takes no arguments; any argument at all is a usage error.
    if (!arguments.isEmpty())
        Fail(esUsage, CommandUsage(QStringLiteral("plugins")));
    PrintLine(QStringLiteral("%1\tNo encryption: compression and the password seal only (obfuscation)")
                  .arg(QLatin1String(kDefaultNoneMethod)));
    TPluginHost plugins(PluginFolder());
    for (const QString& method : plugins.ListEncryptionPlugins()) {
        const TPluginInfo info = plugins.GetPluginInfo(method);
        // The parts the program shows: the description, the version and the copyright.
        PrintLine(QStringLiteral("%1\t%2\t%3\t%4").arg(method, info.Parts[1], info.Parts[3], info.Parts[5]));
    }
    return esSuccess;
}

} // namespace kv::cli
