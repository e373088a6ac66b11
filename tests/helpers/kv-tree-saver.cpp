// Saves a record tree the way the program does, over and over, so that a test can kill it at
// any moment: kv-tree-saver FOLDER BACKUPS ROUNDS [--pause]
// The account "Home" in FOLDER is loaded (or made as generation 0 when missing) and locked as a
// session locks it; each round turns the tree into the next generation (SaveGenerations.h) and
// saves it with SaveTree, making a backup in BACKUPS (three kept) under the name of the
// generation's own second, then prints the generation. With --pause it waits for a line on
// standard input after the first save. Exit status 2 when a save fails (the reason on standard
// error); backup failures are printed on standard error as "backup: TEXT".
#include "SaveGenerations.h"

#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/tree/Payload.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 4)
        return 64;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString backups = QString::fromLocal8Bit(argv[2]);
    const int rounds = std::atoi(argv[3]);
    const bool pause = argc > 4 && std::strcmp(argv[4], "--pause") == 0;

    kv::TPluginHost plugins(QStringLiteral("/nonexistent"));
    kv::TOpenAccount account;
    account.SetFolder(folder);
    account.SetName(QStringLiteral("Home"));
    account.SetPassword(kvcrash::kPassword);
    account.SetMethod(QString::fromLatin1(kvcrash::kMethod));
    const kv::TStoreKey key{&plugins, account.Password(), account.Method()};
    kv::TKVTree tree;
    int generation = 0;
    try {
        if (QFileInfo::exists(account.AccountFile())) {
            kv::LoadTree(tree, account, plugins);
            generation = kvcrash::TreeGeneration(tree);
        } else {
            kvcrash::BuildTreeGeneration(tree, key, 0);
            kv::TStorageEnvironment first;
            first.Plugins = &plugins;
            first.Backup.Enabled = false;
            kv::SaveTree(tree, account, first, false);
        }
        account.LockAccountFile(kv::TLockMode::lmDenyWrite);

        kv::TStorageEnvironment env;
        env.Plugins = &plugins;
        env.Account = &account;
        env.Backup.Folder = backups;
        env.Backup.Depth = 3;
        env.ReportBackupError = [](const QString& text) {
            std::fprintf(stderr, "backup: %s\n", text.toUtf8().constData());
        };
        for (int round = 0; round < rounds; ++round) {
            ++generation;
            env.Now = [generation] { return kvcrash::SaveTime(generation); };
            kvcrash::ApplyTreeGeneration(tree, key, generation);
            kv::SaveTree(tree, account, env, true);
            std::printf("%d\n", generation);
            std::fflush(stdout);
            if (pause && round == 0) {
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    return 0;
            }
        }
    } catch (const kv::EStorageError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
