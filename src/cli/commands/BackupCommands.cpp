#include "commands/BackupCommands.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/settings/Folders.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/AccountFile.h"
#include "core/storage/BackupRestore.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/util/SecureMemory.h"

#include <QDateTime>
#include <QFileInfo>

namespace kv::cli {
namespace {

QString PasswordText(const char* key) {
    return GetText(QStringLiteral("frmChangePassword"), QLatin1String(key));
}

// The account's backup folder as its settings name it.
QString BackupFolderOf(const QString& file) {
    const TFolders folders = TFolders::Detect();
    TOpenAccount account;
    const QFileInfo info(file);
    account.SetFolder(info.absolutePath());
    account.SetName(info.completeBaseName());
    TOptions options(folders);
    options.Load(account.SettingsFile());
    return BackupPolicyFrom(options, folders).Folder;
}

// Refusals in English, whatever the account's language.
void UseEnglish() {
    const TFolders folders = TFolders::Detect();
    auto language = std::make_shared<TLanguage>(folders.LanguageFolder());
    language->SetDefaultLanguage(TLanguage::EnglishFile);
    language->SetCurrentLanguage(TLanguage::EnglishFile);
    SetLanguage(language);
}

// The fail-safe message of a rewrite that ends a command.
class TNoQuestions : public TTreeQuestions {
public:
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

} // namespace

int TBackupCommands::List(const QStringList& arguments) {
    const TArguments args(arguments, {}, {}, CommandUsage(QStringLiteral("backups")));
    if (args.Positional().size() != 1)
        Fail(esUsage, CommandUsage(QStringLiteral("backups")));
    const QString file = args.Positional().first();
    const QString folder = BackupFolderOf(file);
    for (const TBackupEntry& backup : AccountBackups(folder, QFileInfo(file).completeBaseName()))
        PrintLine(QStringLiteral("%1\t%2\t%3").arg(backup.DateText).arg(backup.Size).arg(TerminalText(backup.Path)));
    return esSuccess;
}

int TBackupCommands::Restore(const QStringList& arguments) {
    const TArguments args(arguments, {QString::fromLatin1(kWaitOption)}, {},
                          CommandUsage(QStringLiteral("restore-backup")));
    if (args.Positional().size() != 2)
        Fail(esUsage, CommandUsage(QStringLiteral("restore-backup")));
    UseEnglish();
    const QString file = QFileInfo(args.Positional()[0]).absoluteFilePath();
    const QString backup = QFileInfo(args.Positional()[1]).absoluteFilePath();
    if (!QFileInfo(backup).isFile())
        Fail(esFileUnusable, GetText(QStringLiteral("frmRestoreBackUp"), QStringLiteral("msgBackFileNotExists")));
    // No other writer may save the account while its file is exchanged.
    TFileLock lock;
    if (QFileInfo::exists(file))
        lock = LockAccountForWriting(file, WaitSeconds(args));
    TPluginHost plugins(PluginFolder());
    QByteArray password = ReadPassword(QStringLiteral("Password of the backup: "), false);
    const TRestoreOutcome outcome = RestoreBackup(plugins, file, backup, password, QDateTime::currentDateTime());
    WipeBytes(password);
    if (outcome.Check.Result != TOpenCheck::ocOk) {
        const TExitStatus status =
            outcome.Check.Result == TOpenCheck::ocWrongPassword ? esWrongPassword : esFileUnusable;
        Fail(status, LogonText(outcome.Check.MessageKey().toLatin1().constData(), {backup}));
    }
    if (!outcome.Error.isEmpty())
        Fail(esFileUnusable, QStringLiteral("the backup could not be put back: %1").arg(outcome.Error));
    if (!outcome.Restored)
        Fail(esFileUnusable, GetText(QStringLiteral("frmRestoreBackUp"), QStringLiteral("msgBackFileNotExists")));
    PrintLine(QStringLiteral("restored %1").arg(file));
    if (!outcome.MovedAside.isEmpty())
        PrintLine(QStringLiteral("the replaced file is kept as %1").arg(outcome.MovedAside));
    return esSuccess;
}

int TBackupCommands::ChangePassword(const QStringList& arguments) {
    const TArguments args(arguments, {QString::fromLatin1(kWaitOption)}, {}, CommandUsage(QStringLiteral("passwd")));
    if (args.Positional().size() != 1)
        Fail(esUsage, CommandUsage(QStringLiteral("passwd")));
    TNoQuestions questions;
    TCliSession session(args.Positional().first(), TAccountUse::Writing(WaitSeconds(args)), questions);
    if (session.Account().Type() != atStandard)
        Fail(esRefused, PasswordText("msgChangePasswordImpossible"));
    QByteArray password = ReadNewPassword();
    QString error;
    const bool changed = session.Session().ChangePassword(password, true, &error);
    WipeBytes(password);
    if (!changed)
        Fail(esFileUnusable, error);
    PrintLine(PasswordText("msgPasswordApplyed"));
    return esSuccess;
}

} // namespace kv::cli
