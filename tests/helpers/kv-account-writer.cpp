// Saves an account file over and over, so a test can kill it at any moment and check that the
// file on disk is always a complete account:
//   kv-account-writer FILE ROUNDS [FSIZE_LIMIT [die]]
// Each round writes a payload whose body starts with "generation N". With FSIZE_LIMIT the
// process may not write files larger than that many bytes, which makes a save fail the way a
// full disk does; the exit status is then 0 when every save succeeded and 2 when one failed.
// With "die" the process ends on the spot instead (exit status 9), in the middle of that save,
// as a killed writer would: nothing of it is cleaned up.
#include "core/storage/AccountFile.h"
#include "core/storage/Crc32.h"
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
    if (argc > 3) {
        if (argc > 4 && std::strcmp(argv[4], "die") == 0)
            std::signal(SIGXFSZ, [](int) { _exit(9); });
        else
            std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = std::strtoull(argv[3], nullptr, 10);
        const rlimit lim{limit, limit};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    kv::TPluginHost plugins(QStringLiteral("/nonexistent"));
    kv::TStorageEnvironment env;
    env.Plugins = &plugins;
    env.FreeSpace = [](const QString&) { return qint64{-1}; };
    for (int round = 0; round < rounds; ++round) {
        QByteArray body = "generation " + QByteArray::number(round) + "\r";
        // Sizes vary so that some saves take long enough to be interrupted mid-way.
        const int lines = 200 + (round * 7919) % 20000;
        for (int i = 0; i < lines; ++i)
            body += "1##2##record " + QByteArray::number(i * round) + "##secret" + QByteArray::number(i) + "\r";
        kv::TAccountFileContent content;
        content.Password = "pw";
        content.Payload = kv::CheckValueText(kv::Crc32(body)) + body;
        content.Method = QStringLiteral("Default-None");
        try {
            kv::WriteAccountFile(env, file, content, false);
        } catch (const kv::EStorageError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        std::printf("%d\n", round);
        std::fflush(stdout);
    }
    return 0;
}
