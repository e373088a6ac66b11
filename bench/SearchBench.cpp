// Find without a match over synthetic accounts of 10 000 and 100 000 records, and the count of
// expired records. Find walks the whole tree and compares every name, value and comment: plain
// text (the "Find..." default: names, field names and values) and a wildcard mask (the advanced
// search). The tree searched is read back from its body, as an opened account is, so its values
// lie in memory as they do then.

#include "SyntheticAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/Search.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FindNoMatch(benchmark::State& state) {
    kv::TKVTree tree;
    kvbench::ReadSyntheticTree(tree, int(state.range(0)), QStringLiteral(KORVANE_PLUGIN_DIR));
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

// The count of expired records shown in the status bar, redone every ten minutes and after edits.
void BM_ExpiredCount(benchmark::State& state) {
    kv::TKVTree tree;
    kvbench::ReadSyntheticTree(tree, int(state.range(0)), QStringLiteral(KORVANE_PLUGIN_DIR));
    int expired = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(expired = tree.ExpiredCount(46500));
    state.counters["expired"] = expired;
}
BENCHMARK(BM_ExpiredCount)->ArgName("records")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
