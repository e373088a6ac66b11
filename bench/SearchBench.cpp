// Find without a match over synthetic accounts of 10 000 and 100 000 records: the whole tree
// is walked, every name, value and comment compared. Plain text (the "Find..." default: names,
// field names and values) and a wildcard mask (the advanced search).

#include "SyntheticAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Search.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FindNoMatch(benchmark::State& state) {
    kv::TPluginHost plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    kv::TKVTree tree;
    const kv::TStoreKey key{&plugins, "bench password", QStringLiteral("Default-None")};
    kvbench::BuildSyntheticTree(tree, int(state.range(0)), tree.Attachments(), key);
    kv::TTreeViewSearchOptions options;
    options.FromStart = true;
    options.UseWildcards = state.range(1) != 0;
    options.Text = options.UseWildcards ? "*no such*text?" : "no such text";
    kv::TTreeSearch search(tree);
    for (auto _ : state) {
        const kv::TFindResult result = search.Find(options, 45000);
        if (result.Found())
            state.SkipWithError("unexpected match");
        benchmark::DoNotOptimize(result.Item);
    }
    state.counters["nodes"] = tree.NodeCount();
}
BENCHMARK(BM_FindNoMatch)
    ->ArgNames({"records", "wildcards"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
