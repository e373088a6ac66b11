// Importing a CSV file of 100 000 records (the export's layout: one group, 100 folders, four
// fields per record, 1 % with an attached file of 2 KiB) into an empty account.

#include "core/exchange/CsvFormat.h"
#include "core/exchange/CsvImport.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Tree.h"

#include <benchmark/benchmark.h>

namespace {

// Each cell is escaped, wrapped in double quotes and joined by ';', and the line ends in CRLF. For
// example, {"0", "Web"} gives "0";"Web" followed by \r\n.
QByteArray Cells(const QList<QByteArray>& cells) {
    QByteArray line;
    for (qsizetype i = 0; i < cells.size(); ++i)
        line += (i ? ";\"" : "\"") + kv::EscapeCsvValue(cells[i]) + "\"";
    return line + "\r\n";
}

// `records` must be at least 100, since records / 100 is the folder modulus. For 100 000 records,
// a folder line opens every 1000 records (100 folders) and every hundredth record carries an
// attachment (1000 files). Each password contains a double quote, so the escaping is exercised.
QByteArray SyntheticCsv(int records) {
    QByteArray text = "\"Korvane\"\r\n\"Bench\"\r\n\r\n\"-----Group Web-----\"\r\n";
    text += Cells({"0", "Web", "bench group"});
    text += "Types;" + Cells({"0", "1", "2", "5"}) + "Names;" + Cells({"Login", "Password", "URL", "Key"});
    text += "Defaults;" + Cells({"", "", "", ""}) + "Settings;" + Cells({"", "01.02.2020", "0", "0", "0", "", ""});
    text += "---------------\r\n\r\n";
    QByteArray files = "\"File\"\r\n";
    const QByteArray content(2048, 'c');
    for (int r = 0; r < records; ++r) {
        if (r % (records / 100) == 0)
            text += Cells({"1", "Folder " + QByteArray::number(r), "1", ""}) + "---------------\r\n\r\n";
        const bool attached = r % 100 == 0;
        const QByteArray id = "i" + QByteArray::number(r);
        text += Cells({"2", "Record " + QByteArray::number(r), "2", "comment"});
        text += "Values;" + Cells({"user" + QByteArray::number(r), "pw\"" + QByteArray::number(r),
                                   "https://example.org/" + QByteArray::number(r), attached ? "key.bin|" + id : ""});
        text += "Settings;" + Cells({"", "15.03.2021", "0", "0", "0", "", ""}) + "---------------\r\n\r\n";
        // The file section follows all the records. Its rows are joined to their records by the id
        // "i<r>" that the Key value names as "key.bin|i<r>".
        if (attached)
            files += Cells({"", id, content.toBase64()});
    }
    return text + files;
}

void BM_ImportCsv100k(benchmark::State& state) {
    const QByteArray csv = SyntheticCsv(int(state.range(0)));
    kv::TPluginHost plugins{QString()};
    const kv::TStoreKey key{&plugins, "pw", QStringLiteral("Default-None")};
    // A fresh tree in each iteration keeps every import going into an empty account.
    for (auto _ : state) {
        kv::TKVTree tree;
        const kv::TCsvImportResult result = kv::ImportCsv(tree, key, csv, "Trash");
        if (!result.Imported)
            state.SkipWithError("the file was refused");
        benchmark::DoNotOptimize(result.Records);
    }
    // The size of the CSV text in decimal megabytes (1e6 bytes).
    state.counters["MB"] = double(csv.size()) / 1e6;
}
BENCHMARK(BM_ImportCsv100k)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
