// Opening (decipher, decompress, parse) and saving whole synthetic accounts of 10 000 and
// 100 000 records, with no encryption and with the strong plug-in. The strong plug-in's key
// derivation is paid once before timing (it is cached for the session). Peak memory is the
// counter "maxrss_MB" (process-wide): run one size per process for a clean figure, e.g.
// --benchmark_filter='/100000/'.

#include "SyntheticAccount.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/Payload.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

struct TBenchTree {
    QTemporaryDir Dir;
    kv::TPluginHost Plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    kv::TOpenAccount Account;
    kv::TStorageEnvironment Env;
    kv::TKVTree Tree;

    TBenchTree(int records, bool strong) {
        Account.SetFolder(Dir.path());
        Account.SetName(QStringLiteral("Bench"));
        Account.SetPassword("correct horse battery staple");
        Account.SetMethod(strong ? QString::fromLatin1(kv::kStrongMethod) : QStringLiteral("Default-None"));
        Env.Plugins = &Plugins;
        Env.Backup.Enabled = false;
        const kv::TStoreKey key{&Plugins, Account.Password(), Account.Method()};
        kvbench::BuildSyntheticTree(Tree, records, Tree.Attachments(), key);
        kv::SaveTree(Tree, Account, Env, false); // also warms the key cache
    }
};

void ReportMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_OpenTree(benchmark::State& state) {
    TBenchTree bench(int(state.range(0)), state.range(1) != 0);
    bench.Tree.Clear();
    kv::TKVTree tree;
    for (auto _ : state)
        kv::LoadTree(tree, bench.Account, bench.Plugins);
    state.counters["file_MB"] = double(QFileInfo(bench.Account.AccountFile()).size()) / (1 << 20);
    state.counters["nodes"] = tree.NodeCount();
    ReportMemory(state);
}

void BM_SaveTree(benchmark::State& state) {
    TBenchTree bench(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        kv::SaveTree(bench.Tree, bench.Account, bench.Env, false);
    ReportMemory(state);
}

void BM_ParseBody(benchmark::State& state) {
    TBenchTree bench(int(state.range(0)), false);
    const QByteArray body = kv::WriteBody(bench.Tree);
    kv::TKVTree tree;
    for (auto _ : state)
        kv::ReadBody(tree, body, "Trash");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}

void Sizes(benchmark::internal::Benchmark* bench) {
    for (int records : {10000, 100000})
        for (int strong : {0, 1})
            bench->Args({records, strong});
    bench->ArgNames({"records", "strong"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenTree)->Apply(Sizes);
BENCHMARK(BM_SaveTree)->Apply(Sizes);
BENCHMARK(BM_ParseBody)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
