#pragma once

#include "core/storage/AccountFile.h"
#include "core/storage/AccountHeader.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/SavePolicy.h"
#include "core/tree/Tree.h"
#include "core/tree/TreeOperations.h"
#include "core/tree/TreeReload.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv {

class TOpenAccount;
class TOptions;
class TPluginHost;
struct TFolders;

// The open account as a session: its tree, the tree operations, the save scheduler, the
// read-only reload and the lock state. The program's main window and the command line both
// drive it; it decides, they show. Every write of the account file goes through it.
//
// A session is open only when its tree loaded: a file whose payload check value is wrong,
// whose body is refused or whose attachment store cannot be opened never becomes a session,
// and nothing is ever written to it.
class TAccountSession {
public:
    TAccountSession(TOpenAccount& account, TPluginHost& plugins, TOptions& options, const TFolders& folders,
                    TTreeQuestions& questions, TSaveScheduler::TClock clock = {});
    ~TAccountSession();
    TAccountSession(const TAccountSession&) = delete;
    TAccountSession& operator=(const TAccountSession&) = delete;

    // ---- What the session asks and tells (the window answers with message boxes) ----------
    // Asked while the free space is too small, with the mount point: true to look again.
    std::function<bool(const QString& mountPoint)> AskRetryFreeSpace;
    // A backup could not be made; the save goes on.
    std::function<void(const QString& text)> ReportBackupError;
    // A save failed (the changes stay pending). While the session is locked the texts wait
    // until TakeDeferredErrors() after the unlock.
    std::function<void(const QString& text)> ReportSaveError;
    // How the rewritten file is locked; the account's "LockAccountFiles" decides when unset.
    std::optional<TLockMode> LockMode;
    // Saves refuse to run unless this process holds the account's lock (command-line writers
    // hold it from their read to the end of their write).
    bool RequireOwnLock = false;
    // Free bytes for the account file (tests make a disk full with it); the file system's by
    // default.
    std::function<qint64(const QString& path)> FreeSpace;
    // The tree object was replaced (load, reload, close): views and hooks bind to the new one.
    std::function<void()> OnTreeReplaced;

    TOpenAccount& Account() { return FAccount; }
    TOptions& Options() { return FOptions; }
    TPluginHost& Plugins() { return FPlugins; }
    TKVTree& Tree() { return *FTree; }
    const TKVTree& Tree() const { return *FTree; }
    TTreeOperations& Ops() { return *FOps; }
    TSaveScheduler& Saver() { return FSaver; }
    // The key of the held attachment store; empty while the session is closed or locked.
    const TStoreKey& StoreKey() const { return FStoreKey; }

    // ---- Opening and closing ------------------------------------------------------------
    // Loads the open account's file with its password and method. On failure the tree stays
    // empty, the account's lock is released, the session is not open and `error` says why
    // ("Error loading file. CRC check failed!" for a wrong check value, else the reader's text).
    bool Load(QString* error = nullptr);
    bool IsOpen() const { return FOpen; }
    // Forgets the tree without writing anything (write the pending changes first with
    // FlushPending, or discard them): the opened secrets and the master password are dropped
    // and the lock released.
    void Close();

    // ---- Saving -------------------------------------------------------------------------
    // Writes the whole tree now (the scheduler's saver). False when nothing was written: the
    // session is read-only or not open, the user gave up for lack of space, or the write failed
    // (reported through ReportSaveError).
    bool Save(bool makeBackup);
    // Writes pending changes as the account closes (with a backup; a read-only session drops
    // them). False when they could not be written and are still pending.
    bool FlushPending();
    // Changes waiting to be written, also after a failed save.
    bool HasPendingChanges() const { return FSaver.IsPending(); }
    // The text of the last failed save.
    const QString& LastSaveError() const { return FLastSaveError; }

    // ---- Changing the account's password, type or method ----------------------------------
    // The one routine for every change of the master password (the change dialog, the update
    // of the auto-logon password, the change of account type or method): the attachment store
    // is opened with the old key and sealed with the new one, the file is written (with a
    // backup when asked), and only after the write succeeded the account's values switch. On
    // failure nothing in memory changes, the file keeps the old values and `error` says why.
    bool ChangeAccountSecret(const QByteArray& newPassword, TAccountType type, const QString& method, bool makeBackup,
                             QString* error = nullptr);
    // The same keeping the type and method.
    bool ChangePassword(const QByteArray& newPassword, bool makeBackup, QString* error = nullptr);

    // ---- Read-only reload -----------------------------------------------------------------
    bool ShouldReload() const;
    // Loads a file another program saved into a new tree; on success the tree is replaced and
    // `focus` is the item at the old focus's place.
    bool Reload(TNodeId focused, TNodeId& focus, QString& error);

    // ---- Lock -----------------------------------------------------------------------------
    // While locked the master password is held only masked (a save unmasks it for the moment
    // it needs it), the store key is dropped and the plug-ins forget their derived keys.
    void Lock();
    void Unlock();
    bool IsLocked() const { return FLocked; }
    // The save errors that happened while locked, oldest first; clears them.
    QStringList TakeDeferredErrors();

private:
    void ReplaceTree(std::unique_ptr<TKVTree> tree);
    void LoadInto(TKVTree& tree);
    void RefreshStoreKey();
    void ReportFailure(const QString& text);
    TStorageEnvironment Environment();

    TOpenAccount& FAccount;
    TPluginHost& FPlugins;
    TOptions& FOptions;
    const TFolders& FFolders;
    TTreeQuestions& FQuestions;
    std::unique_ptr<TKVTree> FTree;
    TSaveScheduler FSaver;
    std::unique_ptr<TTreeOperations> FOps;
    TStoreKey FStoreKey;
    TReadOnlyReload FReload;
    bool FOpen = false;
    bool FLocked = false;
    QString FLastSaveError;
    QStringList FDeferredErrors;
};

} // namespace kv
