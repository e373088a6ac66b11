// Saves an account file over and over, so a test can kill it at any moment and check that the
// file on disk is always a complete account:
//   kv-account-writer FILE ROUNDS [--pause] [FSIZE_LIMIT [die]]
// Round N writes WriterContent(N) of SaveGenerations.h without a backup and then prints N. With
// --pause it waits for a line on standard input after the first save. With FSIZE_LIMIT the
// process may not write files larger than that many bytes, which makes a save fail the way a
// full disk does; the exit status is then 0 when every save succeeded and 2 when one failed.
// With "die" the process ends on the spot instead (exit status 9), in the middle of that save,
// as a killed writer would: nothing of it is cleaned up.
#include "SaveGenerations.h"

#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc < 3)
        return 64;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int rounds = std::atoi(argv[2]);
    int next = 3;
    const bool pause = argc > next && std::strcmp(argv[next], "--pause") == 0;
    next += pause ? 1 : 0;
    if (argc > next) {
        if (argc > next + 1 && std::strcmp(argv[next + 1], "die") == 0)
            std::signal(SIGXFSZ, [](int) { _exit(9); });
        else
            std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = std::strtoull(argv[next], nullptr, 10);
        const rlimit lim{limit, limit};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    kv::TPluginHost plugins(QStringLiteral("/nonexistent"));
    kv::TStorageEnvironment env;
    env.Plugins = &plugins;
    env.FreeSpace = [](const QString&) { return qint64{-1}; };
    for (int round = 0; round < rounds; ++round) {
        try {
            kv::WriteAccountFile(env, file, kvcrash::WriterContent(round), false);
        } catch (const kv::EStorageError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        std::printf("%d\n", round);
        std::fflush(stdout);
        if (pause && round == 0) {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 0;
        }
    }
    return 0;
}
