// How fast and how small a crafted skin archive is refused: one with more entries than the cap,
// and one whose single entry unpacks to 1 GiB (deflated from a stream of zeros, so building it
// holds no such buffer). Both are built once (libzip, in memory); each
// iteration opens the archive, lists it and tries every entry, as the skin checks would.
// Counter: peak_MB, how far the process's peak resident size (VmHWM) rose above its resident
// size while the archive was tried (the mark is reset after the archive was built).

#include "core/skins/SkinArchive.h"
#include "core/skins/Skins.h"
#include "ProcessMemory.h"
#include "SkinTestArchives.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <benchmark/benchmark.h>

namespace {

void TryEverything(const QByteArray& bytes) {
    const std::optional<kv::TSkinArchive> archive = kv::TSkinArchive::FromBytes(bytes);
    if (!archive)
        return;
    for (int i = 0; i < archive->EntryNames().size(); ++i)
        benchmark::DoNotOptimize(archive->ReadEntry(i));
}

void BM_ManyEntries(benchmark::State& state) {
    kvtest::TSkinEntries entries;
    for (int i = 0; i < state.range(0); ++i)
        entries.push_back({QStringLiteral("e%1.ico").arg(i), QByteArray()});
    const QByteArray bytes = kvtest::ZipOf(entries);
    entries.clear();
    kvbench::ResetPeakMemory();
    const long before = kvbench::StatusKiB("VmRSS:");
    for (auto _ : state)
        TryEverything(bytes);
    state.counters["archive_MB"] = double(bytes.size()) / (1024 * 1024);
    state.counters["peak_MB"] = double(kvbench::StatusKiB("VmHWM:") - before) / 1024;
}
// Past the entry cap; past the archive size cap.
BENCHMARK(BM_ManyEntries)->Arg(5000)->Arg(300000)->Unit(benchmark::kMillisecond);

// A libzip source of `Size` zero bytes, produced as they are read.
struct TZeroSource {
    zip_uint64_t Size = 0;
    zip_uint64_t Offset = 0;

    static zip_int64_t Callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* self = static_cast<TZeroSource*>(user);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->Offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t n = std::min(length, self->Size - self->Offset);
            std::memset(data, 0, n);
            self->Offset += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = self->Size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }
};

void BM_HugeEntry(benchmark::State& state) {
    const QByteArray bytes = kvtest::ZipOf(kvtest::RequiredSkinEntries(), [](zip_t* archive) {
        zip_source_t* zeros = zip_source_function(archive, &TZeroSource::Callback, new TZeroSource{1ull << 30, 0});
        return zeros && zip_file_add(archive, "FRMMAIN_TVWMAIN_RECYCLE.ico", zeros, 0) >= 0;
    });
    kvbench::ResetPeakMemory();
    const long before = kvbench::StatusKiB("VmRSS:");
    for (auto _ : state)
        TryEverything(bytes);
    state.counters["archive_MB"] = double(bytes.size()) / (1024 * 1024);
    state.counters["peak_MB"] = double(kvbench::StatusKiB("VmHWM:") - before) / 1024;
}
BENCHMARK(BM_HugeEntry)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
