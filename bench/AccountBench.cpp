// Saving and opening whole account files, with no encryption and with the strong plug-in, on
// account-like payloads of 1 MB and 20 MB. The strong plug-in's key derivation is measured on
// its own: within a session the derived key is cached, so saves and opens after the first pay
// only for the cipher.

#include "BenchCorpus.h"
#include "core/storage/AccountFile.h"
#include "core/storage/Crc32.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

// Both bodies are built once, on the first call, and kept for the whole process. The returned
// payload is the body with its CRC-32 check text in front, so it is slightly longer than `bytes`.
const QByteArray& Payload(std::size_t bytes) {
    static const QByteArray small = kvbench::AccountLikePayload(std::size_t{1} << 20);
    static const QByteArray large = kvbench::AccountLikePayload(std::size_t{20} << 20);
    // Only exactly 1 << 20 (1 048 576) selects the small body; any other size, including 20 << 20,
    // gets the 20 MiB one.
    const QByteArray& body = bytes == (std::size_t{1} << 20) ? small : large;
    static QByteArray smallPayload = kv::CheckValueText(kv::Crc32(small)) + small;
    static QByteArray largePayload = kv::CheckValueText(kv::Crc32(large)) + large;
    // The check-value copy is chosen by comparing addresses, which tells the two bodies apart
    // without comparing their contents.
    return &body == &small ? smallPayload : largePayload;
}

// A nonzero second argument selects the strong plug-in and zero selects no encryption.
QString Method(benchmark::State& state) {
    return state.range(1) ? QString::fromLatin1(kv::kStrongMethod) : QStringLiteral("Default-None");
}

// Plugins is declared before Env, so it outlives Env, which holds a pointer to it. The file and
// the backup folder both live in the temporary directory.
struct TBenchAccount {
    QTemporaryDir Dir;
    kv::TPluginHost Plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    kv::TStorageEnvironment Env;
    kv::TAccountFileContent Content;
    QString File;

    TBenchAccount(const QByteArray& payload, const QString& method) {
        Env.Plugins = &Plugins;
        Env.Backup.Folder = Dir.filePath(QStringLiteral("Backup"));
        Content.Password = "correct horse battery staple";
        Content.Payload = payload;
        Content.Method = method;
        File = Dir.filePath(QStringLiteral("Bench.pwd"));
        // The file has to exist before BM_OpenAccountContent can open it. With the strong method,
        // this write also derives the key before timing starts.
        kv::WriteAccountFile(Env, File, Content, false); // also warms the key cache
    }
};

void BM_WriteAccountFile(benchmark::State& state) {
    TBenchAccount account(Payload(static_cast<std::size_t>(state.range(0))), Method(state));
    for (auto _ : state)
        kv::WriteAccountFile(account.Env, account.File, account.Content, false);
    // The byte count includes the check-value prefix, because Content.Payload holds the prefixed
    // text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * account.Content.Payload.size());
}

void BM_OpenAccountContent(benchmark::State& state) {
    TBenchAccount account(Payload(static_cast<std::size_t>(state.range(0))), Method(state));
    // The same open-account state is used for every iteration.
    kv::TOpenAccount open;
    for (auto _ : state) {
        const kv::TAccountContent content =
            kv::OpenAccountContent(account.Plugins, open, account.File, account.Content.Password, Method(state));
        benchmark::DoNotOptimize(content.Body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * account.Content.Payload.size());
}

void BM_StrongKeyDerivation(benchmark::State& state) {
    kv::TPluginHost plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    for (auto _ : state) {
        // Dropping the cached keys makes every encryption derive the key again. A one-character
        // plaintext keeps the cipher's share of the time small.
        plugins.ForgetKeys();
        const QByteArray cipher = plugins.EncryptWithPlugin("x", "correct horse battery staple", kv::kStrongMethod);
        benchmark::DoNotOptimize(cipher.data());
    }
}

} // namespace

// Gives four runs, 1 MiB and 20 MiB, each with no encryption and with the strong plug-in. range(0)
// is the size and range(1) is the strong flag.
BENCHMARK(BM_WriteAccountFile)
    ->ArgsProduct({{1 << 20, 20 << 20}, {0, 1}})
    ->ArgNames({"bytes", "strong"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OpenAccountContent)
    ->ArgsProduct({{1 << 20, 20 << 20}, {0, 1}})
    ->ArgNames({"bytes", "strong"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StrongKeyDerivation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
