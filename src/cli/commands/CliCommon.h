#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::cli {

// Exit statuses shared by every command.
enum TExitStatus {
    esSuccess = 0,
    esWrongPassword = 1,
    esFileUnusable = 2, // missing, not an account file, plug-in missing, corrupt, I/O error
    esRefused = 3,      // refused by a rule of the program, or the account is in use
    esNotFound = 4,     // the item or field named does not exist
    esUsage = 64,
};

// Thrown by a command to end with a message on standard error and an exit status.
struct TCliFailure {
    TExitStatus Status;
    QString Text;
};

[[noreturn]] void Fail(TExitStatus status, const QString& text);

// A name or value as a terminal may show it: control characters (C0, DEL and C1), which could
// move the cursor, change colours or rewrite the screen, are written as \n, \r, \t or \u00HH;
// everything else is left as it is.
QString TerminalText(const QString& text);
QString TerminalText(const QByteArray& utf8);

// What reaches the terminal through the functions below: the same escapes, except for the line
// ends and tabs that lay the output out, so no control character of a name or value printed
// without TerminalText reaches the terminal raw.

// Prints "korvex-cli: TEXT" on standard error.
void PrintError(const QString& text);
void PrintWarning(const QString& text);
// Prints one line on standard output (UTF-8, LF).
void PrintLine(const QString& text);

// Arguments of one command: positional arguments and "--name [value]" options. An unknown
// option fails with its name, followed by `usage` when given.
class TArguments {
public:
    TArguments(const QStringList& arguments, const QStringList& optionsWithValue, const QStringList& flags,
               const QString& usage = QString());
    const QStringList& Positional() const { return FPositional; }
    // The value of an option given once; the last one when it is given more than once.
    std::optional<QString> Value(const QString& option) const;
    // Every value of a repeatable option, in the order given.
    QStringList All(const QString& option) const;
    bool Flag(const QString& flag) const { return FFlags.contains(flag); }

private:
    QStringList FPositional;
    QStringList FFlags;
    QList<QPair<QString, QString>> FValues;
};

// The lines of a command's help that list the values one of its arguments takes: "HEADING:",
// then each value and what it means, the meanings in one column.
QStringList ValueLines(const QString& heading, const QList<QPair<QString, QString>>& values);

// The option of every command that changes an account: how long to wait for its lock.
inline constexpr char kWaitOption[] = "--wait";

// The seconds of "--wait SECONDS", 0 without it; a number from 0 to 86400 (fractions allowed),
// anything else is a usage error.
double WaitSeconds(const TArguments& args);

// The master password: from standard input when that is not a terminal (the bytes up to the
// first LF, one trailing CR dropped, blanks kept; no bytes at all is an error), otherwise asked
// on standard error without echo. With `confirm`, a terminal asks twice and both must match.
QByteArray ReadPassword(const QString& prompt, bool confirm);

// One more secret after the master password: the next line of standard input when that is not
// a terminal (as the password is read; no bytes at all end the command with `missing`),
// otherwise asked with `prompt` without echo.
QByteArray ReadSecretLine(const QString& prompt, const QString& missing);

// A new master password and its repetition: two lines of standard input when it is not a
// terminal, else asked twice without echo. Ends the command when they differ or are empty.
QByteArray ReadNewPassword();

// The folder the encryption plug-ins are loaded from.
QString PluginFolder();

} // namespace kv::cli
