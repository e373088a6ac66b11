/*
 * Shared plumbing for the commands: failing by exception, printing with control characters
 * escaped, parsing arguments, reading the --wait value and reading passwords and other secrets.
 * Fail only throws a TCliFailure carrying the status and text. Every line printed here goes
 * through Write, which escapes control characters other than line feed and tab before writing
 * UTF-8 bytes. Secrets come either from a pipe, one line per call, or from the terminal with echo
 * switched off. The readers that compare two entries wipe the repetition and, on a mismatch, the
 * password too before failing.
 */
#include "commands/CliCommon.h"

#include "core/settings/Language.h"
#include "core/util/ResourceFolder.h"
#include "core/util/SecureMemory.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <termios.h>
#include <unistd.h>

namespace kv::cli {

void Fail(TExitStatus status, const QString& text) {
    throw TCliFailure{status, text};
}

namespace {

QString EscapeControls(const QString& text, bool keepLayout) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f);
        if (!control || (keepLayout && (u == '\n' || u == '\t'))) {
            out += c;
            continue;
        }
        switch (u) {
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // The form JSON uses too, so the JSON of audit stays valid.
            out += QLatin1String("\\u") + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        }
    }
    return out;
}

void Write(std::FILE* stream, const QString& text) {
    // keepLayout stays on so the LF each Print function appends still ends the line, while a CR
    // inside the text is still printed as \r; the bytes then go to the stream through fwrite.
    const QByteArray bytes = EscapeControls(text, true).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

} // namespace

QString TerminalText(const QString& text) {
    return EscapeControls(text, false);
}

QString TerminalText(const QByteArray& utf8) {
    return EscapeControls(QString::fromUtf8(utf8), false);
}

void PrintError(const QString& text) {
    Write(stderr, QStringLiteral("korvex-cli: ") + text + QLatin1Char('\n'));
}

void PrintWarning(const QString& text) {
    Write(stderr, QStringLiteral("korvex-cli: warning: ") + text + QLatin1Char('\n'));
}

void PrintLine(const QString& text) {
    Write(stdout, text + QLatin1Char('\n'));
}

TArguments::TArguments(const QStringList& arguments, const QStringList& optionsWithValue, const QStringList& flags,
                       const QString& usage) {
    // Arguments are matched in order. An option with a value takes the next argument even when
    // that one starts with "--". A known flag is recorded, any other word starting with "--" is
    // unknown, and everything else is positional, including "-" and "-x". For example, ["a",
    // "--format", "csv", "b"] with --format as a value option gives positional [a, b] and format
    // csv.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsWithValue.contains(argument)) {
            if (i + 1 >= arguments.size())
                Fail(esUsage, QStringLiteral("%1 needs a value").arg(argument));
            // The pre-increment consumes the value, so it is never parsed again as an argument of
            // its own.
            FValues.append({argument, arguments[++i]});
        } else if (flags.contains(argument)) {
            FFlags << argument;
        } else if (argument.startsWith(QLatin1String("--"))) {
            Fail(esUsage, usage.isEmpty() ? QStringLiteral("unknown option %1").arg(argument)
                                          : QStringLiteral("unknown option %1\n%2").arg(argument, usage));
        } else {
            FPositional << argument;
        }
    }
}

// Built on All, so "--hint a --hint b" gives "b".
std::optional<QString> TArguments::Value(const QString& option) const {
    const QStringList values = All(option);
    return values.isEmpty() ? std::nullopt : std::optional<QString>(values.last());
}

QStringList TArguments::All(const QString& option) const {
    QStringList values;
    for (const auto& [name, value] : FValues) {
        if (name == option)
            values << value;
    }
    return values;
}

QStringList ValueLines(const QString& heading, const QList<QPair<QString, QString>>& values) {
    // The width is that of the longest value: for "csv" and "html" it is 4, so "csv" is padded by
    // one space before the two-space gap. A value with an empty meaning is printed without
    // padding.
    qsizetype width = 0;
    for (const auto& [value, meaning] : values)
        width = std::max(width, value.size());
    QStringList lines = {heading + QLatin1Char(':')};
    for (const auto& [value, meaning] : values)
        lines << QStringLiteral("  ") +
                     (meaning.isEmpty() ? value : value.leftJustified(width) + QStringLiteral("  ") + meaning);
    return lines;
}

double WaitSeconds(const TArguments& args) {
    const std::optional<QString> value = args.Value(QString::fromLatin1(kWaitOption));
    if (!value)
        return 0;
    bool ok = false;
    const double seconds = value->toDouble(&ok);
    // The range test is negated as a whole, so a value for which both comparisons are false, such
    // as NaN, is refused too. "1.5" passes; "-1" and "90000" fail.
    if (!ok || !(seconds >= 0 && seconds <= 86400))
        Fail(esUsage, QStringLiteral("%1 takes a number of seconds from 0 to 86400").arg(QLatin1String(kWaitOption)));
    return seconds;
}

namespace {

// Reads byte by byte up to the first LF or EOF. A lone LF counts as input and yields an empty
// line, while an immediate EOF fails with `missing`. Dropping one trailing CR makes CRLF input
// give the same bytes as LF input.
QByteArray ReadLineFromPipe(const QString& missing = QStringLiteral("no password on standard input")) {
    QByteArray line;
    bool sawAnything = false;
    int c;
    while ((c = std::fgetc(stdin)) != EOF) {
        sawAnything = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (!sawAnything)
        Fail(esUsage, missing);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The prompt is flushed so it shows before the read blocks. Echo is turned off only when stdin's
// attributes can be read. TCSAFLUSH discards input typed before the switch, and the saved
// attributes come back after the line is read. The newline is printed because the user's Enter was
// not echoed. Unlike the pipe reader, EOF here just ends the line, and a CR is kept.
QByteArray AskWithoutEcho(const QString& prompt) {
    std::fprintf(stderr, "%s", prompt.toUtf8().constData());
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    return line;
}

} // namespace

// From a pipe this reads a single line and never asks for a repetition, whatever `confirm` says.
// On a terminal with confirm, the second answer is wiped whether or not it matches, and the first
// is wiped only before failing.
QByteArray ReadPassword(const QString& prompt, bool confirm) {
    if (!isatty(STDIN_FILENO))
        return ReadLineFromPipe();
    QByteArray password = AskWithoutEcho(prompt);
    if (confirm) {
        QByteArray again = AskWithoutEcho(QStringLiteral("Repeat the master password: "));
        const bool same = again == password;
        WipeBytes(again);
        if (!same) {
            WipeBytes(password);
            Fail(esRefused, QStringLiteral("the two passwords differ"));
        }
    }
    return password;
}

QByteArray ReadSecretLine(const QString& prompt, const QString& missing) {
    return isatty(STDIN_FILENO) ? AskWithoutEcho(prompt) : ReadLineFromPipe(missing);
}

// From a pipe the two lines are read in turn, as in "secret\nsecret\n". The mismatch test runs
// before the blank test, so two empty lines fail as blank. The texts come from the
// "frmChangePassword" language keys.
QByteArray ReadNewPassword() {
    QByteArray password, again;
    if (!isatty(STDIN_FILENO)) {
        password = ReadLineFromPipe();
        again = ReadLineFromPipe();
    } else {
        password = AskWithoutEcho(QStringLiteral("New master password: "));
        again = AskWithoutEcho(QStringLiteral("Repeat the new master password: "));
    }
    const bool same = again == password;
    WipeBytes(again);
    if (!same) {
        WipeBytes(password);
        Fail(esRefused, GetText(QStringLiteral("frmChangePassword"), QStringLiteral("msgPasswordNotConfirmed")));
    }
    if (password.isEmpty())
        Fail(esRefused, GetText(QStringLiteral("frmChangePassword"), QStringLiteral("msgPasswordBlank")));
    return password;
}

QString PluginFolder() {
    return EncryptionPluginFolder();
}

} // namespace kv::cli
