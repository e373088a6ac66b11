// korvex-lzh: compresses or decompresses raw compressed texts (size prefix + bit stream), for
// checking streams by hand and against other "-lh5-" tools.

#include "core/storage/LzhCodec.h"
#include "core/storage/StorageError.h"

#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kUsageError = 64;
constexpr int kDataError = 65;
constexpr int kIoError = 74;

int Usage() {
    std::fprintf(stderr, "usage: korvex-lzh compress|decompress IN OUT\n");
    return kUsageError;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return Usage();
    const bool compress = std::strcmp(argv[1], "compress") == 0;
    if (!compress && std::strcmp(argv[1], "decompress") != 0)
        return Usage();

    QFile in(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "korvex-lzh: cannot read %s: %s\n", argv[2], qPrintable(in.errorString()));
        return kIoError;
    }
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "korvex-lzh: cannot write %s: %s\n", argv[3], qPrintable(out.errorString()));
        return kIoError;
    }
    try {
        if (compress)
            kv::CompressStream(in, out);
        else
            kv::DecompressStream(in, out);
    } catch (const kv::EStorageError& e) {
        out.close();
        out.remove();
        std::fprintf(stderr, "korvex-lzh: %s: %s\n", argv[2], e.what());
        return kDataError;
    }
    if (!out.flush()) {
        std::fprintf(stderr, "korvex-lzh: cannot write %s: %s\n", argv[3], qPrintable(out.errorString()));
        return kIoError;
    }
    return 0;
}
