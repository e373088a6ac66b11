// The statistics report over synthetic accounts of 10 000 and 100 000 records (read back from
// their body, so that values are held as an opened account holds them): one walk that lists
// every element, counts fields and rates every password. Counters: the report's size in
// characters and the records per second.

#include "SyntheticAccount.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/stats/StatReport.h"
#include "core/tree/Tree.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_StatReport(benchmark::State& state) {
    auto language = std::make_shared<kv::TLanguage>(QStringLiteral(KORVANE_STAGE_DIR "/Language/"));
    language->SetDefaultLanguage(QStringLiteral("eng.lng"));
    kv::SetLanguage(language);
    kv::TKVTree tree;
    kvbench::ReadSyntheticTree(tree, int(state.range(0)), QStringLiteral(KORVANE_PLUGIN_DIR));
    const kv::TFolders folders;
    const kv::TOptions options(folders);
    kv::TStatFacts facts;
    facts.Today = QDate(2026, 12, 17);
    const bool realNames = state.range(1) != 0;
    QString report;
    for (auto _ : state) {
        report = kv::BuildStatReport(tree, options, facts, realNames, QLocale::c());
        benchmark::DoNotOptimize(report.constData());
    }
    state.counters["chars"] = double(report.size());
    state.counters["records_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    kv::SetLanguage(nullptr);
}
BENCHMARK(BM_StatReport)->Args({10000, 1})->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
