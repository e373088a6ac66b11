// Compression and decompression throughput of the LZH codec on account-like payloads, with the
// compressed size as a counter.

#include "BenchCorpus.h"
#include "core/storage/LzhCodec.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

// Both corpora are built on the first call, since control passes both statics then, and that call
// happens before any timing loop. Any size other than exactly 1 MiB returns the 20 MiB corpus,
// e.g. 20 << 20 selects large.
const QByteArray& Payload(std::size_t bytes) {
    static const QByteArray small = kvbench::AccountLikePayload(std::size_t{1} << 20);
    static const QByteArray large = kvbench::AccountLikePayload(std::size_t{20} << 20);
    return bytes == (std::size_t{1} << 20) ? small : large;
}

void SetCounters(benchmark::State& state, const QByteArray& text, const QByteArray& compressed) {
    // Throughput counts uncompressed input bytes for both directions, so compress and decompress
    // rates compare directly. ratio_pct is compressed over input, e.g. 1 MiB compressed to 262 144
    // bytes gives 25.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
    state.counters["input_bytes"] = static_cast<double>(text.size());
    state.counters["compressed_bytes"] = static_cast<double>(compressed.size());
    state.counters["ratio_pct"] = 100.0 * static_cast<double>(compressed.size()) / static_cast<double>(text.size());
}

void BM_LzhCompress(benchmark::State& state) {
    const QByteArray& text = Payload(static_cast<std::size_t>(state.range(0)));
    QByteArray compressed;
    for (auto _ : state) {
        compressed = kv::CompressText(text);
        benchmark::DoNotOptimize(compressed.data());
    }
    SetCounters(state, text, compressed);
}

void BM_LzhDecompress(benchmark::State& state) {
    const QByteArray& text = Payload(static_cast<std::size_t>(state.range(0)));
    // Compressed once before the loop, so the loop times decoding alone.
    const QByteArray compressed = kv::CompressText(text);
    for (auto _ : state) {
        const QByteArray decoded = kv::DecompressText(compressed);
        benchmark::DoNotOptimize(decoded.data());
    }
    SetCounters(state, text, compressed);
}

} // namespace

// Arguments are byte sizes that Payload maps to a corpus. Rates come from wall-clock time instead
// of CPU time.
BENCHMARK(BM_LzhCompress)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LzhDecompress)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
