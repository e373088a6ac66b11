#include "core/storage/LzhCodec.h"
#include "core/storage/StorageError.h"
#include "core/storage/lzh/LzhDecoder.h"
#include "core/storage/lzh/LzhEncoder.h"

#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kv {
namespace {

// Format notes: the size prefix is the uncompressed length, unsigned 32-bit little-endian.
constexpr int kPrefixSize = 4;

// Output reserved up front is bounded by what the input could plausibly give; a stream that
// really expands further grows its output as it goes.
constexpr qint64 kReserveBase = qint64{1} << 20;
constexpr qint64 kReservePerByte = 32;

QByteArray EncodeWithPrefix(const char* data, qint64 size) {
    if (size > kMaxDecompressedSize)
        throw EStorageError("Data too large to compress");
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size / 2 + 64));
    const auto length = static_cast<std::uint32_t>(size);
    for (int i = 0; i < kPrefixSize; ++i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    lzh::EncodeLh5(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size), out);
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

// Reads the size prefix and refuses claims beyond the cap before anything is allocated.
qint64 PrefixLength(const QByteArray& prefix) {
    if (prefix.size() < kPrefixSize)
        throw ECorruptFile();
    std::uint32_t length = 0;
    for (int i = kPrefixSize - 1; i >= 0; --i)
        length = (length << 8) | static_cast<std::uint8_t>(prefix[i]);
    if (length > kMaxDecompressedSize)
        throw ECorruptFile();
    return length;
}

} // namespace

void CompressStream(QIODevice& source, QIODevice& destination) {
    const QByteArray text = source.readAll();
    const QByteArray compressed = EncodeWithPrefix(text.constData(), text.size());
    if (destination.write(compressed) != compressed.size())
        throw EStorageError("Cannot write compressed data");
}

void DecompressStream(QIODevice& source, QIODevice& destination) {
    const qint64 length = PrefixLength(source.read(kPrefixSize));
    if (length == 0)
        return;
    const QByteArray stream = source.readAll();
    lzh::DecodeLh5(reinterpret_cast<const std::uint8_t*>(stream.constData()), static_cast<std::size_t>(stream.size()),
                   static_cast<std::uint64_t>(length), [&](const std::uint8_t* data, std::size_t size) {
                       const auto count = static_cast<qint64>(size);
                       if (destination.write(reinterpret_cast<const char*>(data), count) != count)
                           throw EStorageError("Cannot write decompressed data");
                   });
}

QByteArray CompressText(const QByteArray& text) {
    return EncodeWithPrefix(text.constData(), text.size());
}

QByteArray DecompressText(const QByteArray& compressed) {
    const qint64 length = PrefixLength(compressed.left(kPrefixSize));
    QByteArray out;
    if (length == 0)
        return out;
    out.reserve(static_cast<qsizetype>(std::min(length, kReserveBase + kReservePerByte * compressed.size())));
    lzh::DecodeLh5(reinterpret_cast<const std::uint8_t*>(compressed.constData()) + kPrefixSize,
                   static_cast<std::size_t>(compressed.size() - kPrefixSize), static_cast<std::uint64_t>(length),
                   [&](const std::uint8_t* data, std::size_t size) {
                       out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
                   });
    return out;
}

} // namespace kv
