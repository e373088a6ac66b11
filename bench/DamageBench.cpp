// Opening damaged files as the damage sweep test does (tests/unit/storage/DamageSamples.h): one
// damaged copy of a sample per iteration, written to disk and opened the program's way, cycling
// through every truncation and flipped byte. BM_DamagedCase leaves out the cases that make the
// strong plug-in derive a key again (a changed salt or changed parameters), whose cost is the
// derivation's own; BM_DamagedCaseDeriving runs only those. Peak memory is the counter
// "maxrss_MB" (process-wide): run one benchmark per process for a clean figure, e.g.
// --benchmark_filter='BM_DamagedCaseDeriving/1$'.

#include "unit/storage/DamageSamples.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace kvdamage;

// The strong plug-in's output begins with its version, then the parameters and the salt (bytes
// 1-24): damage there derives a key.
constexpr qsizetype kDerivingFrom = 1;
constexpr qsizetype kDerivingTo = 25;

bool Derives(const TSample& sample, const TDamage& damage) {
    if (!sample.Strong || damage.At < 0)
        return false;
    const qsizetype block = damage.At - kv::kAccountHeaderSize;
    const qsizetype list = damage.At - sample.TrailerAt;
    return (block >= kDerivingFrom && block < kDerivingTo) || (list >= kDerivingFrom && list < kDerivingTo);
}

void ReportMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void RunCases(benchmark::State& state, bool deriving) {
    kv::TPluginHost plugins(QStringLiteral(KORVANE_PLUGIN_DIR));
    const std::vector<TSample> samples = MakeSamples(plugins);
    const TSample& sample = samples[size_t(state.range(0))];
    std::vector<TDamage> damages;
    for (const TDamage& damage : DamagesOf(sample.Bytes.size()))
        if (Derives(sample, damage) == deriving)
            damages.push_back(damage);
    if (damages.empty()) {
        state.SkipWithError("no such cases for this sample");
        return;
    }
    QTemporaryDir dir;
    const QString path =
        dir.filePath(sample.Kind == skAccount ? QStringLiteral("Case.pwd") : QStringLiteral("Case.passcard"));
    // The derived key of the whole file is in the plug-in's cache before timing, as in a sweep.
    WriteFile(path, sample.Bytes);
    OpenSample(plugins, sample.Kind, path, sample.Password);
    size_t next = 0;
    for (auto _ : state) {
        const TDamage& damage = damages[next++ % damages.size()];
        WriteFile(path, damage.Apply(sample.Bytes));
        benchmark::DoNotOptimize(OpenSample(plugins, sample.Kind, path, sample.Password));
    }
    state.SetLabel(sample.Name);
    state.counters["cases"] = double(damages.size());
    state.counters["file_bytes"] = double(sample.Bytes.size());
    ReportMemory(state);
}

void BM_DamagedCase(benchmark::State& state) {
    RunCases(state, false);
}

void BM_DamagedCaseDeriving(benchmark::State& state) {
    RunCases(state, true);
}

// The samples in MakeSamples' order: account, account (strong), pass card, pass card (strong),
// record template.
BENCHMARK(BM_DamagedCase)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamagedCaseDeriving)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
