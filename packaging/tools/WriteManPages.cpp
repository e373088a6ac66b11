// Writes the manual pages korvex.1 and korvex-cli.1 from the tables the programs parse their
// command lines with, so a switch or command never exists in one and not the other.
//
//   korvane-write-manpages OUTDIR VERSION DATE PREFIX

#include "app/StartUpSwitches.h"
#include "commands/CliCommands.h"
#include "commands/CliCommon.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

using namespace kv;

namespace {

// Text as roff reads it: backslashes and hyphens escaped, no line starting with a control
// character.
QString Roff(const QString& text) {
    QString out = text;
    // Backslashes are replaced before hyphens. The other order would turn the backslash of each
    // new "\-" into "\e", so "a-b" would come out as "a\e-b" instead of "a\-b".
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    out.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // The text is split into lines so that each line's first character can be checked. A "." or
    // "'" at a line start would be read as a roff request, so "\&" (a zero-width character) is put
    // in front of it.
    QStringList lines = out.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

// The text is escaped, then wrapped in bold and followed by a return to roman. The result already
// holds escapes, so it must not go through Roff again.
QString Bold(const QString& text) {
    return QStringLiteral("\\fB") + Roff(text) + QStringLiteral("\\fR");
}

// Italic works like Bold: the text is escaped first and the font is set back to roman afterwards.
QString Italic(const QString& text) {
    return QStringLiteral("\\fI") + Roff(text) + QStringLiteral("\\fR");
}

// Holds command-line arguments 2 to 4 of main. Version is escaped where it is used. Date goes into
// the .TH line as given.
struct TPageInfo {
    QString Version;
    QString Date;
    QString Prefix;
};

// Builds the .TH line (upper-cased name, section 1, date, "Korvane VERSION", "User Commands") and
// a NAME section in the "name \- summary" form. Every part but the date goes through Roff.
QString Header(const QString& name, const QString& summary, const TPageInfo& info) {
    return QStringLiteral(".TH %1 1 \"%2\" \"Korvane %3\" \"User Commands\"\n.SH NAME\n%4 \\- %5\n")
        .arg(Roff(name.toUpper()), info.Date, Roff(info.Version), Roff(name), Roff(summary));
}

// The title is written without escaping. Every caller passes a fixed upper-case word.
QString Section(const QString& title) {
    return QStringLiteral(".SH ") + title + QLatin1Char('\n');
}

// Starts a new paragraph with .PP and escapes the text, so leading dots and hyphens in it are
// safe.
QString Paragraph(const QString& text) {
    return QStringLiteral(".PP\n") + Roff(text) + QLatin1Char('\n');
}

// A tagged paragraph: the tag on its own line, the text indented below it.
QString Item(const QString& tag, const QString& text) {
    // The tag is written as given because it usually already holds escapes from Bold or Italic.
    // Only the text below it is escaped.
    return QStringLiteral(".TP\n") + tag + QLatin1Char('\n') + Roff(text) + QLatin1Char('\n');
}

// Both pages share this section. Paths are built from PREFIX, so "/usr" gives
// "/usr/share/korvane/" and "/usr/lib/korvane/Plugins/Encryption/". The $XDG_DATA_HOME entries are
// fixed text.
QString FilesSection(const TPageInfo& info) {
    const QString share = info.Prefix + QStringLiteral("/share/korvane");
    const QString plugins = info.Prefix + QStringLiteral("/lib/korvane/Plugins/Encryption");
    return Section(QStringLiteral("FILES")) +
           Item(Italic(QStringLiteral("$XDG_DATA_HOME/Korvane/Korvex.ini")),
                QStringLiteral("The program's settings (default folder ~/.local/share/Korvane).")) +
           Item(Italic(QStringLiteral("$XDG_DATA_HOME/Korvane/Accounts/")),
                QStringLiteral("The default folder of new accounts; backups go to its Backup/ folder.")) +
           Item(Italic(QStringLiteral("FILE.ini")),
                QStringLiteral("The options of the account FILE.pwd, kept beside it.")) +
           Item(Italic(share + QLatin1Char('/')),
                QStringLiteral("Language files, dictionaries, keyboard layouts, pictures, group templates and help "
                               "pages.")) +
           Item(Italic(plugins + QLatin1Char('/')),
                QStringLiteral("Encryption plug-ins: each NAME.so offers the encryption method NAME.")) +
           Item(Italic(info.Prefix + QStringLiteral("/lib/korvane/Plugins/FloatingPanels/")),
                QStringLiteral("Floating panels: each NAME.so is the panel NAME (DefaultKVPanel ships with the "
                               "program)."));
}

// Builds the page for the desktop program. The file arguments and switches are taken from the same
// tables the program parses its command line with, in the order those tables return them.
QString KorvexPage(const TPageInfo& info) {
    QString page = Header(QStringLiteral("korvex"), QStringLiteral("password manager for the desktop"), info);
    page += Section(QStringLiteral("SYNOPSIS"));
    page += Bold(QStringLiteral("korvex")) + QStringLiteral(" [") + Italic(QStringLiteral("FILE")) +
            QStringLiteral("] [") + Italic(QStringLiteral("SWITCH")) + QStringLiteral(" [") +
            Italic(QStringLiteral("ARGUMENT")) + QStringLiteral("...]...]\n");
    page += Section(QStringLiteral("DESCRIPTION"));
    page += Paragraph(QStringLiteral(
        "Korvane keeps logins, passwords and other secrets in account files (\".pwd\"), each an encrypted tree of "
        "groups, folders and records opened with a master password. It copies values to the clipboard and clears "
        "it again, types them into other windows (auto-fill, Super+A), generates and rates passwords, and keeps "
        "dated backups of every save."));
    page += Paragraph(QStringLiteral(
        "Only one copy runs per user. A second copy hands its command line to the running one and ends, or, for "
        "an account named on the command line, asks the running copy to save and end first."));
    page += Section(QStringLiteral("FILES ON THE COMMAND LINE"));
    // Each file form becomes an italic tag with its summary below it.
    for (const TStartUpFileArgument& file : StartUpFileArguments())
        page += Item(Italic(file.Form), file.Summary);
    page += Section(QStringLiteral("SWITCHES"));
    page += Paragraph(QStringLiteral("A switch is a whole argument starting with \"-\"; its name is compared without "
                                     "regard to case, and its arguments are the arguments that follow it up to the "
                                     "next switch."));
    for (const TStartUpSwitch& entry : StartUpSwitches()) {
        // The "-" is joined to the name before Bold, so Roff escapes it to "\-" along with the
        // name.
        QString tag = Bold(QLatin1Char('-') + entry.Name);
        // A switch with no arguments gets a tag of just its bold name.
        if (!entry.Arguments.isEmpty())
            tag += QLatin1Char(' ') + Italic(entry.Arguments);
        page += Item(tag, entry.Summary);
    }
    page += Section(QStringLiteral("ENVIRONMENT"));
    page += Item(Bold(QStringLiteral("QT_QPA_PLATFORM")),
                 QStringLiteral("korvex sets it to \"xcb\" unless it is set, so a Wayland session runs it through "
                                "XWayland, where hot keys and auto-fill work."));
    page += Item(Bold(QStringLiteral("XDG_DATA_HOME")), QStringLiteral("Where the Korvane data folder lies."));
    page += Item(Bold(QStringLiteral("XDG_RUNTIME_DIR")),
                 QStringLiteral("Holds the private folder korvane/ through which the copies of one user meet."));
    page += FilesSection(info);
    page += Section(QStringLiteral("SEE ALSO")) + Bold(QStringLiteral("korvex-cli")) + QStringLiteral("(1)\n");
    return page;
}

// Builds the page for the terminal program. The command list comes from CliCommands(); exit codes
// come from the es constants of the cli namespace.
QString CliPage(const TPageInfo& info) {
    using namespace kv::cli;
    QString page =
        Header(QStringLiteral("korvex-cli"), QStringLiteral("work on Korvane accounts from a terminal"), info);
    page += Section(QStringLiteral("SYNOPSIS"));
    page += Bold(QStringLiteral("korvex-cli")) + QLatin1Char(' ') + Italic(QStringLiteral("COMMAND")) +
            QStringLiteral(" [") + Italic(QStringLiteral("ARGUMENTS")) + QStringLiteral("]\n.br\n") +
            Bold(QStringLiteral("korvex-cli --help")) + QLatin1Char('\n');
    page += Section(QStringLiteral("DESCRIPTION"));
    page += Paragraph(QStringLiteral(
        "korvex-cli creates, reads and changes Korvane account files (\".pwd\") for scripts and for people who "
        "work in a terminal. PATH names an item of an account by the names from its group down, joined by \"/\"."));
    page += Paragraph(QStringLiteral(
        "When a command needs the master password it reads the first line of standard input if that is not a "
        "terminal, and otherwise asks for it without echo."));
    page += Paragraph(QStringLiteral(
        "Give secret field values to add-record and edit with --set-stdin FIELD, not --set FIELD=VALUE: every user "
        "of the machine can read a running program's argument list, nobody else its standard input. Each "
        "--set-stdin takes the next line of standard input after the master password."));
    page += Paragraph(QStringLiteral(
        "Names, hints and values are printed with their control characters escaped (\\n, \\r, \\t, \\u001B ...), "
        "so an account cannot steer the terminal; export writes every value as it is. File names are taken byte for "
        "byte; a name that is not valid in the system's file-name encoding (UTF-8) is refused with exit status 2, "
        "nothing written."));
    page += Section(QStringLiteral("COMMANDS"));
    // Each command gets one paragraph. Its forms are stacked with .br, and the summary is indented
    // between .RS and .RE.
    for (const TCliCommand& command : CliCommands()) {
        page += QStringLiteral(".PP\n");
        QStringList forms;
        for (const QString& form : command.Forms) {
            // A form that is an empty string gives a line with just the bold command name.
            QString line = Bold(command.Name);
            if (!form.isEmpty())
                line += QLatin1Char(' ') + Roff(form);
            // Commands that write get the --wait option on every form. The text is already
            // escaped, so it is not passed through Roff.
            if (command.Writes)
                line += QStringLiteral(" [\\-\\-wait SECONDS]");
            forms << line;
        }
        page += forms.join(QStringLiteral("\n.br\n")) + QStringLiteral("\n.RS\n") + Roff(command.Summary);
        // The values it takes, laid out as its --help shows them.
        if (command.Values)
            page += QStringLiteral("\n.PP\n.nf\n") + Roff(command.Values().join(QLatin1Char('\n'))) +
                    QStringLiteral("\n.fi");
        // Closes the indent opened after the forms, so the next command starts at the left margin.
        page += QStringLiteral("\n.RE\n");
    }
    page +=
        Paragraph(QStringLiteral("korvex-cli COMMAND --help prints the command's usage, what it does and the values it "
                                 "takes."));
    page += Section(QStringLiteral("ACCOUNTS IN USE"));
    page += Paragraph(QStringLiteral(
        "A command that changes an account holds the account file's exclusive lock from reading it to the end of "
        "its write. While another program holds the account (another command, or korvex with the account open), "
        "such a command is refused at once with exit status 3; with --wait SECONDS it tries again until the "
        "account is free or the time is up. Reading commands take no lock."));
    page += Section(QStringLiteral("EXIT STATUS"));
    // Pairs each exit code with its meaning. The order of this table is the order of the items on
    // the page.
    const struct {
        int Status;
        const char* Meaning;
    } statuses[] = {
        {esSuccess, "Success."},
        {esWrongPassword, "Wrong password."},
        {esFileUnusable, "The file is missing, not an account file, damaged or unreadable, or its encryption "
                         "method is not installed."},
        {esRefused, "Refused by a rule of the program, or the account is in use."},
        {esNotFound, "The item or field named does not exist."},
        {esUsage, "Wrong usage."},
    };
    for (const auto& status : statuses)
        page += Item(Bold(QString::number(status.Status)), QString::fromUtf8(status.Meaning));
    page += FilesSection(info);
    page += Section(QStringLiteral("SEE ALSO")) + Bold(QStringLiteral("korvex")) + QStringLiteral("(1)\n");
    return page;
}

// Truncate makes a shorter page replace the whole old file. The result is true only when every
// byte was written and the flush succeeded.
bool Write(const QString& path, const QString& text) {
    QFile file(path);
    // Opening fails if OUTDIR does not exist, since no folder is created here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program name plus exactly four arguments are required. 64 is the sysexits usage-error
    // code.
    if (arguments.size() != 5) {
        std::fputs("usage: korvane-write-manpages OUTDIR VERSION DATE PREFIX\n", stderr);
        return 64;
    }
    const QString folder = arguments[1];
    const TPageInfo info{arguments[2], arguments[3], arguments[4]};
    // Both pages are built before anything is written. The writes still stop at the first failure,
    // so korvex.1 can be left written while korvex-cli.1 is not.
    for (const auto& [name, text] : {std::pair{QStringLiteral("korvex.1"), KorvexPage(info)},
                                     std::pair{QStringLiteral("korvex-cli.1"), CliPage(info)}}) {
        if (!Write(folder + QLatin1Char('/') + name, text)) {
            std::fprintf(stderr, "korvane-write-manpages: cannot write %s/%s\n", qPrintable(folder), qPrintable(name));
            return 1;
        }
    }
    // Both pages were written in full.
    return 0;
}
