#include "commands/CliCommon.h"

#include "core/settings/Language.h"
#include "core/util/ResourceFolder.h"
#include "core/util/SecureMemory.h"

#include <cstdio>
#include <iostream>

#include <termios.h>
#include <unistd.h>

namespace kv::cli {

void Fail(TExitStatus status, const QString& text) {
    throw TCliFailure{status, text};
}

void PrintError(const QString& text) {
    std::fprintf(stderr, "korvex-cli: %s\n", text.toUtf8().constData());
}

void PrintWarning(const QString& text) {
    std::fprintf(stderr, "korvex-cli: warning: %s\n", text.toUtf8().constData());
}

void PrintLine(const QString& text) {
    std::fwrite(text.toUtf8().constData(), 1, static_cast<size_t>(text.toUtf8().size()), stdout);
    std::fputc('\n', stdout);
}

TArguments::TArguments(const QStringList& arguments, const QStringList& optionsWithValue, const QStringList& flags,
                       const QString& usage) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsWithValue.contains(argument)) {
            if (i + 1 >= arguments.size())
                Fail(esUsage, QStringLiteral("%1 needs a value").arg(argument));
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

double WaitSeconds(const TArguments& args) {
    const std::optional<QString> value = args.Value(QString::fromLatin1(kWaitOption));
    if (!value)
        return 0;
    bool ok = false;
    const double seconds = value->toDouble(&ok);
    if (!ok || !(seconds >= 0 && seconds <= 86400))
        Fail(esUsage, QStringLiteral("%1 takes a number of seconds from 0 to 86400").arg(QLatin1String(kWaitOption)));
    return seconds;
}

namespace {

QByteArray ReadLineFromPipe() {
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
        Fail(esUsage, QStringLiteral("no password on standard input"));
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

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
