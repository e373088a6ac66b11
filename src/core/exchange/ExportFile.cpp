#include "core/exchange/ExportFile.h"

#include "core/util/SecureMemory.h"

#include <cstring>

#include <sys/stat.h>

namespace kv {
namespace {

constexpr qsizetype kFlushSize = 64 * 1024;

// Overwrites the buffer's bytes and empties it, keeping its storage for the next writes.
void WipeKeepingStorage(QByteArray& buffer) {
    if (!buffer.isEmpty())
        std::memset(buffer.data(), 0, size_t(buffer.size()));
    buffer.truncate(0);
}

} // namespace

TExportFile::~TExportFile() {
    Abort();
}

bool TExportFile::Open(const QString& path) {
    Abort();
    FFailed = false;
    FError.clear();
    // The temporary file is made 0600; the mode of a file it replaces is not taken over.
    if (!FFile.Create(path) || fchmod(FFile.Fd(), S_IRUSR | S_IWUSR) != 0) {
        FFile.Abort();
        FError = QStringLiteral("Can't create file ") + path;
        return false;
    }
    FBuffer.reserve(kFlushSize + 4096);
    FOpen = true;
    return true;
}

void TExportFile::Write(const QByteArray& bytes) {
    if (!FOpen || FFailed)
        return;
    FBuffer.append(bytes);
    if (FBuffer.size() >= kFlushSize)
        Flush();
}

bool TExportFile::Flush() {
    if (!FFailed && !FBuffer.isEmpty() && !FFile.Write(FBuffer)) {
        FFailed = true;
        FError = FFile.ErrorText();
    }
    WipeKeepingStorage(FBuffer);
    return !FFailed;
}

bool TExportFile::Commit() {
    if (!FOpen)
        return false;
    const bool ok = Flush() && FFile.Commit();
    if (!ok && FError.isEmpty())
        FError = FFile.ErrorText();
    FOpen = false;
    WipeBytes(FBuffer);
    FFile.Abort();
    return ok;
}

void TExportFile::Abort() {
    WipeBytes(FBuffer);
    FFile.Abort();
    FOpen = false;
}

} // namespace kv
