#pragma once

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

// One account opened by a command, with its options, tree and tree operations. Refusals end
// the command with their exit status: a missing file, not an account file or a missing
// plug-in (2), a wrong password (1), and, for writing, an account in use by another program
// or lying in a read-only folder (3). Texts of language keys are shown in English.
class TCliSession {
public:
    TCliSession(const QString& file, bool forWriting, TTreeQuestions& questions);

    const TFolders& Folders() const { return FFolders; }
    TKVTree& Tree() { return FTree; }
    TTreeOperations& Ops() { return FOps; }
    TStoreKey StoreKey() { return {&FPlugins, FAccount.Password(), FAccount.Method()}; }

    // The item at "Group/Folder/Name"; a missing one ends the command (3).
    TNodeId Find(const QString& path);

    // Ends a refused operation, or writes what is pending and ends successfully.
    int Finish(const TTreeResult& result);

private:
    void Save(bool backup);

    TFolders FFolders;
    TOptions FOptions;
    TPluginHost FPlugins;
    TOpenAccount FAccount;
    TKVTree FTree;
    TStorageEnvironment FEnv;
    TSaveScheduler FSaver;
    TTreeOperations FOps;
};

// Confirmations of a command line: the user said what to do, so every question is yes.
class TYesQuestions : public TTreeQuestions {
public:
    bool AskYesNo(const QString&, const QString&) override { return true; }
};

} // namespace kv::cli
