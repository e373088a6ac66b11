/*
 * Provides the shared helpers for the end-to-end tests: a polling wait, runs of desktop tools
 * (xdotool, xprop, import) whose output is read back, and window lookups by process and title. The
 * lookups are layered: ShownWindows lists a process's visible windows, VisibleWindow picks one by
 * title and WaitForWindow polls that. TKorvexDesktop sets up its own HOME, XDG and runtime folders
 * inside FDir, creates accounts and groups through korvex-cli, and starts korvex or other programs
 * in that environment. It owns those processes and kills and deletes them when it is destroyed.
 */
#include "e2e/KorvexProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kvtest {

// The condition is checked once more after the deadline, so a state reached during the last sleep
// still counts, and a timeout of zero still checks once. With 1000 ms and 200 ms steps, there are
// about six checks.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs, int stepMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
    return condition();
}

// The exit status is not checked: a missing program or a failed run yields an empty or partial
// output, trimmed of surrounding whitespace.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool Xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // Succeeds only when xdotool finished within 10 s, exited normally and returned 0.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList ShownWindows(const QProcess* process) {
    const QString ids =
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(process->processId())});
    QStringList windows;
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString type = RunTool(QStringLiteral("xprop"),
                                     {QStringLiteral("-id"), id.trimmed(), QStringLiteral("_NET_WM_WINDOW_TYPE")});
        // Windows whose type includes the KDE override type are skipped, so none of the title
        // lookups below ever return them.
        if (!type.contains(QLatin1String("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")))
            windows << id.trimmed();
    }
    return windows;
}

QString WindowTitle(const QString& window) {
    return RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
}

QStringList WindowTitles(const QProcess* process) {
    QStringList titles;
    for (const QString& window : ShownWindows(process))
        titles << WindowTitle(window);
    return titles;
}

QString VisibleWindow(const QProcess* process, const QString& title) {
    for (const QString& window : ShownWindows(process))
        if (title.isEmpty() || WindowTitle(window) == title)
            return window;
    return QString();
}

QString WaitForWindow(const QProcess* process, const QString& title, int timeoutMs) {
    QString found;
    WaitFor(
        [&] {
            // A process that has ended ends the wait early, and the empty `found` is returned.
            if (process->state() != QProcess::Running)
                return true;
            found = VisibleWindow(process, title);
            return !found.isEmpty();
        },
        timeoutMs, 100);
    return found;
}

bool WaitUntilGone(const QProcess* process, const QString& title, int timeoutMs) {
    return WaitFor([&] { return VisibleWindow(process, title).isEmpty(); }, timeoutMs, 100);
}

QString ActiveWindow() {
    // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1a00007"
    const QString out =
        RunTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    bool ok = false;
    // The id after the last space, such as 0x1a00007, is read as hexadecimal and returned in
    // decimal (27262983); that is the form xdotool prints, so it compares equal to ids from the
    // searches. Unparsable output gives an empty string.
    const qulonglong id = out.mid(out.lastIndexOf(QLatin1Char(' ')) + 1).toULongLong(&ok, 16);
    return ok ? QString::number(id) : QString();
}

void PressKeys(const QString& window, const QStringList& keys) {
    EXPECT_TRUE(Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    for (const QString& key : keys)
        EXPECT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key})) << key.toStdString();
}

void TypeText(const QString& window, const QString& text) {
    EXPECT_TRUE(Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    EXPECT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), text}));
}

QString Screenshot(const QString& name) {
    // Screenshots are taken only when KORVANE_SCREENSHOT_DIR is set; otherwise, and when import
    // fails, the result is empty.
    const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return import.waitForFinished(10000) && import.exitCode() == 0 ? path : QString();
}

TKorvexDesktop::TKorvexDesktop() {
    for (const char* folder : {"home", "data", "config", "runtime"})
        QDir().mkpath(FDir.filePath(QLatin1String(folder)));
    // The runtime folder is restricted to its owner, as the XDG runtime-directory rules require.
    chmod(QFile::encodeName(FDir.filePath(QStringLiteral("runtime"))).constData(), 0700);
    FEnvironment = QProcessEnvironment::systemEnvironment();
    FEnvironment.insert(QStringLiteral("HOME"), FDir.filePath(QStringLiteral("home")));
    FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral("data")));
    FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
    FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("runtime")));
    FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    FAccounts = FDir.filePath(QStringLiteral("data/Korvane/Accounts"));
    QDir().mkpath(FAccounts);
}

TKorvexDesktop::~TKorvexDesktop() {
    for (QProcess* process : FProcesses) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
}

QString TKorvexDesktop::CreateAccount(const QString& name, const QByteArray& password, const QByteArray& settings) {
    const QString file = FAccounts + QLatin1Char('/') + name + QStringLiteral(".pwd");
    // For example, "Demo" creates Accounts/Demo.pwd; the returned path is what the other
    // korvex-cli commands take as the account.
    EXPECT_EQ(RunCli({QStringLiteral("create"), file, QStringLiteral("--method"), QStringLiteral("Default-None")},
                     password + "\n"),
              0);
    if (!settings.isEmpty()) {
        QFile ini(FAccounts + QLatin1Char('/') + name + QStringLiteral(".ini"));
        // Settings are appended to the account's .ini file and never replace what is already
        // there.
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Append));
        ini.write(settings);
    }
    return file;
}

void TKorvexDesktop::AddGroup(const QString& account, const QString& name, const QStringList& fields) {
    QStringList arguments = {QStringLiteral("add-group"), account, name};
    for (const QString& field : fields)
        arguments << QStringLiteral("--field") << field;
    // The account password is fixed at "pw", so this works only for accounts created with that
    // password.
    EXPECT_EQ(RunCli(arguments, "pw\n"), 0);
}

QProcess* TKorvexDesktop::Start(const QStringList& arguments, const QByteArray& input) {
    return StartProgram(QStringLiteral(KORVANE_STAGE_DIR "/korvex"), arguments, input);
}

QProcess* TKorvexDesktop::StartProgram(const QString& program, const QStringList& arguments, const QByteArray& input) {
    auto* process = new QProcess;
    FProcesses.append(process);
    process->setProcessEnvironment(FEnvironment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    process->waitForStarted(kStartTimeoutMs);
    // A null input leaves stdin open. Otherwise stdin is closed after writing, so the program sees
    // end of input.
    if (!input.isNull()) {
        process->write(input);
        process->waitForBytesWritten(5000); // no event loop runs here to send it later
        process->closeWriteChannel();
    }
    return process;
}

int TKorvexDesktop::RunCli(const QStringList& arguments, const QByteArray& input) const {
    QProcess cli;
    cli.setProcessEnvironment(FEnvironment);
    cli.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"), arguments);
    cli.write(input);
    cli.waitForBytesWritten(5000);
    cli.closeWriteChannel();
    // A run that times out or crashes gives -1, which no real exit code here is expected to equal.
    if (!cli.waitForFinished(kStartTimeoutMs) || cli.exitStatus() != QProcess::NormalExit)
        return -1;
    return cli.exitCode();
}

} // namespace kvtest
