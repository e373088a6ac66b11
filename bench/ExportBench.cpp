// The export of a whole synthetic account of 100 000 records into a file: CSV (with the attached
// files of 1 % of the records in Base64), HTML and text. The account is read back from its body,
// as an opened account holds it; each round writes a new private file and renames it over the
// last one, as the wizard and the command line do.

#include "SyntheticAccount.h"
#include "core/exchange/ExportJob.h"
#include "core/exchange/ExportSelection.h"
#include "core/storage/PluginHost.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/Payload.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_Export(benchmark::State& state) {
    kv::TPluginHost plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    const kv::TStoreKey key{&plugins, "bench password", QStringLiteral("Default-None")};
    kv::TKVTree tree;
    kvbench::ReadSyntheticTree(tree, int(state.range(0)), QStringLiteral(KORVANE_PLUGIN_DIR));

    QTemporaryDir dir;
    const kv::TExportSelection selection(tree);
    kv::TExportFileJob job;
    job.Format = kv::TExportFormat(state.range(1));
    job.Path = dir.filePath(QStringLiteral("export") + kv::ExportExtension(job.Format));
    for (auto _ : state) {
        std::unique_ptr<kv::TAttachmentBatch> attachments;
        kv::TExportSource source{tree, selection, QStringLiteral("Bench"), kv::TExportTexts{}, 45000, QLocale::c(),
                                 {},   {}};
        source.AttachmentContent = [&](const QByteArray& name, const QByteArray& id, bool& found) {
            if (!attachments)
                attachments = std::make_unique<kv::TAttachmentBatch>(tree.Attachments(), key);
            return attachments->Find(name, id, found);
        };
        if (kv::WriteExportFile(source, job) != kv::erWritten)
            state.SkipWithError("export failed");
    }
    state.counters["bytes"] = double(QFileInfo(job.Path).size());
    state.counters["items"] = selection.Count();
}
BENCHMARK(BM_Export)
    ->ArgNames({"records", "format"})
    ->Args({100000, kv::efCsv})
    ->Args({100000, kv::efHtml})
    ->Args({100000, kv::efText})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
