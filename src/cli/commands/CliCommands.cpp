#include "commands/CliCommands.h"

#include "commands/AccountsCommand.h"
#include "commands/AnalyzeCommand.h"
#include "commands/BackupCommands.h"
#include "commands/CreateCommand.h"
#include "commands/ExportCommand.h"
#include "commands/GenerateCommand.h"
#include "commands/GroupCommands.h"
#include "commands/ImportCsvCommand.h"
#include "commands/InfoCommand.h"
#include "commands/OptionsCommand.h"
#include "commands/PassCardCommands.h"
#include "commands/PluginsCommand.h"
#include "commands/SearchCommand.h"
#include "commands/TemplateImportCommand.h"
#include "commands/TreeCommands.h"
#include "commands/TreeEditCommands.h"

namespace kv::cli {
namespace {

// Usage lines longer than this break before an optional argument.
constexpr qsizetype kUsageWidth = 100;

// The forms of `command` as usage lines, each after `prefix`: the name, the arguments and, for a
// writer, the wait. Long lines continue under the first argument.
QStringList FormLines(const TCliCommand& command, const QString& prefix) {
    const QString continuation(prefix.size() + command.Name.size() + 1, QLatin1Char(' '));
    QStringList lines;
    for (const QString& form : command.Forms) {
        QString line = prefix + command.Name;
        if (!form.isEmpty())
            line += QLatin1Char(' ') + form;
        if (command.Writes)
            line += QStringLiteral(" [--wait SECONDS]");
        while (line.size() > kUsageWidth) {
            const qsizetype cut = line.lastIndexOf(QStringLiteral(" ["), kUsageWidth - 1);
            if (cut < continuation.size())
                break;
            lines << line.left(cut);
            line = continuation + line.mid(cut + 1);
        }
        lines << line;
    }
    return lines;
}

} // namespace

const std::vector<TCliCommand>& CliCommands() {
    static const std::vector<TCliCommand> commands = {
        {"create", {"FILE.pwd [--method NAME] [--type standard] [--hint TEXT]"}, false, TCreateCommand::Run},
        {"info", {"FILE.pwd [--verify]"}, false, TInfoCommand::Run},
        {"backups", {"FILE.pwd"}, false, TBackupCommands::List},
        {"restore-backup", {"FILE.pwd BACKUP"}, true, TBackupCommands::Restore},
        {"passwd", {"FILE.pwd"}, true, TBackupCommands::ChangePassword},
        {"options", {"FILE.pwd [--get SECTION/KEY] [--set SECTION/KEY=VALUE]"}, true, TOptionsCommand::Run},
        {"plugins", {""}, false, TPluginsCommand::Run},
        {"accounts", {""}, false, TAccountsCommand::Run},
        {"ls", {"FILE.pwd"}, false, TListCommand::Run},
        {"show", {"FILE.pwd PATH [--reveal]"}, false, TShowCommand::Run},
        {"add-group", {"FILE.pwd NAME [--field NAME:TYPE ...]"}, true, TGroupCommands::AddGroup},
        {"add-folder", {"FILE.pwd PATH"}, true, TTreeEditCommands::AddFolder},
        {"add-record",
         {"FILE.pwd PATH --set FIELD=VALUE ... [--comment TEXT] [--autofill-window|--autofill-url|--autofill-dummy "
          "TARGET [--autofill-script SCRIPT] [--autofill-wildcards]]"},
         true,
         TTreeEditCommands::AddRecord},
        {"edit",
         {"FILE.pwd PATH --set FIELD=VALUE ... [--comment TEXT] [--autofill-window|--autofill-url|--autofill-dummy "
          "TARGET [--autofill-script SCRIPT] [--autofill-wildcards]]"},
         true,
         TTreeEditCommands::Edit},
        {"rename", {"FILE.pwd PATH NEWNAME"}, true, TTreeEditCommands::Rename},
        {"rm", {"FILE.pwd PATH [--for-good]"}, true, TTreeEditCommands::Remove},
        {"restore", {"FILE.pwd PATH"}, true, TTreeEditCommands::Restore},
        {"mv", {"FILE.pwd PATH DESTPATH [--copy] [--link FIELD=DESTFIELD|add|remove ...]"}, true, TGroupCommands::Move},
        {"bookmark", {"FILE.pwd PATH [--off]"}, true, TTreeEditCommands::Bookmark},
        {"attach", {"FILE.pwd PATH FIELD LOCALFILE"}, true, TTreeEditCommands::Attach},
        {"extract", {"FILE.pwd PATH FIELD LOCALFILE"}, false, TTreeEditCommands::Extract},
        {"export",
         {"FILE.pwd --format csv|html|txt [--delimiter ;|,|.] [--line-end windows|unix|mac] [--select PATH ...] "
          "[--replace] OUT"},
         false,
         TExportCommand::Run},
        {"search",
         {"FILE.pwd TEXT [--names] [--field-names] [--values] [--whole] [--wildcards] [--expired] "
          "[--changed-after YYYY-MM-DD]"},
         false,
         TSearchCommand::Run},
        {"generate",
         {"[--count N] [--mode random|template|words|keyword] [OPTIONS] (--help: the options)",
          "--category N --account FILE.pwd [--count N]"},
         false,
         TGenerateCommand::Run},
        {"analyze", {"FILE.pwd"}, false, TAnalyzeCommand::Run},
        {"import-csv", {"FILE.pwd IN.csv"}, true, TImportCsvCommand::Run},
        {"template-import", {"FILE.pwd TEMPLATE"}, true, TTemplateImportCommand::Run},
        {"passcard-export",
         {"FILE.pwd PATH OUT [--card-password-stdin] [--method NAME]"},
         false,
         TPassCardCommands::Export},
        {"passcard-import",
         {"FILE.pwd CARD [--yes-to-all|--no-to-all] [--card-password-stdin]"},
         true,
         TPassCardCommands::Import},
    };
    return commands;
}

const TCliCommand* FindCliCommand(const QString& name) {
    for (const TCliCommand& command : CliCommands()) {
        if (command.Name == name)
            return &command;
    }
    return nullptr;
}

QString CommandUsage(const QString& name) {
    const TCliCommand* command = FindCliCommand(name);
    if (!command)
        return QString();
    // Every line is laid out under "usage: ", which only the first one shows.
    QString text = FormLines(*command, QStringLiteral("       korvex-cli ")).join(QLatin1Char('\n'));
    return text.replace(0, 7, QStringLiteral("usage: "));
}

QString UsageText() {
    QStringList lines = {QStringLiteral("usage: korvex-cli COMMAND [ARGUMENTS]"), QStringLiteral("commands:")};
    for (const TCliCommand& command : CliCommands())
        lines << FormLines(command, QStringLiteral("  "));
    lines << QStringLiteral("--wait SECONDS: a command that changes an account waits that long for another program")
          << QStringLiteral("to let the account go; without it an account in use is refused at once (exit status 3).");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kv::cli
