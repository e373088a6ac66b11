#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kv::cli {

// One subcommand of korvex-cli. The list of them feeds the dispatch in main, the usage text,
// each command's own usage line and the manual page; README's command list is checked against
// the usage text.
struct TCliCommand {
    QString Name;
    // The forms of its arguments after the name, one usage line each.
    QStringList Forms;
    // Changes the account: it holds the account file's exclusive lock from its read to the end
    // of its write, and takes "--wait SECONDS" (shown in its usage).
    bool Writes = false;
    int (*Run)(const QStringList& arguments) = nullptr;
    // What it does, for the manual page and its own help.
    QString Summary;
    // The values its options and arguments take, one line each ("FORMAT: ..."), for its help
    // and the manual page; null when there is nothing to list.
    QStringList (*Values)() = nullptr;
};

const std::vector<TCliCommand>& CliCommands();

// The command named `name`, or null.
const TCliCommand* FindCliCommand(const QString& name);

// "usage: korvex-cli NAME ARGUMENTS", one line per form.
QString CommandUsage(const QString& name);

// What "korvex-cli NAME --help" prints: the usage lines, what the command does and the values
// it takes.
QString CommandHelp(const QString& name);

// The whole usage: how to call korvex-cli and every command's forms.
QString UsageText();

} // namespace kv::cli
