// The security audit over synthetic accounts of 10 000 and 100 000 records (read back from their
// body, so that values are held as an opened account holds them): one walk that rates every
// password, hashes it for reuse, and checks addresses, e-mail logins and expiry.
// Counters: rows, the findings the audit reports, and their count by kind.

#include "SyntheticAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tools/SecurityAudit.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AuditAccount(benchmark::State& state) {
    kv::TKVTree tree;
    kvbench::ReadSyntheticTree(tree, int(state.range(0)), QStringLiteral(KORVANE_PLUGIN_DIR));
    const double now = kv::NowDayNumber();
    kv::TAuditReport report;
    for (auto _ : state) {
        report = kv::AuditAccount(tree, now);
        benchmark::DoNotOptimize(report.Rows.data());
    }
    state.counters["rows"] = double(report.Rows.size());
    for (int finding = 0; finding < kv::afFindingCount; ++finding)
        state.counters[kv::AuditFindingKey(kv::TAuditFinding(finding))] = report.Counts[finding];
    state.counters["records_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AuditAccount)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
