// Random compressed texts: the decoder must either produce exactly the stated length or raise
// ECorruptFile, and whatever it produces must survive a compress/decompress round trip.

#include "core/storage/LzhCodec.h"
#include "core/storage/StorageError.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Claims up to the cap are folded below this, so one run stays fast; claims above the cap stay
// as they are, since they must be refused before anything is decoded.
constexpr std::uint32_t kFuzzLengthMask = (1u << 18) - 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray compressed(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::uint32_t claim = 0;
    if (size >= 4) {
        for (int i = 3; i >= 0; --i)
            claim = (claim << 8) | data[i];
        if (claim <= kv::kMaxDecompressedSize) {
            claim &= kFuzzLengthMask;
            for (int i = 0; i < 4; ++i)
                compressed[i] = static_cast<char>((claim >> (8 * i)) & 0xFF);
        }
    }
    QByteArray text;
    try {
        text = kv::DecompressText(compressed);
    } catch (const kv::ECorruptFile&) {
        return 0;
    }
    if (size < 4 || claim > kv::kMaxDecompressedSize || claim > kv::MaxDecodedLength(qint64(size) - 4) ||
        text.size() != static_cast<qsizetype>(claim))
        std::abort();
    // What the encoder writes is always a whole stream.
    if (!text.isEmpty() && kv::DecompressWholeText(kv::CompressText(text)) != text)
        std::abort();
    return 0;
}
