#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv {

class TGlobalOptions;

// What the start-up needs from the windows and the log-on, so its decisions run without them.
struct TStartUpHooks {
    std::function<void(const QString&)> ShowError;
    std::function<void(const QString&)> ShowWarning;
    // Lets the event loop run once (pending window messages).
    std::function<void()> ProcessEvents;
    // The log-on dialog, fixed to one account file when `fixedFile` is not empty. True when an
    // account was opened; false for Cancel.
    std::function<bool(const QString& fixedFile)> ShowLogonDialog;
    // The checks of a log-on without the dialog: empty when the account may be opened, else
    // the text to show.
    std::function<QString(const QString& name, const QByteArray& password, bool requireAutoLogon)> CheckAccountLogon;
    // Opens the account without the dialog (showing its own errors); true on success.
    std::function<bool(const QString& name, const QByteArray& password, bool requireAutoLogon)> LogonWithoutDialog;
    // The file associations of the first copy (not in portable mode).
    std::function<void()> ApplyFileAssociations;
    // The running copy's handler of commands from other copies; installed as soon as this
    // copy holds the instance lock.
    std::function<void(const TInstanceMessage&)> OnCommand;
    // The start asks the first window to start minimised (before the log-on dialog opens).
    std::function<void()> StartMinimized;
    // This copy has just taken the instance lock (at once, or after the running copy ended).
    std::function<void()> OnInstanceHeld;
};

// The outcome of the start.
struct TStartUpResult {
    bool Run = false; // go on with the main window; else end with ExitCode
    int ExitCode = 0;
    // Session values the first windows consume.
    bool StartMinimized = false;
    // The running copy did not end for the account named on the command line: the session
    // is read-only.
    bool ForceReadOnly = false;
    // A second copy logged on without the dialog while the running copy still held the account,
    // then that copy ended: the read-only state its checks saw is out of date.
    bool RunningCopyEnded = false;
    bool TemplateOnCommandLine = false;
    QString TemplateFile; // the template to apply after the log-on
};

// The texts that are fixed in the program rather than in the language files.
inline constexpr char kCriticalLoadText[] = "Critical Error! Can't load the file ";
inline constexpr char kCriticalDirectoryText[] = "Critical Error! Can't create directory ";
inline constexpr char kNoIdentifiersText[] = "AutoLogon function work only on NT platform!";
inline constexpr char kNoIdentityText[] = "Can't retrieve your system ID!";
inline constexpr char kPasswordArgumentWarning[] =
    "Warning: a password on the command line can be read by other programs; pipe it to standard input instead.";

// The text that says why the private folder was refused (section "Global"), naming it.
QString PrivateFolderRefusalText(const TPrivateFolderRefusal& refusal);

// How long a copy that asked the running one to end waits for it to be gone.
inline constexpr int kRunningCopyEndTimeoutMs = 10000;

// The start of korvex: the single instance, the command line and the hand-over to a running
// copy, the required files and folders, the DPI warning and the log-on. `arguments` is argv
// without the program. A refused private folder ends the start at once with exit code 1, its
// reason printed to standard error and shown in an error box.
class TStartUp {
public:
    TStartUp(TPlatform& platform, TGlobalOptions& global, TStartUpHooks hooks);

    TStartUpResult Run(const QStringList& arguments);

    // The password of "-login NAME PASSWORD" that was taken out of the argument list before it
    // was read (TakeLoginPasswordArgument): it stands for the emptied argument. Wiped when the
    // start-up ends.
    void SetCommandLinePassword(QByteArray password) { FCommandLinePassword = std::move(password); }
    ~TStartUp();

private:
    bool CheckRequiredFiles();
    bool CreateAccountFolders();
    void CheckDpi();
    // Asks the running copy to save and end, and waits until it is gone.
    bool UnloadRunningCopy();
    // Listens for other copies and tells the caller that this copy is the running one now.
    void InstanceHeld();
    TStartUpResult LogonSwitch(const QString& name, QByteArray password, bool autoLogon, TStartUpResult result);
    QByteArray LoginPassword(const QStringList& switchArguments);

    TPlatform& FPlatform;
    TGlobalOptions& FGlobal;
    TStartUpHooks FHooks;
    TFolders FFolders;
    bool FFirst = false;
    std::optional<QByteArray> FCommandLinePassword;
};

// The "Handles" record of Korvex.ini: "AppHandle" (the process id) and "MainFormHandle" (the
// X11 id of the window that takes the commands). Writing is skipped (false) when the file
// cannot be written.
bool WriteInstanceHandles(const QString& globalSettingsFile, qint64 processId, quint64 windowId);
bool DeleteInstanceHandles(const QString& globalSettingsFile);

} // namespace kv
