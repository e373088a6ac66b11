// Whole accounts at scale: 10 000, 100 000 and 1 000 000 synthetic records saved with the strong
// plug-in, then opened, searched and saved again as a session does. The key derivation is paid
// before timing (a session caches it), so the figures are decipher, decompress, parse and build.
//
// Peak memory of an open is measured apart from everything else: the account is opened in a
// child process whose peak resident size was reset just before (clear_refs), and the counter
// "open_peak_x" is that peak above the resident size before the open, divided by the size of
// the decompressed payload. Run one size per process for clean figures, e.g.
// --benchmark_filter='/1000000'.

#include "ProcessMemory.h"
#include "SyntheticAccount.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"
#include "core/tree/Search.h"
#include "core/util/ProcessHardening.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

struct TScaleAccount {
    QTemporaryDir Dir;
    kv::TPluginHost Plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    kv::TOpenAccount Account;
    kv::TStorageEnvironment Env;
    qint64 BodySize = 0;

    explicit TScaleAccount(int records) {
        Account.SetFolder(Dir.path());
        Account.SetName(QStringLiteral("Scale"));
        Account.SetPassword("correct horse battery staple");
        Account.SetMethod(QString::fromLatin1(kv::kStrongMethod));
        Env.Plugins = &Plugins;
        Env.Backup.Enabled = false;
        kv::TKVTree tree;
        const kv::TStoreKey key{&Plugins, Account.Password(), Account.Method()};
        kvbench::BuildSyntheticTree(tree, records, tree.Attachments(), key);
        BodySize = kv::WriteBody(tree).size();
        kv::SaveTree(tree, Account, Env, false); // also warms the key cache
    }
};

// One account per size for the whole run: building a million records takes a while.
TScaleAccount& AccountOf(int records) {
    static std::map<int, std::unique_ptr<TScaleAccount>> accounts;
    auto& slot = accounts[records];
    if (!slot)
        slot = std::make_unique<TScaleAccount>(records);
    return *slot;
}

// The peak memory of one open above what the process held before it, and what the opened tree
// holds, in KiB, measured in a child.
struct TOpenMemory {
    long Peak = -1;
    long Tree = -1;
};

TOpenMemory OpenMemory(TScaleAccount& account) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // As at the program's start.
        kv::MapLargeBuffersApart();
        malloc_trim(0);
        kvbench::ResetPeakMemory();
        const long before = kvbench::StatusKiB("VmRSS:");
        long figures[2] = {0, 0};
        {
            kv::TKVTree tree;
            kv::LoadTree(tree, account.Account, account.Plugins);
            malloc_trim(0);
            figures[1] = kvbench::StatusKiB("VmRSS:") - before;
        }
        figures[0] = kvbench::StatusKiB("VmHWM:") - before;
        [[maybe_unused]] const ssize_t written = write(pipeFds[1], figures, sizeof figures);
        _exit(0);
    }
    close(pipeFds[1]);
    long figures[2] = {-1, -1};
    if (read(pipeFds[0], figures, sizeof figures) != ssize_t(sizeof figures))
        figures[0] = figures[1] = -1;
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return {figures[0], figures[1]};
}

void BM_Open(benchmark::State& state) {
    TScaleAccount& account = AccountOf(int(state.range(0)));
    for (auto _ : state) {
        kv::TKVTree tree;
        kv::LoadTree(tree, account.Account, account.Plugins);
        state.PauseTiming();
        tree.Clear();
        state.ResumeTiming();
    }
    const TOpenMemory memory = OpenMemory(account);
    state.counters["payload_MB"] = double(account.BodySize) / (1 << 20);
    state.counters["tree_MB"] = double(memory.Tree) / 1024;
    state.counters["open_peak_MB"] = double(memory.Peak) / 1024;
    state.counters["open_peak_x"] = double(memory.Peak) * 1024 / double(account.BodySize);
}

void BM_Save(benchmark::State& state) {
    TScaleAccount& account = AccountOf(int(state.range(0)));
    kv::TKVTree tree;
    kv::LoadTree(tree, account.Account, account.Plugins);
    for (auto _ : state)
        kv::SaveTree(tree, account.Account, account.Env, false);
}

void BM_FindNoMatch(benchmark::State& state) {
    TScaleAccount& account = AccountOf(int(state.range(0)));
    kv::TKVTree tree;
    kv::LoadTree(tree, account.Account, account.Plugins);
    kv::TTreeViewSearchOptions options;
    options.FromStart = true;
    options.Text = "no such text";
    kv::TTreeSearch search(tree);
    for (auto _ : state) {
        const kv::TFindResult result = search.Find(options, 45000);
        if (result.Found())
            state.SkipWithError("unexpected match");
        benchmark::DoNotOptimize(result.Item);
    }
}

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_Open)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_FindNoMatch)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
