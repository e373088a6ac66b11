#include "commands/CliSession.h"

#include "commands/CliCommon.h"
#include "core/session/AccountSession.h"
#include "core/settings/Language.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/FileLock.h"
#include "core/tree/Payload.h"
#include "core/util/SecureMemory.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>

namespace kv::cli {
namespace {} // namespace

// The English text of a log-on refusal, with its arguments in place of %1, %2 ...
QString LogonText(const char* key, const QStringList& arguments) {
    QString text = GetText(QStringLiteral("frmLogin"), QLatin1String(key));
    if (text.startsWith(QLatin1String("#__ERROR__#")))
        return QLatin1String(key);
    for (int i = 0; i < arguments.size(); ++i)
        text.replace(QStringLiteral("%%1").arg(i + 1), arguments[i]);
    return text;
}

namespace {

// How often a waiting writer tries the lock again.
constexpr int kLockRetryMs = 20;

} // namespace

TFileLock LockAccountForWriting(const QString& file, double waitSeconds) {
    // A lock would not help on a read-only medium; the save could not replace the file.
    if (AccountFileAccessState(file) == asReadOnlyMedium)
        Fail(esRefused, QStringLiteral("\"%1\" is read-only (the file, its folder or its medium)").arg(file));
    const QDeadlineTimer deadline(static_cast<qint64>(waitSeconds * 1000));
    TFileLock lock;
    while (!lock.Acquire(file, TLockMode::lmExclusive)) {
        if (deadline.hasExpired())
            Fail(esRefused, QStringLiteral("\"%1\" is in use by another program").arg(file));
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kLockRetryMs, deadline.remainingTime())));
    }
    return lock;
}

TCliSession::TCliSession(const QString& file, TAccountUse use, TTreeQuestions& questions)
    : FFolders(TFolders::Detect()), FOptions(FFolders), FPlugins(PluginFolder()),
      FSession(FAccount, FPlugins, FOptions, FFolders, questions) {
    // Refusals are shown in English whatever the account's language.
    auto language = std::make_shared<TLanguage>(FFolders.LanguageFolder());
    language->SetDefaultLanguage(TLanguage::EnglishFile);
    language->SetCurrentLanguage(TLanguage::EnglishFile);
    SetLanguage(language);

    if (!QFileInfo(file).isFile())
        Fail(esFileUnusable, LogonText("msgAccountNotExists", {file}));
    if (!IsAccountFile(file))
        Fail(esFileUnusable, LogonText("msgIncorrectAccount"));
    const QFileInfo info(file);
    FAccount.SetFolder(info.absolutePath());
    FAccount.SetName(info.completeBaseName());
    // Everything a writer reads comes after its lock: another writer that read first has saved
    // by then, so no edit is lost.
    if (use.Write) {
        FAccount.AdoptLock(LockAccountForWriting(file, use.WaitSeconds), TLockMode::lmExclusive);
        // Rewriting it in this program's format could drop what the newer one keeps; the window
        // asks first and keeps a copy, a command has nobody to ask.
        if (IsNewerAccountFile(file))
            Fail(esRefused, QStringLiteral("\"%1\" was written by a newer version of the program (%2); korvex-cli does "
                                           "not change it. Open it in korvex, which asks first and keeps a copy.")
                                .arg(file)
                                .arg(AccountFileVersion(ReadAccountFileBytes(file).left(8)), 0, 'f', 3));
    }
    const QString method = ReadAccountMethod(file);
    if (!FPlugins.IsPluginAvailable(method))
        Fail(esFileUnusable, LogonText("msgEncryptionPluginNotFound",
                                       {method, GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl"))}));
    QByteArray password = ReadPassword(QStringLiteral("Master password: "), false);
    if (!VerifyAccountPassword(FPlugins, password, file, method)) {
        WipeBytes(password);
        Fail(esWrongPassword, LogonText("msgIncorrectPassword"));
    }
    FAccount.SetPassword(password);
    FAccount.SetMethod(method);
    FOptions.Load(FAccount.SettingsFile());
    FOptions.ReadOnly = !use.Write;
    WipeBytes(password);
    // The rewritten file keeps the exclusive lock until the command ends, whatever the account's
    // option for the program's own sessions says; a save without the lock is refused.
    FSession.LockMode = TLockMode::lmExclusive;
    FSession.RequireOwnLock = use.Write;
    FSession.ReportBackupError = [](const QString& text) { PrintWarning(text); };
    FSession.ReportSaveError = [](const QString& text) { Fail(esFileUnusable, text); };
    FSession.Tree().OnKeyDerivationRaised = [] {
        PrintWarning(QStringLiteral("the account was saved with a stronger key derivation, as new accounts get"));
    };
    QString error;
    if (!FSession.Load(&error))
        Fail(esFileUnusable, error);
}

TNodeId TCliSession::Find(const QString& path) {
    const TNodeId id = FSession.Tree().FindPath(path.toUtf8());
    if (id == kNoNode)
        Fail(esNotFound, QStringLiteral("no item \"%1\"").arg(path));
    return id;
}

int TCliSession::Finish(const TTreeResult& result) {
    if (!result.Refusal.isEmpty())
        Fail(esRefused, TreeRefusalText(result.Refusal));
    if (result.Abandoned)
        Fail(esRefused, QStringLiteral("nothing was changed"));
    if (!FSession.FlushPending())
        Fail(esFileUnusable, FSession.LastSaveError());
    return esSuccess;
}

} // namespace kv::cli
