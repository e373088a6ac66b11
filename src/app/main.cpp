#include "app/StartUp.h"
#include "core/login/LogonWithoutDialog.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "gui/login/LoginDialog.h"
#include "gui/main/MainWindowStub.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

#include <cstdio>

#include <sys/prctl.h>
#include <unistd.h>

using namespace kv;

int main(int argc, char* argv[]) {
    // Secrets live in this process's memory: keep it out of core dumps and debuggers of others.
    prctl(PR_SET_DUMPABLE, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));

    TLinuxPlatform platform;
    const TFolders folders = platform.Folders();
    TGlobalOptions global(folders);
    global.Load(folders.GlobalSettingsFile());
    Language()->SetDefaultLanguage(global.DefaultLanguage);
    TIniFile settings;
    settings.Load(folders.GlobalSettingsFile());
    TPluginHost plugins(folders.EncryptionPluginFolder());
    TOpenAccount account;
    TOptions options(folders, global.DefaultLanguage);
    TLogonContext logon{plugins, account, global, options, folders, settings};

    QPointer<QMainWindow> window;
    bool endRequested = false;

    TStartUpHooks hooks;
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
        return LogonWithoutDialog(logon, name, password, requireAutoLogon, prompts);
    };
    hooks.OnCommand = [&](const TInstanceMessage& message) {
        switch (message.Command) {
        case icRestore: {
            // The main window, or before it exists the log-on dialog.
            QWidget* target = window ? window.data() : QApplication::activeModalWidget();
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (!target && widget->isWindow() && !widget->isHidden())
                    target = widget;
            if (target) {
                target->showNormal();
                target->raise();
                target->activateWindow();
                platform.ActivateWindow(target->winId());
            }
            break;
        }
        case icSaveAndEnd:
        case icEnd:
            // Before the main window exists (log-on dialog) nothing is pending: end at once,
            // even from inside a modal dialog.
            if (!window) {
                std::fflush(nullptr);
                ::_exit(0);
            }
            // Nothing is pending yet in this window; the session's save comes with the main window.
            endRequested = true;
            QApplication::quit();
            break;
        case icErrorText:
            QXDialogs::Error(message.Text);
            break;
        case icCopyData:
            // "*" + a template file is applied by the main window's template command.
            if (!message.Text.startsWith(QLatin1Char('*')) && !message.Text.isEmpty())
                QXDialogs::Error(message.Text);
            break;
        default:
            break;
        }
    };

    TStartUp startUp(platform, global, hooks);
    const TStartUpResult start = startUp.Run(QApplication::arguments().mid(1));
    if (!start.Run || endRequested)
        return start.ExitCode;

    TfrmMainStub mainWindow(account, plugins);
    window = &mainWindow;
    mainWindow.LoadAccount();
    if (start.StartMinimized)
        mainWindow.showMinimized();
    else
        mainWindow.show();
    // The record a second copy's user finds in Korvex.ini; a read-only portable session leaves
    // the medium untouched.
    const bool keepHandles = !(options.ReadOnly && folders.Portable);
    if (keepHandles)
        WriteInstanceHandles(folders.GlobalSettingsFile(), getpid(), mainWindow.winId());
    const int code = QApplication::exec();
    if (keepHandles)
        DeleteInstanceHandles(folders.GlobalSettingsFile());
    return code;
}
