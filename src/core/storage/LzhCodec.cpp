#include "core/storage/LzhCodec.h"
#include "core/storage/StorageError.h"
#include "core/storage/lzh/LzhDecoder.h"
#include "core/storage/lzh/LzhEncoder.h"
#include "core/storage/lzh/LzhFormat.h"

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

// The bits of the smallest block header: block size, then the code-length, literal/length and
// distance codes each sent as "one symbol" (a zero count and the symbol).
constexpr qint64 kLeastHeaderBits =
    lzh::kBlockSizeBits + 2 * lzh::kLengthCodeCountBits + 2 * lzh::kLiteralCountBits + 2 * lzh::kDistanceCountBits;
constexpr qint64 kMostBlockOutput = ((qint64{1} << lzh::kBlockSizeBits) - 1) * lzh::kMaxMatch;

// Reads the size prefix and refuses claims beyond the cap, or beyond what `streamBytes` of bit
// stream could decode to, before anything is allocated.
qint64 PrefixLength(const QByteArray& prefix, qint64 streamBytes) {
    if (prefix.size() < kPrefixSize)
        throw ECorruptFile();
    std::uint32_t length = 0;
    for (int i = kPrefixSize - 1; i >= 0; --i)
        length = (length << 8) | static_cast<std::uint8_t>(prefix[i]);
    if (length > kMaxDecompressedSize || length > MaxDecodedLength(streamBytes))
        throw ECorruptFile();
    return length;
}

} // namespace

qint64 MaxDecodedLength(qint64 streamBytes) {
    return (std::max<qint64>(streamBytes, 0) * 8 / kLeastHeaderBits + 1) * kMostBlockOutput;
}

void CompressStream(QIODevice& source, QIODevice& destination) {
    const QByteArray text = source.readAll();
    const QByteArray compressed = EncodeWithPrefix(text.constData(), text.size());
    if (destination.write(compressed) != compressed.size())
        throw EStorageError("Cannot write compressed data");
}

void DecompressStream(QIODevice& source, QIODevice& destination) {
    const QByteArray prefix = source.read(kPrefixSize);
    const QByteArray stream = prefix.size() < kPrefixSize ? QByteArray() : source.readAll();
    const qint64 length = PrefixLength(prefix, stream.size());
    if (length == 0)
        return;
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

namespace {

// Decodes a whole text; `whole` tells whether the stream ended where its codes did.
QByteArray DecodeText(const QByteArray& compressed, bool& whole) {
    const qint64 length = PrefixLength(compressed.left(kPrefixSize), compressed.size() - kPrefixSize);
    QByteArray out;
    whole = compressed.size() == kPrefixSize;
    if (length == 0)
        return out;
    out.reserve(static_cast<qsizetype>(std::min(length, kReserveBase + kReservePerByte * compressed.size())));
    whole = lzh::DecodeLh5(reinterpret_cast<const std::uint8_t*>(compressed.constData()) + kPrefixSize,
                           static_cast<std::size_t>(compressed.size() - kPrefixSize),
                           static_cast<std::uint64_t>(length), [&](const std::uint8_t* data, std::size_t size) {
                               out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
                           });
    return out;
}

} // namespace

QByteArray DecompressText(const QByteArray& compressed) {
    bool whole = false;
    return DecodeText(compressed, whole);
}

QByteArray DecompressWholeText(const QByteArray& compressed) {
    bool whole = false;
    QByteArray text = DecodeText(compressed, whole);
    if (!whole) {
        std::fill(text.begin(), text.end(), '\0');
        throw ECorruptFile();
    }
    return text;
}

} // namespace kv
