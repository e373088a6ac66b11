#include "app/FileAssociations.h"
#include "app/InstanceRecord.h"
#include "app/LoginPasswordArgument.h"
#include "app/StartUp.h"
#include "app/TerminationSignal.h"
#include "core/login/LogonWithoutDialog.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/KeyDerivation.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "gui/dialogs/BiometricLogon.h"
#include "gui/dialogs/ShowAccountPassword.h"
#include "gui/login/LoginDialog.h"
#include "core/util/SecureMemory.h"
#include "gui/main/MainContext.h"
#include "gui/main/MainWindow.h"
#include "gui/session/BringToFront.h"
#include "gui/session/Session.h"
#include "gui/widgets/ProgramIcon.h"
#include "gui/widgets/QXDialogs.h"
#include "core/util/ProcessHardening.h"
#include "core/util/ProgramArguments.h"
#include "core/util/ProgramPath.h"
#include "core/util/Trace.h"
#include "gui/wizards/AddAccountWizard.h"
#include "platform/DesktopIntegration.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QSessionManager>

#include <cstdio>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace kv;

int main(int argc, char* argv[]) {
    // Before anything else reads the command line, its password leaves it.
    std::optional<QByteArray> loginPassword = TakeLoginPasswordArgument(argc, argv);
    CloseMemoryToOtherPrograms();
    MapLargeBuffersApart();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // A portable copy carries Qt's plug-ins. Started through the dynamic loader, Qt takes the
    // loader's folder for the program's and does not find qt.conf beside the program.
    const QString bundledPlugins = QFileInfo(RunningProgramPath()).path() + QStringLiteral("/qtplugins");
    if (QFileInfo(bundledPlugins + QStringLiteral("/platforms")).isDir())
        QCoreApplication::addLibraryPath(bundledPlugins);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));

    TLinuxPlatform platform;
    const TFolders folders = platform.Folders();
    QApplication::setWindowIcon(ProgramIcon(folders.Resources));
    TGlobalOptions global(folders);
    global.Load(folders.GlobalSettingsFile());
    ApplyKeyDerivationCost(global);
    Language()->SetDefaultLanguage(global.DefaultLanguage);
    TIniFile settings;
    settings.Load(folders.GlobalSettingsFile());
    TPluginHost plugins(folders.EncryptionPluginFolder());
    TOpenAccount account;
    TOptions options(folders, global.DefaultLanguage);
    TLogonContext logon{plugins, account, global, options, folders, settings};

    // Written as soon as this copy is the running one, so a second copy finds it also while
    // only the log-on dialog is up.
    TInstanceRecord instanceRecord(folders.GlobalSettingsFile(), getpid());
    logon.LogonDialogShown = [&instanceRecord](quint64 windowId) { instanceRecord.SetWindow(windowId); };

    QPointer<QMainWindow> window;
    QPointer<TSession> session;

    // A record template another copy handed over before the session exists.
    QString waitingTemplate;
    TStartUpHooks hooks;
    hooks.ApplyFileAssociations = [&platform, &global] {
        ApplyFileAssociationsAtStart(*platform.Desktop(), global,
                                     [](const QString& text) { return QXDialogs::Question(text); });
    };
    hooks.ShowError = [](const QString& text) { QXDialogs::Error(text); };
    hooks.ShowWarning = [](const QString& text) { QXDialogs::Warning(text); };
    hooks.ProcessEvents = [] { QApplication::processEvents(); };
    hooks.ShowLogonDialog = [&logon, &platform](const QString& fixedFile) {
        return ShowLogonDialog(logon, &platform, fixedFile);
    };
    hooks.CheckAccountLogon = [&logon](const QString& name, const QByteArray& password, bool requireAutoLogon) {
        return CheckAccountLogon(logon, name, password, requireAutoLogon);
    };
    hooks.LogonWithoutDialog = [&logon](const QString& name, const QByteArray& password, bool requireAutoLogon) {
        TLogonPrompts prompts;
        prompts.ShowError = [](const QString& text) { QXDialogs::Error(text); };
        prompts.AskOpenNewer = [](const QString& text) { return QXDialogs::WarningQuestion(text); };
        const bool opened = LogonWithoutDialog(logon, name, password, requireAutoLogon, prompts);
        if (opened)
            TraceEvent("logon-accepted");
        return opened;
    };
    hooks.OnCommand = [&](const TInstanceMessage& message) {
        // Once the main window exists its session answers every command.
        if (session) {
            session->HandleCommand(message);
            return;
        }
        switch (message.Command) {
        case icRestore:
            // Before the main window exists: the log-on dialog, also from the tray.
            BringToFront(OpenLogonDialog(), platform);
            break;
        case icSaveAndEnd:
        case icEnd:
            // Before the main window exists nothing is pending: end at once, even from inside a
            // modal dialog.
            instanceRecord.Release();
            std::fflush(nullptr);
            ::_exit(0);
        case icErrorText:
            QXDialogs::Error(message.Text);
            break;
        case icCopyData:
            // A template handed over before the log-on waits for the session, as one that
            // arrives while logged off.
            if (message.Text.startsWith(QLatin1Char('*')))
                waitingTemplate = QString(message.Text).remove(QLatin1Char('*'));
            else if (!message.Text.isEmpty())
                QXDialogs::Error(message.Text);
            break;
        default:
            break;
        }
    };

    hooks.OnInstanceHeld = [&instanceRecord] { instanceRecord.Claim(); };
    hooks.StartMinimized = [&logon] { logon.StartMinimized = true; };

    TStartUp startUp(platform, global, hooks);
    if (loginPassword)
        startUp.SetCommandLinePassword(*std::exchange(loginPassword, std::nullopt));
    // A file name Qt cannot carry byte for byte would open or report another file: refused.
    const TProgramArguments arguments = DecodeProgramArguments(argc, argv);
    if (arguments.Undecodable) {
        instanceRecord.Release();
        QXDialogs::Error(GetText(QStringLiteral("Global"), QStringLiteral("msgFileNameNotEncodable"))
                             .arg(arguments.Arguments.at(*arguments.Undecodable)));
        return 2;
    }
    const TStartUpResult start = startUp.Run(arguments.Arguments);
    if (!start.Run) {
        instanceRecord.Release();
        return start.ExitCode;
    }
    if (start.ForceReadOnly) {
        options.ReadOnly = true;
    } else if (start.RunningCopyEnded) {
        // The copy that held the account when it was checked has ended since: only a holder that
        // is still there (or a read-only medium) keeps the session read-only.
        const TAccessState access = AccountFileAccessState(account.AccountFile());
        options.ReadOnly = access == asReadOnlyInUse || access == asReadOnlyMedium;
    }

    TfrmMain mainWindow(TMainContext{account, plugins, options, global, folders, platform});
    window = &mainWindow;
    TSession sessionController(logon, platform, mainWindow);
    session = &sessionController;
    // What the log-on dialog did not consume goes to the main window (a log-on without it).
    sessionController.SetStartMinimized(std::exchange(logon.StartMinimized, false));
    if (start.TemplateOnCommandLine)
        sessionController.SetTemplateOnCommandLine(start.TemplateFile);
    else if (!waitingTemplate.isEmpty())
        sessionController.SetTemplateOnCommandLine(waitingTemplate);
    sessionController.ApplyTemplate = [&mainWindow](const QString& file) { mainWindow.ApplyTemplateFile(file); };
    sessionController.RunNewAccountWizard = [&](TNewAccountChoice& choice) {
        TWizardContext wizard{plugins, global, &platform, BiometricRegistration(global)};
        TWizardResult result = RunAddAccountWizard(wizard, &mainWindow);
        if (!result.Accepted || !result.LogOn) {
            WipeBytes(result.Password);
            return false;
        }
        choice.File = result.FileName;
        choice.Password = result.Password;
        choice.Method = result.Method;
        WipeBytes(result.Password);
        return true;
    };
    // The derived password of an automatic log-on account is shown once, with a copy button
    // that goes through the window's clipboard guard.
    sessionController.ShowAccountPassword = [&mainWindow, &options](const QByteArray& password) {
        ShowAccountPassword(
            password,
            [&mainWindow, &options](const QString& text) {
                mainWindow.Clipboard().PutText(text, std::uint16_t(options.ClipBoardClearInterval));
            },
            &mainWindow);
    };
    sessionController.InstallCommands();

    // The end of the desktop session and a polite kill both save what is pending.
    TTerminationSignal termination;
    QObject::connect(&termination, &TTerminationSignal::Requested, &sessionController, &TSession::EndDesktopSession);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &sessionController,
                     [&sessionController](QSessionManager&) { sessionController.EndDesktopSession(); });

    // From now on the main window takes the commands; a read-only portable session leaves the
    // medium untouched.
    logon.LogonDialogShown = nullptr;
    if (options.ReadOnly && folders.Portable)
        instanceRecord.Freeze();
    else
        instanceRecord.SetWindow(mainWindow.winId());
    sessionController.Login();
    const int code = sessionController.Ended() ? sessionController.ExitCode() : QApplication::exec();
    instanceRecord.Release();
    return code != 0 ? code : sessionController.ExitCode();
}
