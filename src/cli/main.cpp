#include "commands/AccountsCommand.h"
#include "commands/AnalyzeCommand.h"
#include "commands/CliCommon.h"
#include "commands/CreateCommand.h"
#include "commands/GenerateCommand.h"
#include "commands/GroupCommands.h"
#include "commands/InfoCommand.h"
#include "commands/OptionsCommand.h"
#include "commands/PluginsCommand.h"
#include "commands/SearchCommand.h"
#include "commands/TreeEditCommands.h"
#include "commands/TreeCommands.h"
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
                      "  accounts\n"
                      "  ls FILE.pwd\n"
                      "  show FILE.pwd PATH [--reveal]\n"
                      "  add-folder FILE.pwd PATH\n"
                      "  add-record FILE.pwd PATH --set FIELD=VALUE ... [--comment TEXT]\n"
                      "  edit FILE.pwd PATH --set FIELD=VALUE ... [--comment TEXT]\n"
                      "  rename FILE.pwd PATH NEWNAME\n"
                      "  rm FILE.pwd PATH [--for-good]\n"
                      "  restore FILE.pwd PATH\n"
                      "  bookmark FILE.pwd PATH [--off]\n"
                      "  attach FILE.pwd PATH FIELD LOCALFILE\n"
                      "  extract FILE.pwd PATH FIELD LOCALFILE\n"
                      "  search FILE.pwd TEXT [--names] [--field-names] [--values] [--whole] [--wildcards]\n"
                      "         [--expired] [--changed-after YYYY-MM-DD]\n"
                      "  add-group FILE.pwd NAME [--field NAME:TYPE ...]\n"
                      "  mv FILE.pwd PATH DESTPATH [--copy] [--link FIELD=DESTFIELD|add|remove ...]\n"
                      "  generate [--count N] [--mode random|template|words|keyword] [OPTIONS] (--help: the options)\n"
                      "  generate --category N --account FILE.pwd [--count N]\n"
                      "  analyze FILE.pwd\n";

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
        {QStringLiteral("create"), TCreateCommand::Run},
        {QStringLiteral("info"), TInfoCommand::Run},
        {QStringLiteral("options"), TOptionsCommand::Run},
        {QStringLiteral("plugins"), TPluginsCommand::Run},
        {QStringLiteral("accounts"), TAccountsCommand::Run},
        {QStringLiteral("add-group"), TGroupCommands::AddGroup},
        {QStringLiteral("mv"), TGroupCommands::Move},
        {QStringLiteral("ls"), TListCommand::Run},
        {QStringLiteral("show"), TShowCommand::Run},
        {QStringLiteral("add-folder"), TTreeEditCommands::AddFolder},
        {QStringLiteral("add-record"), TTreeEditCommands::AddRecord},
        {QStringLiteral("edit"), TTreeEditCommands::Edit},
        {QStringLiteral("rename"), TTreeEditCommands::Rename},
        {QStringLiteral("rm"), TTreeEditCommands::Remove},
        {QStringLiteral("restore"), TTreeEditCommands::Restore},
        {QStringLiteral("bookmark"), TTreeEditCommands::Bookmark},
        {QStringLiteral("attach"), TTreeEditCommands::Attach},
        {QStringLiteral("extract"), TTreeEditCommands::Extract},
        {QStringLiteral("search"), TSearchCommand::Run},
        {QStringLiteral("generate"), TGenerateCommand::Run},
        {QStringLiteral("analyze"), TAnalyzeCommand::Run},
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
