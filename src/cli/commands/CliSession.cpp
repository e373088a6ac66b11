#include "commands/CliSession.h"

#include "commands/CliCommon.h"
#include "core/settings/Language.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/FileLock.h"
#include "core/tree/Payload.h"
#include "core/util/SecureMemory.h"

#include <QFileInfo>

#include <memory>

namespace kv::cli {
namespace {

// The English text of a log-on refusal, with its arguments in place of %1, %2 ...
QString LogonText(const char* key, const QStringList& arguments = {}) {
    QString text = GetText(QStringLiteral("frmLogin"), QLatin1String(key));
    if (text.startsWith(QLatin1String("#__ERROR__#")))
        return QLatin1String(key);
    for (int i = 0; i < arguments.size(); ++i)
        text.replace(QStringLiteral("%%1").arg(i + 1), arguments[i]);
    return text;
}

} // namespace

TCliSession::TCliSession(const QString& file, bool forWriting, TTreeQuestions& questions)
    : FFolders(TFolders::Detect()), FOptions(FFolders), FPlugins(PluginFolder()), FSaver([this](bool backup) {
          Save(backup); // a failure ends the command
          return true;
      }),
      FOps(FTree, FOptions, FSaver, questions) {
    // Refusals are shown in English whatever the account's language.
    auto language = std::make_shared<TLanguage>(FFolders.LanguageFolder());
    language->SetDefaultLanguage(TLanguage::EnglishFile);
    language->SetCurrentLanguage(TLanguage::EnglishFile);
    SetLanguage(language);

    if (!QFileInfo(file).isFile())
        Fail(esFileUnusable, LogonText("msgAccountNotExists", {file}));
    if (!IsAccountFile(file))
        Fail(esFileUnusable, LogonText("msgIncorrectAccount"));
    const QString method = ReadAccountMethod(file);
    if (!FPlugins.IsPluginAvailable(method))
        Fail(esFileUnusable, LogonText("msgEncryptionPluginNotFound",
                                       {method, GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl"))}));
    if (forWriting) {
        switch (AccountFileAccessState(file)) {
        case asLockedElsewhere:
            Fail(esRefused, LogonText("msgThisAccountUsedOnAnotherComputerAndExclusivelyLocked"));
        case asReadOnlyInUse:
            Fail(esRefused, QStringLiteral("\"%1\" is in use by another program").arg(file));
        case asReadOnlyMedium:
            Fail(esRefused, QStringLiteral("the folder of \"%1\" is read-only").arg(file));
        case asFree:
            break;
        }
    }
    QByteArray password = ReadPassword(QStringLiteral("Master password: "), false);
    if (!VerifyAccountPassword(FPlugins, password, file, method)) {
        WipeBytes(password);
        Fail(esWrongPassword, LogonText("msgIncorrectPassword"));
    }
    const QFileInfo info(file);
    FAccount.SetFolder(info.absolutePath());
    FAccount.SetName(info.completeBaseName());
    FAccount.SetPassword(password);
    FAccount.SetMethod(method);
    FOptions.Load(FAccount.SettingsFile());
    FOptions.ReadOnly = !forWriting;
    FEnv.Plugins = &FPlugins;
    FEnv.Account = &FAccount;
    FEnv.Backup = BackupPolicyFrom(FOptions, FFolders);
    FEnv.LockMode = LockModeFrom(FOptions);
    FEnv.ReportBackupError = [](const QString& text) { PrintWarning(text); };
    LoadTree(FTree, FAccount, FPlugins);
    FOps.SetStoreKey({&FPlugins, password, method});
    WipeBytes(password);
}

TNodeId TCliSession::Find(const QString& path) {
    const TNodeId id = FTree.FindPath(path.toUtf8());
    if (id == kNoNode)
        Fail(esRefused, QStringLiteral("no item \"%1\"").arg(path));
    return id;
}

int TCliSession::Finish(const TTreeResult& result) {
    if (!result.Refusal.isEmpty())
        Fail(esRefused, TreeRefusalText(result.Refusal));
    if (result.Abandoned)
        Fail(esRefused, QStringLiteral("nothing was changed"));
    FSaver.FlushOnClose(FOptions.ReadOnly);
    return esSuccess;
}

void TCliSession::Save(bool backup) {
    if (!SaveTree(FTree, FAccount, FEnv, backup))
        Fail(esFileUnusable, QStringLiteral("not enough free space; nothing was written"));
}

} // namespace kv::cli
