#pragma once

// korvex driven from outside on the test desktop (scripts/with-test-desktop.sh): a private
// HOME, data, config and runtime folder for each test, so it never meets a copy or the files of
// the user; windows found and driven with xdotool.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace kvtest {

constexpr int kStartTimeoutMs = 20000;

// Polls `condition` every `stepMs` until it holds or `timeoutMs` are over; its last answer.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs, int stepMs = 50);

// Runs a desktop tool (xdotool, xprop) and gives its trimmed standard output.
QString RunTool(const QString& program, const QStringList& arguments);

// xdotool with `arguments`; true when it ran and succeeded.
bool Xdotool(const QStringList& arguments);

// The shown windows of `process`, without its tray icon (an override window the tray host
// embeds).
QStringList ShownWindows(const QProcess* process);
QStringList WindowTitles(const QProcess* process);
QString WindowTitle(const QString& window);

// The shown window of `process` with exactly this title; empty when there is none.
QString VisibleWindow(const QProcess* process, const QString& title);

// Waits while `process` runs for a shown window with `title` (any title when it is empty).
QString WaitForWindow(const QProcess* process, const QString& title = QString(), int timeoutMs = kStartTimeoutMs);
bool WaitUntilGone(const QProcess* process, const QString& title, int timeoutMs = kStartTimeoutMs);

// The window the window manager has made active (decimal id, as xdotool prints it).
QString ActiveWindow();

// Makes `window` active and types `keys` (xdotool key names) into it, one after another.
void PressKeys(const QString& window, const QStringList& keys);
void TypeText(const QString& window, const QString& text);

// Saves a picture of the whole test desktop as `name`.png into KORVANE_SCREENSHOT_DIR when it is
// set; the path, or empty.
QString Screenshot(const QString& name);

class TKorvexDesktop {
public:
    TKorvexDesktop();
    ~TKorvexDesktop();
    TKorvexDesktop(const TKorvexDesktop&) = delete;
    TKorvexDesktop& operator=(const TKorvexDesktop&) = delete;

    const QProcessEnvironment& Environment() const { return FEnvironment; }
    QString Path(const QString& relative) const { return FDir.filePath(relative); }
    // The data folder's account folder, where the log-on dialog looks first.
    QString Accounts() const { return FAccounts; }

    // Creates the account `name` with `password` in Accounts() (no encryption, so it is quick)
    // and appends `settings` to its settings file; its path. Fails the test when it cannot.
    QString CreateAccount(const QString& name, const QByteArray& password, const QByteArray& settings = QByteArray());

    // Adds the group `name` with the fields "Login:login", "Password:password" and the like
    // to the account; fails the test when it cannot.
    void AddGroup(const QString& account, const QString& name, const QStringList& fields);

    // Starts korvex with `arguments`; a non-null `input` is written to its standard input, which
    // is then closed. Its error output goes to the test's; the test's end kills it if it is
    // still running.
    QProcess* Start(const QStringList& arguments, const QByteArray& input = QByteArray());
    // The same for another program (a portable copy's launcher, for one).
    QProcess* StartProgram(const QString& program, const QStringList& arguments,
                           const QByteArray& input = QByteArray());

    // Runs korvex-cli to its end with `input`; exit code, -1 when it did not end normally.
    int RunCli(const QStringList& arguments, const QByteArray& input) const;

private:
    QTemporaryDir FDir;
    QString FAccounts;
    QProcessEnvironment FEnvironment;
    QList<QProcess*> FProcesses;
};

} // namespace kvtest
