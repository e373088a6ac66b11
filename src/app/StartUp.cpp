/*
 * Decides how this process starts. It takes the single-instance lock if it can, then either hands
 * the command line to the running copy and ends, or checks files and folders, applies associations
 * and logs on through the hooks. Run returns a TStartUpResult whose Run flag says whether to go
 * on. LogonSwitch and UnloadRunningCopy depend on FFirst, which UnloadRunningCopy sets once the
 * running copy is gone. InstanceHeld follows every acquisition of the lock, so commands from later
 * copies are heard.
 */
#include "app/StartUp.h"

#include "app/CommandLine.h"
#include "app/StartUpSwitches.h"
#include "core/login/AutoLogon.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/util/SecureMemory.h"
#include "core/util/ResourceFolder.h"
#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFileInfo>

namespace kv {
namespace {

const QString kHandlesSection = QStringLiteral("Handles");

// Replaces the part after the last dot with `extension`, keeping the folder only when the path has
// a "/": "dir/a.b.pwd" gives "dir/a.b.tmpl" and "bob" gives "bob.tmpl".
QString WithExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString folder = path.contains(QLatin1Char('/')) ? info.path() + QLatin1Char('/') : QString();
    return folder + info.completeBaseName() + extension;
}

// Returns the folder with a "/" appended when it lacks one, ready for a name to follow.
QString Parent(const QString& folder) {
    QString parent = folder;
    if (!parent.endsWith(QLatin1Char('/')))
        parent += QLatin1Char('/');
    return parent;
}

} // namespace

QString PrivateFolderRefusalText(const TPrivateFolderRefusal& refusal) {
    const auto text = [](const char* key) { return GetText(QStringLiteral("Global"), QLatin1String(key)); };
    switch (refusal.Fault) {
    case pffLink:
        return text("msgPrivateFolderIsLink").arg(refusal.Folder);
    case pffNotFolder:
        return text("msgPrivateFolderNotFolder").arg(refusal.Folder);
    case pffOtherOwner:
        return text("msgPrivateFolderOtherOwner").arg(refusal.Folder);
    case pffOpenToOthers:
        return text("msgPrivateFolderOpenToOthers").arg(refusal.Folder);
    case pffCannotCreate:
        break;
    }
    // pffCannotCreate, and any value the switch does not name, reach the only text that also
    // carries the system error.
    return text("msgPrivateFolderCannotCreate").arg(refusal.Folder, refusal.SystemError);
}

TStartUp::TStartUp(TPlatform& platform, TGlobalOptions& global, TStartUpHooks hooks)
    : FPlatform(platform), FGlobal(global), FHooks(std::move(hooks)), FFolders(platform.Folders()) {}

TStartUp::~TStartUp() {
    if (FCommandLinePassword)
        WipeBytes(*FCommandLinePassword);
}

TStartUpResult TStartUp::Run(const QStringList& arguments) {
    TStartUpResult result;
    const auto end = [&result](int code) {
        result.Run = false;
        result.ExitCode = code;
        return result;
    };
    // Without the private folder this copy can neither be the running one nor reach it; ending
    // silently would leave the user guessing, so say it where a terminal and the desktop see it.
    if (const std::optional<TPrivateFolderRefusal> refusal = FPlatform.InstanceFolderRefusal()) {
        const QString text = PrivateFolderRefusalText(*refusal);
        // Only the printed copy has its carriage returns turned into newlines; the error box gets
        // the text unchanged.
        FPlatform.PrintWarning(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        FHooks.ShowError(text);
        return end(1);
    }
    FFirst = FPlatform.AcquireInstance();
    if (FFirst)
        InstanceHeld();

    const QString first = arguments.value(0);
    // "-unload" counts only in first place. "-unload -DeleteRun" also removes the autostart entry,
    // even in a copy holding the lock, which has nothing to unload.
    if (IsStartUpSwitch(first, ssUnload)) {
        if (arguments.size() > 1 && IsStartUpSwitch(arguments[1], ssDeleteRun))
            FPlatform.RemoveAutostartEntry();
        if (!FFirst)
            UnloadRunningCopy();
        return end(0);
    }

    // What an outside add-on calls when the page of an icon-bar auto-fill is ready.
    if (IsStartUpSwitch(first, ssDummyAutoFill)) {
        if (!FFirst)
            FPlatform.SendToRunningInstance({icDummyAutoFill, 0, QString()});
        return end(0);
    }

    if (FFirst) {
        // Only the lock holder checks files, makes folders, shows the DPI warning and applies
        // associations; a second copy skips all of these.
        if (!CheckRequiredFiles() || !CreateAccountFolders())
            return end(1);
        CheckDpi();
        if (FHooks.ApplyFileAssociations && !FFolders.Portable)
            FHooks.ApplyFileAssociations();
        EnsureUserTemplates(FFolders);
    }
    if (FHooks.ProcessEvents)
        FHooks.ProcessEvents();

    const bool fileArgument = !first.isEmpty() && !IsSwitch(first);
    if (fileArgument) {
        const QString tmpl = QFileInfo(WithExtension(first, QStringLiteral(".tmpl"))).absoluteFilePath();
        if (QFileInfo(tmpl).isFile()) {
            if (!FFirst) {
                // A second copy passes the template's absolute path with a "*" in front to the
                // running copy and ends, ignoring the rest of the command line.
                FPlatform.SendToRunningInstance({icCopyData, 0, QLatin1Char('*') + tmpl});
                return end(0);
            }
            // The first copy only records the template here and goes on, so a ".pwd" of the same
            // name can still be opened below.
            result.TemplateOnCommandLine = true;
            result.TemplateFile = tmpl;
        }
        const QString account = WithExtension(first, QStringLiteral(".pwd"));
        const bool accountHere = QFileInfo(account).isFile();
        // A bare name without "/" is also looked up in the program folder: "bob" finds Program +
        // "bob.pwd".
        const bool accountBeside =
            !account.contains(QLatin1Char('/')) && QFileInfo(FFolders.Program + account).isFile();
        if (accountHere || accountBeside) {
            // A running copy that does not end in time may still write the account: this copy
            // then only shows it.
            if (!FFirst && !UnloadRunningCopy()) {
                result.ForceReadOnly = true;
                FHooks.ShowWarning(GetText(QStringLiteral("Global"), QStringLiteral("msgRunningCopyDidNotEnd")));
            }
            if (!FHooks.ShowLogonDialog || !FHooks.ShowLogonDialog(first))
                return end(0);
            result.Run = true;
            return result;
        }
    }

    // Minimising applies only to the first copy and only while the option is on; the hook is
    // called before any log-on dialog opens.
    if (FFirst && FindSwitch(arguments, StartUpSwitchName(ssAutostart)) && FGlobal.MinimizeWhenStartWithWindows) {
        result.StartMinimized = true;
        if (FHooks.StartMinimized)
            FHooks.StartMinimized();
    }

    QStringList switchArguments;
    // "-login" is checked first, so it wins when "-AutoLogin" is also given.
    if (FindSwitch(arguments, StartUpSwitchName(ssLogin), &switchArguments)) {
        const QByteArray password = LoginPassword(switchArguments);
        return LogonSwitch(switchArguments.value(0), password, false, result);
    }
    if (FindSwitch(arguments, StartUpSwitchName(ssAutoLogin), &switchArguments) && !switchArguments.isEmpty()) {
        if (!FPlatform.HasUserIdentifiers()) {
            FHooks.ShowError(QString::fromLatin1(kNoIdentifiersText));
            return end(1);
        }
        const std::optional<QByteArray> identity = FPlatform.UserIdentity();
        // The auto-logon password is derived from the user identity; a missing identity or a
        // failed derivation ends with code 1.
        const std::optional<QByteArray> password =
            identity ? DeriveAutoLogonPassword(*identity) : std::optional<QByteArray>();
        if (!password) {
            FHooks.ShowError(QString::fromLatin1(kNoIdentityText));
            return end(1);
        }
        return LogonSwitch(switchArguments[0], *password, true, result);
    }

    if (!FFirst) {
        FPlatform.SendToRunningInstance({icRestore, 0, QString()});
        return end(0);
    }
    if (!FHooks.ShowLogonDialog || !FHooks.ShowLogonDialog(QString()))
        return end(0);
    result.Run = true;
    return result;
}

// A second switch argument means the password was given on the command line, so a warning is
// printed. If TakeLoginPasswordArgument already emptied that argument, the saved copy stands in
// for it. Otherwise standard input is read, and no input gives an empty password.
QByteArray TStartUp::LoginPassword(const QStringList& switchArguments) {
    if (switchArguments.size() > 1) {
        FPlatform.PrintWarning(QString::fromLatin1(kPasswordArgumentWarning));
        return FCommandLinePassword ? *FCommandLinePassword : switchArguments[1].toUtf8();
    }
    return FPlatform.ReadPasswordFromStdin().value_or(QByteArray());
}

TStartUpResult TStartUp::LogonSwitch(const QString& name, QByteArray password, bool autoLogon, TStartUpResult result) {
    result.Run = false;
    result.ExitCode = 1;
    if (!FFirst) {
        // A second copy opens nothing the running copy holds before that copy has saved and
        // ended; a refusal goes to the running copy's window.
        const QString refusal = FHooks.CheckAccountLogon(name, password, false);
        // This check runs before the running copy is asked to end, so a refused log-on leaves that
        // copy running, and its window shows the reason.
        if (!refusal.isEmpty()) {
            FPlatform.SendToRunningInstance({icErrorText, 0, refusal});
            return result;
        }
        // Two copies never run side by side: a running copy that cannot be ended keeps its place.
        if (!FHooks.LogonWithoutDialog(name, password, false) || !UnloadRunningCopy())
            return result;
        result.Run = true;
        result.ExitCode = 0;
        result.RunningCopyEnded = true;
        return result;
    }
    if (autoLogon) {
        const QString refusal = FHooks.CheckAccountLogon(name, password, true);
        // An auto-logon refused with the incorrect-password text is retried with the legacy
        // derivation when there is one. The match is made against the translated message.
        if (refusal == GetText(QStringLiteral("frmLogin"), QStringLiteral("msgIncorrectPassword"))) {
            const std::optional<QByteArray> identity = FPlatform.UserIdentity();
            if (const auto legacy = identity ? DeriveLegacyAutoLogonPassword(*identity) : std::nullopt)
                password = *legacy;
        }
    }
    if (!FHooks.LogonWithoutDialog(name, password, autoLogon))
        return result;
    result.Run = true;
    result.ExitCode = 0;
    return result;
}

bool TStartUp::UnloadRunningCopy() {
    // Save-and-end is tried first, and a plain end is sent only when that cannot be delivered.
    // Either way this copy then waits up to kRunningCopyEndTimeoutMs (10 s) for the lock.
    if (!FPlatform.SendToRunningInstance({icSaveAndEnd, 0, QString()}))
        FPlatform.SendToRunningInstance({icEnd, 0, QString()});
    if (!FPlatform.WaitToAcquireInstance(kRunningCopyEndTimeoutMs))
        return false;
    FFirst = true;
    InstanceHeld();
    return true;
}

void TStartUp::InstanceHeld() {
    if (FHooks.OnCommand)
        FPlatform.ListenForCommands(FHooks.OnCommand);
    if (FHooks.OnInstanceHeld)
        FHooks.OnInstanceHeld();
}

bool TStartUp::CheckRequiredFiles() {
    // The English language file and the dictionary are both required; the first missing one is
    // named in an error box and the start ends with code 1.
    for (const char* relative : {"Language/eng.lng", "Dictionaries/dic.dic"}) {
        const QString path = FindPathNoCase(FFolders.Resources, QLatin1String(relative));
        if (!QFileInfo(path).isFile()) {
            FHooks.ShowError(QLatin1String(kCriticalLoadText) + QLatin1Char('"') + QDir::cleanPath(path) +
                             QStringLiteral("\"!"));
            return false;
        }
    }
    return true;
}

bool TStartUp::CreateAccountFolders() {
    // The program folder's "Accounts" is made only where the program folder is the user's
    // (portable copy, build tree); an installed copy's folder belongs to the system.
    QStringList parents{FFolders.Data};
    if (FFolders.Portable || QFileInfo(FFolders.Program).isWritable())
        parents.append(FFolders.Program);
    for (const QString& parent : parents) {
        if (!MakeOwnFolder(Parent(parent) + QStringLiteral("Accounts"))) {
            FHooks.ShowError(QLatin1String(kCriticalDirectoryText) + Parent(parent) + QStringLiteral("Accounts!"));
            return false;
        }
    }
    return true;
}

void TStartUp::CheckDpi() {
    // The warning appears only above 120 dpi: 144 warns, 120 does not. Without a ShowWarning hook
    // nothing is shown.
    if (FGlobal.ShowLargeDPIWarning && FPlatform.LogicalDpi() > 120 && FHooks.ShowWarning)
        FHooks.ShowWarning(GetText(QStringLiteral("Global"), QStringLiteral("msgScreenPixelPerInchIsTooLarge")));
}

bool WriteInstanceHandles(const QString& globalSettingsFile, qint64 processId, quint64 windowId) {
    TIniFile ini;
    // The load result is not used; both keys are written, and the save alone decides the return
    // value.
    ini.Load(globalSettingsFile);
    ini.WriteString(kHandlesSection, QStringLiteral("AppHandle"), QString::number(processId));
    ini.WriteString(kHandlesSection, QStringLiteral("MainFormHandle"), QString::number(windowId));
    return ini.Save(globalSettingsFile);
}

bool DeleteInstanceHandles(const QString& globalSettingsFile) {
    TIniFile ini;
    // Unlike writing, deletion needs the file to load first.
    if (!ini.Load(globalSettingsFile))
        return false;
    ini.DeleteKey(kHandlesSection, QStringLiteral("AppHandle"));
    ini.DeleteKey(kHandlesSection, QStringLiteral("MainFormHandle"));
    return ini.Save(globalSettingsFile);
}

} // namespace kv
