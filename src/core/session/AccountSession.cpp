#include "core/session/AccountSession.h"

#include "core/settings/Options.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/util/SecureMemory.h"

#include <exception>

namespace kv {
namespace {

// Why nothing was written when the user gave up for lack of space (the question said so).
const QString kNoSpaceText = QStringLiteral("not enough free space; nothing was written");

} // namespace

TAccountSession::TAccountSession(TOpenAccount& account, TPluginHost& plugins, TOptions& options,
                                 const TFolders& folders, TTreeQuestions& questions, TSaveScheduler::TClock clock)
    : FAccount(account), FPlugins(plugins), FOptions(options), FFolders(folders), FQuestions(questions),
      FTree(std::make_unique<TKVTree>()),
      FSaver([this](bool makeBackup) { return Save(makeBackup); }, std::move(clock)) {
    FOps = std::make_unique<TTreeOperations>(*FTree, FOptions, FSaver, FQuestions);
}

TAccountSession::~TAccountSession() {
    WipeBytes(FStoreKey.Password);
}

void TAccountSession::ReplaceTree(std::unique_ptr<TKVTree> tree) {
    FOps = std::make_unique<TTreeOperations>(*tree, FOptions, FSaver, FQuestions);
    FTree = std::move(tree);
    RefreshStoreKey();
    if (OnTreeReplaced)
        OnTreeReplaced();
}

void TAccountSession::RefreshStoreKey() {
    WipeBytes(FStoreKey.Password);
    if (FOpen && !FLocked)
        FStoreKey = {&FPlugins, FAccount.Password(), FAccount.Method()};
    else
        FStoreKey = {};
    FOps->SetStoreKey(FStoreKey);
}

void TAccountSession::LoadInto(TKVTree& tree) {
    LoadTree(tree, FAccount, FPlugins);
    // A store that does not open with the account's key would lose every attachment at the
    // next change of it: such a file is refused like a broken body.
    if (!tree.Attachments().IsEmpty()) {
        const TStoreKey key{&FPlugins, FAccount.Password(), FAccount.Method()};
        TAttachmentBatch probe(tree.Attachments(), key);
    }
}

bool TAccountSession::Load(QString* error) {
    FSaver.Cancel();
    FOpen = false;
    FLocked = false;
    auto tree = std::make_unique<TKVTree>();
    try {
        LoadInto(*tree);
    } catch (const std::exception& failure) {
        // Nothing of this file may ever be written back: no session, no lock.
        FAccount.UnlockAccountFile();
        ReplaceTree(std::make_unique<TKVTree>());
        if (error)
            *error = QString::fromUtf8(failure.what());
        return false;
    }
    FOpen = true;
    ReplaceTree(std::move(tree));
    return true;
}

void TAccountSession::Close() {
    FSaver.Cancel();
    FOpen = false;
    FLocked = false;
    FAccount.UnlockAccountFile();
    FPlugins.ForgetKeys();
    ReplaceTree(std::make_unique<TKVTree>());
    // The master password leaves with the session (the store key let go of it above).
    FAccount.SetPassword(QByteArray());
}

void TAccountSession::ReportFailure(const QString& text) {
    FLastSaveError = text;
    if (FLocked) {
        FDeferredErrors.append(text);
        return;
    }
    if (ReportSaveError)
        ReportSaveError(text);
}

TStorageEnvironment TAccountSession::Environment() {
    TStorageEnvironment env;
    env.Plugins = &FPlugins;
    env.Account = &FAccount;
    env.Backup = BackupPolicyFrom(FOptions, FFolders);
    env.LockMode = LockMode ? *LockMode : LockModeFrom(FOptions);
    env.RequireOwnLock = RequireOwnLock;
    if (FreeSpace)
        env.FreeSpace = FreeSpace;
    env.AskRetryFreeSpace = AskRetryFreeSpace;
    env.ReportBackupError = ReportBackupError;
    return env;
}

bool TAccountSession::Save(bool makeBackup) {
    if (!FOpen || FOptions.ReadOnly)
        return false;
    TStorageEnvironment env = Environment();
    try {
        // A save while locked (the timer, a signal, exit) needs the password for that moment.
        const TUnmaskedPassword unmasked(FAccount);
        if (SaveTree(*FTree, FAccount, env, makeBackup))
            return true;
        FLastSaveError = kNoSpaceText;
        return false;
    } catch (const std::exception& failure) {
        ReportFailure(QString::fromUtf8(failure.what()));
        return false;
    }
}

bool TAccountSession::FlushPending() {
    return FSaver.FlushOnClose(FOptions.ReadOnly);
}

bool TAccountSession::ChangeAccountSecret(const QByteArray& newPassword, TAccountType type, const QString& method,
                                          bool makeBackup, QString* error) {
    if (!FOpen || FOptions.ReadOnly)
        return false;
    TUnmaskedPassword unmasked(FAccount);
    try {
        // The store re-sealed under the new key, apart from the tree's until the file holds it.
        TAttachmentStore resealed;
        if (!FTree->Attachments().IsEmpty()) {
            const TAttachmentBatch batch(FTree->Attachments(), {&FPlugins, FAccount.Password(), FAccount.Method()});
            resealed = batch.SealedUnder({&FPlugins, newPassword, method});
        }
        TStorageEnvironment env = Environment();
        TAccountFileContent content = TreeFileContent(*FTree, FAccount);
        const TWipeOnExit wipePayload(content.Payload);
        content.Password = newPassword;
        content.Method = method;
        content.Trailer = resealed.Held();
        content.Type = type;
        if (!WriteAccountFile(env, FAccount.AccountFile(), content, makeBackup)) {
            if (error)
                *error = kNoSpaceText;
            return false;
        }
        // Written: only now do the values in memory follow the file.
        FAccount.SetPassword(newPassword);
        FAccount.SetMethod(method);
        FAccount.SetType(type);
        if (type != atStandard)
            FAccount.SetHint(QString());
        FTree->Attachments().SetHeld(resealed.Held());
        // The file now holds every change, also those of a pending save.
        FSaver.Cancel();
    } catch (const std::exception& failure) {
        if (error)
            *error = QString::fromUtf8(failure.what());
        return false;
    }
    RefreshStoreKey();
    return true;
}

bool TAccountSession::ChangePassword(const QByteArray& newPassword, bool makeBackup, QString* error) {
    return ChangeAccountSecret(newPassword, FAccount.Type(), FAccount.Method(), makeBackup, error);
}

bool TAccountSession::ShouldReload() const {
    return FOpen && FReload.ShouldReload(FAccount, FOptions.ReadOnly);
}

bool TAccountSession::Reload(TNodeId focused, TNodeId& focus, QString& error) {
    std::unique_ptr<TKVTree> tree = std::move(FTree);
    const bool swapped = FReload.Reload(
        tree, FAccount, focused, [this](TKVTree& fresh) { LoadInto(fresh); }, focus, error);
    if (!swapped) {
        FTree = std::move(tree);
        return false;
    }
    ReplaceTree(std::move(tree));
    return true;
}

void TAccountSession::Lock() {
    if (!FOpen || FLocked)
        return;
    FLocked = true;
    RefreshStoreKey();
    FAccount.MaskPassword();
    FPlugins.ForgetKeys();
}

void TAccountSession::Unlock() {
    if (!FLocked)
        return;
    FLocked = false;
    FAccount.UnmaskPassword();
    RefreshStoreKey();
}

QStringList TAccountSession::TakeDeferredErrors() {
    QStringList errors;
    errors.swap(FDeferredErrors);
    return errors;
}

} // namespace kv
