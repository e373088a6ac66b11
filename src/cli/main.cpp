/*
 * Entry point of the command-line program. It prepares the process, applies the key-derivation
 * cost from the global settings, and decodes the arguments. It then looks up the first argument as
 * a command name and runs that command with the remaining arguments. Failures the command throws
 * become a printed error and an exit status.
 */
#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/KeyDerivation.h"
#include "core/storage/StorageError.h"
#include "core/util/ProcessHardening.h"
#include "core/util/ProgramArguments.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kv;
using namespace kv::cli;

int main(int argc, char* argv[]) {
    kv::CloseMemoryToOtherPrograms();
    kv::MapLargeBuffersApart();
    QCoreApplication app(argc, argv);
    {
        // New files get the key-derivation cost measured on this machine.
        const TFolders folders = TFolders::Detect();
        TGlobalOptions global(folders);
        global.Load(folders.GlobalSettingsFile());
        ApplyKeyDerivationCost(global);
    }
    // A name Qt cannot carry byte for byte would open, create or report another file.
    const TProgramArguments decoded = DecodeProgramArguments(argc, argv);
    // Undecodable holds the index of the first argument that could not be decoded; the message
    // numbers arguments from 1, so index 0 is reported as argument 1.
    if (decoded.Undecodable) {
        PrintError(QStringLiteral("argument %1 (\"%2\") is not valid in this system's file-name encoding (UTF-8); "
                                  "nothing was done")
                       .arg(*decoded.Undecodable + 1)
                       .arg(TerminalText(decoded.Arguments.at(*decoded.Undecodable))));
        return esFileUnusable;
    }
    QStringList arguments = decoded.Arguments;
    // With no arguments the usage goes to stderr and the exit is esUsage; an explicit --help or -h
    // sends it to stdout and exits esSuccess.
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h")) {
        std::fputs(UsageText().toUtf8().constData(), arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? esUsage : esSuccess;
    }
    // The command name is taken off the list, so the command's Run sees only its own arguments.
    const QString name = arguments.takeFirst();
    const TCliCommand* command = FindCliCommand(name);
    if (!command) {
        PrintError(QStringLiteral("unknown command \"%1\"").arg(name));
        std::fputs(UsageText().toUtf8().constData(), stderr);
        return esUsage;
    }
    // Every command explains itself, whatever else is given with it.
    if (arguments.contains(QLatin1String("--help"))) {
        std::fputs(CommandHelp(name).toUtf8().constData(), stdout);
        return esSuccess;
    }
    // A TCliFailure carries both its text and its exit status; storage errors always exit
    // esFileUnusable; any other exception is not caught here.
    try {
        return command->Run(arguments);
    } catch (const TCliFailure& failure) {
        PrintError(failure.Text);
        return failure.Status;
    } catch (const kv::EStorageError& error) {
        PrintError(QString::fromUtf8(error.what()));
        return esFileUnusable;
    }
}
