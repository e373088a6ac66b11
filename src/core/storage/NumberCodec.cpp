#include "core/storage/NumberCodec.h"

#include "core/storage/StorageError.h"

namespace kv {

QByteArray EncodeNumber(std::int64_t value, int width) {
    if (width < 1 || width > 4)
        throw EStorageError("Convert to 256 error!");
    // A value fits when it is representable either as signed or as unsigned in `width` bytes,
    // so 4-byte fields take the full 32-bit range of both readings.
    const int bits = width * 8;
    const std::int64_t signedMin = -(std::int64_t{1} << (bits - 1));
    const std::int64_t unsignedMax = (std::int64_t{1} << bits) - 1;
    if (value < signedMin || value > unsignedMax)
        throw EStorageError("Convert to 256 error!");
    QByteArray out(width, '\0');
    auto v = static_cast<std::uint64_t>(value);
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>(v & 0xFFu);
        v >>= 8;
    }
    return out;
}

std::int32_t DecodeNumber(const QByteArray& bytes) {
    QByteArray padded = bytes;
    if (padded.size() < 4)
        padded.prepend(QByteArray(4 - padded.size(), '\0'));
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(padded[i]);
    return static_cast<std::int32_t>(v);
}

} // namespace kv
