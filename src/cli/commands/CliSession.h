#pragma once

#include "core/session/AccountSession.h"
#include "core/settings/Folders.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/SavePolicy.h"
#include "core/tree/Tree.h"
#include "core/tree/TreeOperations.h"

#include <QString>

namespace kv::cli {

// What a command does with its account.
struct TAccountUse {
    // Changes it: the exclusive lock is held from the first read to the end of the write.
    bool Write = false;
    // How long a writer waits for another program to let the account go.
    double WaitSeconds = 0;

    static TAccountUse Reading() { return {}; }
    static TAccountUse Writing(double waitSeconds) { return {true, waitSeconds}; }
};

// The English text of a log-on refusal ("frmLogin"), with its arguments in place of %1, %2 ...
QString LogonText(const char* key, const QStringList& arguments = {});

// Takes the exclusive lock on the account file `file` for a command that changes it, trying
// again until `waitSeconds` have passed. Refuses (3) when the folder is read-only, or with
// "\"FILE\" is in use by another program" when another program still holds a lock.
TFileLock LockAccountForWriting(const QString& file, double waitSeconds);

// One account opened by a command, with its options, tree and tree operations. Refusals end
// the command with their exit status: a missing file, not an account file or a missing
// plug-in (2), a wrong password (1), and, for writing, an account in use by another program
// or lying in a read-only folder (3), or a file of a newer format version (3: rewriting it could
// lose what that version keeps, and a command cannot ask as the window does). A writer reads the file only after it
// holds the lock, and saves only while it holds it. Texts of language keys are shown in English.
class TCliSession {
public:
    TCliSession(const QString& file, TAccountUse use, TTreeQuestions& questions);

    const TFolders& Folders() const { return FFolders; }
    TKVTree& Tree() { return FSession.Tree(); }
    TTreeOperations& Ops() { return FSession.Ops(); }
    TAccountSession& Session() { return FSession; }
    TOpenAccount& Account() { return FAccount; }
    TStoreKey StoreKey() { return FSession.StoreKey(); }

    // The item at "Group/Folder/Name"; a missing one ends the command (4).
    TNodeId Find(const QString& path);

    // Ends a refused operation, or writes what is pending and ends successfully.
    int Finish(const TTreeResult& result);

private:
    TFolders FFolders;
    TOptions FOptions;
    TPluginHost FPlugins;
    TOpenAccount FAccount;
    // The read-modify-write of the command: the same session class the program uses.
    TAccountSession FSession;
};

// Confirmations of a command line: the user said what to do, so every question is yes.
class TYesQuestions : public TTreeQuestions {
public:
    bool AskYesNo(const QString&, const QString&) override { return true; }
};

} // namespace kv::cli
