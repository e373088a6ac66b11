#include "commands/AccountsCommand.h"
#include "commands/CliCommon.h"
#include "commands/CreateCommand.h"
#include "commands/InfoCommand.h"
#include "commands/OptionsCommand.h"
#include "commands/PluginsCommand.h"
#include "core/storage/StorageError.h"

#include <QCoreApplication>

#include <functional>
#include <map>

#include <sys/prctl.h>

using namespace kv::cli;

namespace {

const char kUsage[] = "usage: korvex-cli COMMAND [ARGUMENTS]\n"
                      "commands:\n"
                      "  create FILE.pwd [--method NAME] [--type standard] [--hint TEXT]\n"
                      "  info FILE.pwd [--verify]\n"
                      "  options FILE.pwd [--get SECTION/KEY] [--set SECTION/KEY=VALUE]\n"
                      "  plugins\n"
                      "  accounts\n";

} // namespace

int main(int argc, char* argv[]) {
    // Master passwords pass through this process: keep it out of core dumps.
    prctl(PR_SET_DUMPABLE, 0);
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h")) {
        std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? esUsage : esSuccess;
    }
    const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {QStringLiteral("create"), TCreateCommand::Run},     {QStringLiteral("info"), TInfoCommand::Run},
        {QStringLiteral("options"), TOptionsCommand::Run},   {QStringLiteral("plugins"), TPluginsCommand::Run},
        {QStringLiteral("accounts"), TAccountsCommand::Run},
    };
    const QString name = arguments.takeFirst();
    const auto command = commands.find(name);
    if (command == commands.end()) {
        PrintError(QStringLiteral("unknown command \"%1\"").arg(name));
        std::fputs(kUsage, stderr);
        return esUsage;
    }
    try {
        return command->second(arguments);
    } catch (const TCliFailure& failure) {
        PrintError(failure.Text);
        return failure.Status;
    } catch (const kv::EStorageError& error) {
        PrintError(QString::fromUtf8(error.what()));
        return esFileUnusable;
    }
}
