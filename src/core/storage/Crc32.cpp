#include "core/storage/Crc32.h"

#include <array>

namespace kv {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto kTable = MakeTable();

} // namespace

std::uint32_t Crc32(const char* data, std::size_t size, std::uint32_t crc) {
    crc = ~crc;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        crc = kTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Crc32(const QByteArray& data, std::uint32_t crc) {
    return Crc32(data.constData(), static_cast<std::size_t>(data.size()), crc);
}

QByteArray CheckValueText(std::uint32_t crc) {
    return QByteArray::number(crc, 16).toUpper().rightJustified(8, '0');
}

QByteArray SealCheckValue(const QByteArray& data, const QByteArray& password) {
    return CheckValueText(Crc32(password, Crc32(data)));
}

} // namespace kv
