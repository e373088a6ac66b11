/*
 * Computes the standard reflected CRC-32. The main loop takes eight bytes per step using eight
 * tables built at compile time, then a byte-at-a-time loop handles the tail. The QByteArray
 * overload and the seal are built on it. CheckValueText formats a CRC as eight upper-case hex
 * digits, and SealCheckValue chains the password's CRC onto the data's.
 */
#include "core/storage/Crc32.h"

#include <array>

namespace kv {
namespace {

using TCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the byte-at-a-time table; table k gives the effect of a byte followed by k zero
// bytes, so eight bytes are folded in with eight look-ups and no dependency between them.
constexpr TCrcTables MakeTables() {
    TCrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFFu];
    return tables;
}

constexpr TCrcTables kTables = MakeTables();

std::uint32_t LoadLittleEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::uint32_t Crc32(const char* data, std::size_t size, std::uint32_t crc) {
    // Complementing on entry and on exit lets a previous result be passed straight in, so Crc32(b,
    // Crc32(a)) is the CRC of a followed by b; a crc of 0 starts from all ones.
    crc = ~crc;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto& t = kTables;
    for (; size >= 8; size -= 8, p += 8) {
        // The running CRC lines up with the first four bytes in little-endian order, so only they
        // absorb it; the second word starts from zero.
        const std::uint32_t one = LoadLittleEndian32(p) ^ crc;
        const std::uint32_t two = LoadLittleEndian32(p + 4);
        crc = t[7][one & 0xFFu] ^ t[6][(one >> 8) & 0xFFu] ^ t[5][(one >> 16) & 0xFFu] ^ t[4][one >> 24] ^
              t[3][two & 0xFFu] ^ t[2][(two >> 8) & 0xFFu] ^ t[1][(two >> 16) & 0xFFu] ^ t[0][two >> 24];
    }
    for (; size > 0; --size, ++p)
        crc = t[0][(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Crc32(const QByteArray& data, std::uint32_t crc) {
    return Crc32(data.constData(), static_cast<std::size_t>(data.size()), crc);
}

QByteArray CheckValueText(std::uint32_t crc) {
    // For example, crc 0x1A2B gives "1A2B", which is padded to "00001A2B".
    return QByteArray::number(crc, 16).toUpper().rightJustified(8, '0');
}

QByteArray SealCheckValue(const QByteArray& data, const QByteArray& password) {
    return CheckValueText(Crc32(password, Crc32(data)));
}

} // namespace kv
