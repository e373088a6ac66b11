#include "commands/CliCommands.h"

#include "commands/AccountsCommand.h"
#include "commands/AnalyzeCommand.h"
#include "commands/AuditCommand.h"
#include "commands/BackupCommands.h"
#include "commands/CreateCommand.h"
#include "commands/ExportCommand.h"
#include "commands/GenerateCommand.h"
#include "commands/GroupCommands.h"
#include "commands/ImportCommand.h"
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
            // Each pass cuts at the last " [" that starts no later than index 99. The kept part is
            // then at most 99 characters, and the rest goes on a new line. Only an optional
            // argument in brackets is ever moved, never a required one.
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

QStringList WaitLines() {
    return {QStringLiteral("--wait SECONDS: a command that changes an account waits that long for another program"),
            QStringLiteral("to let the account go; without it an account in use is refused at once (exit status 3).")};
}

} // namespace

const std::vector<TCliCommand>& CliCommands() {
    static const std::vector<TCliCommand> commands = {
        {"create",
         {"FILE.pwd [--method NAME] [--type standard] [--hint TEXT]"},
         false,
         TCreateCommand::Run,
         "Creates a new account file; the master password is read from standard input, or asked twice on a terminal. "
         "New accounts use the strong encryption method unless --method names another.",
         TCreateCommand::Values},
        {"info",
         {"FILE.pwd [--verify]"},
         false,
         TInfoCommand::Run,
         "Shows the account file's header: encryption method, account type and hint. With --verify also checks the "
         "header's bytes (version, method, type, hint and the reserved zeros), the master password, the records "
         "against their check value and the attachment store (exit status 1 for a wrong "
         "password, 2 for damage)."},
        {"backups",
         {"FILE.pwd"},
         false,
         TBackupCommands::List,
         "Lists the account's backups, the newest first: date, size and path."},
        {"restore-backup",
         {"FILE.pwd BACKUP"},
         true,
         TBackupCommands::Restore,
         "Puts BACKUP, opened with its own password, in place of the account file; the replaced file is kept as a "
         "backup of its own."},
        {"passwd",
         {"FILE.pwd"},
         true,
         TBackupCommands::ChangePassword,
         "Changes the master password: the old one, then the new one twice."},
        {"options",
         {"FILE.pwd [--get SECTION/KEY] [--set SECTION/KEY=VALUE]"},
         true,
         TOptionsCommand::Run,
         "Shows the account's options, or one of them with --get; --set changes one."},
        {"plugins", {""}, false, TPluginsCommand::Run, "Lists the usable encryption methods, \"Default-None\" first."},
        {"accounts", {""}, false, TAccountsCommand::Run, "Lists every known account: its name, a tab and its file."},
        {"ls",
         {"FILE.pwd"},
         false,
         TListCommand::Run,
         "Lists every item of the tree in order, indented by level and marked [G] group, [F] folder, [R] record or [T] "
         "trash."},
        {"show",
         {"FILE.pwd PATH [--reveal]"},
         false,
         TShowCommand::Run,
         "Shows the fields, comment, dates and auto-fill items of the item at PATH; passwords only with --reveal."},
        {"add-group",
         {"FILE.pwd NAME [--field NAME:TYPE ...]"},
         true,
         TGroupCommands::AddGroup,
         "Adds a group with the given fields, or with those of the default group template.",
         TGroupCommands::FieldTypes},
        {"add-folder", {"FILE.pwd PATH"}, true, TTreeEditCommands::AddFolder, "Adds a folder at PATH."},
        {"add-record",
         {"FILE.pwd PATH [--set FIELD=VALUE ...] [--set-stdin FIELD ...] [--comment TEXT] "
          "[--autofill-window|--autofill-url|--autofill-dummy TARGET [--autofill-script SCRIPT] "
          "[--autofill-wildcards]]"},
         true,
         TTreeEditCommands::AddRecord,
         "Adds a record at PATH with the given field values, comment and auto-fill item. --set-stdin FIELD reads "
         "FIELD's value from standard input, a line after the master password, where other users cannot see it as "
         "they can see the argument list: use it for passwords.",
         TTreeEditCommands::RecordValues},
        {"edit",
         {"FILE.pwd PATH [--set FIELD=VALUE ...] [--set-stdin FIELD ...] [--comment TEXT] "
          "[--autofill-window|--autofill-url|--autofill-dummy TARGET [--autofill-script SCRIPT] "
          "[--autofill-wildcards]]"},
         true,
         TTreeEditCommands::Edit,
         "Changes field values, the comment or the auto-fill item of the record at PATH. --set-stdin FIELD reads "
         "FIELD's value from standard input, a line after the master password, where other users cannot see it as "
         "they can see the argument list: use it for passwords.",
         TTreeEditCommands::RecordValues},
        {"rename", {"FILE.pwd PATH NEWNAME"}, true, TTreeEditCommands::Rename, "Renames the item at PATH."},
        {"rm",
         {"FILE.pwd PATH [--for-good]"},
         true,
         TTreeEditCommands::Remove,
         "Moves the item at PATH to its group's trash; with --for-good deletes it."},
        {"restore",
         {"FILE.pwd PATH"},
         true,
         TTreeEditCommands::Restore,
         "Takes the item at PATH out of the trash, back to where it was."},
        {"mv",
         {"FILE.pwd PATH DESTPATH [--copy] [--link FIELD=DESTFIELD|add|remove ...]"},
         true,
         TGroupCommands::Move,
         "Moves (or with --copy copies) a folder or record to DESTPATH; into another group its fields follow the "
         "--link pairs.",
         TGroupCommands::LinkValues},
        {"bookmark",
         {"FILE.pwd PATH [--off]"},
         true,
         TTreeEditCommands::Bookmark,
         "Bookmarks the record at PATH, or with --off removes the bookmark."},
        {"attach",
         {"FILE.pwd PATH FIELD LOCALFILE"},
         true,
         TTreeEditCommands::Attach,
         "Attaches LOCALFILE to the file field FIELD of the record at PATH."},
        {"extract",
         {"FILE.pwd PATH FIELD LOCALFILE"},
         false,
         TTreeEditCommands::Extract,
         "Writes the file attached to FIELD of the record at PATH to LOCALFILE."},
        {"export",
         {"FILE.pwd --format csv|html|txt [--delimiter ;|,|.] [--line-end windows|unix|mac] [--select PATH ...] "
          "[--replace] OUT"},
         false,
         TExportCommand::Run,
         "Writes the account, or the items named with --select, as CSV, HTML or text into the new file OUT (mode 0600; "
         "every value in the clear). An existing OUT is refused unless --replace is given.",
         TExportCommand::Values},
        {"search",
         {"FILE.pwd TEXT [--names] [--field-names] [--values] [--whole] [--wildcards] [--expired] "
          "[--changed-after YYYY-MM-DD]"},
         false,
         TSearchCommand::Run,
         "Prints the path of every item that matches TEXT; without --names, --field-names or --values all three are "
         "searched."},
        {"generate",
         {"[--count N] [--mode random|template|words|keyword] [OPTIONS]",
          "--category N --account FILE.pwd [--count N]"},
         false,
         TGenerateCommand::Run,
         "Generates passwords, one per line, with the generator's settings or with those of a password category of an "
         "account.",
         TGenerateCommand::Values},
        {"analyze",
         {"FILE.pwd"},
         false,
         TAnalyzeCommand::Run,
         "Rates every password of the account: the record's path, the field, the strength in bits and its percentage "
         "of the reference."},
        {"audit",
         {"FILE.pwd [--json]"},
         false,
         TAuditCommand::Run,
         "Lists what to fix first: passwords shown in an address or command line, passwords used by more than one "
         "record, weak passwords, expired records, addresses without encryption, records expiring within 30 days and "
         "e-mail logins shared by 5 or more records; one line per finding (kind, record, field, what was found), or "
         "one JSON document with --json. Never shows a password."},
        {"import-csv",
         {"FILE.pwd IN.csv"},
         true,
         TImportCsvCommand::Run,
         "Adds every group of a CSV file, as the export writes it, to the account."},
        {"import",
         {"--from FORMAT FILE.pwd IN"},
         true,
         TImportCommand::Run,
         "Adds the unencrypted export IN of another password manager to the account as one new group with its "
         "folders and records. What cannot be carried over is listed on standard error.",
         TImportCommand::Values},
        {"template-import",
         {"FILE.pwd TEMPLATE"},
         true,
         TTemplateImportCommand::Run,
         "Adds the record of a record template to the account's template group and prints its path."},
        {"passcard-export",
         {"FILE.pwd PATH OUT [--card-password-stdin] [--method NAME]"},
         false,
         TPassCardCommands::Export,
         "Writes the item at PATH into the pass card OUT, enciphered with the account's password or, with "
         "--card-password-stdin, with the second line of standard input."},
        {"passcard-import",
         {"FILE.pwd CARD [--yes-to-all|--no-to-all] [--card-password-stdin]"},
         true,
         TPassCardCommands::Import,
         "Merges the pass card CARD into the account; --yes-to-all or --no-to-all answers the question whether to "
         "replace items of the same name."},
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

QString CommandHelp(const QString& name) {
    const TCliCommand* command = FindCliCommand(name);
    if (!command)
        return QString();
    QStringList lines = {CommandUsage(name), QString()};
    // The summary in lines of the usage's width, broken between words.
    QString line;
    for (const QString& word : command->Summary.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > kUsageWidth) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << line;
    if (command->Values)
        lines << QString() << command->Values();
    if (command->Writes)
        lines << QString() << WaitLines();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString UsageText() {
    QStringList lines = {QStringLiteral("usage: korvex-cli COMMAND [ARGUMENTS]"), QStringLiteral("commands:")};
    for (const TCliCommand& command : CliCommands())
        lines << FormLines(command, QStringLiteral("  "));
    lines << WaitLines() << QStringLiteral("korvex-cli COMMAND --help: what the command does and the values it takes.");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kv::cli
