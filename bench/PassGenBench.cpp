// The generator's list mode: 255 000 random passwords of length 16 (the largest list the
// window allows), with the default proportions and the secure random source, handed over in
// batches as the window's worker thread does.

#include "core/tools/PasswordGenerator.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

void BM_GeneratePasswordList(benchmark::State& state) {
    kv::TRandomPasswordSettings settings;
    settings.LengthFrom = settings.LengthTo = 16;
    settings.AvoidRepeating = state.range(1) != 0;
    const kv::TRandomUniform random = kv::BufferedSecureRandomUniform();
    const std::atomic<bool> running{true};
    for (auto _ : state) {
        qsizetype total = 0;
        const kv::TPasswordListResult result = kv::GeneratePasswordList(
            settings, int(state.range(0)), random, running, [&](QStringList batch, int) { total += batch.size(); });
        if (result.Failed || total != state.range(0))
            state.SkipWithError("the list is incomplete");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GeneratePasswordList)
    ->ArgNames({"passwords", "avoid-repeating"})
    ->Args({255000, 0})
    ->Args({255000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
