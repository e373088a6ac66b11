#pragma once

#include <QByteArray>

#include <cstdint>

namespace kv {

// The standard CRC-32: reflected polynomial EDB88320, initial value all ones, final complement.
// Feed pieces in order by passing the previous result as `crc`; the CRC of nothing is 0.
std::uint32_t Crc32(const char* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t Crc32(const QByteArray& data, std::uint32_t crc = 0);

// A check value as stored in files: 8 upper-case hexadecimal digits.
QByteArray CheckValueText(std::uint32_t crc);

// The seal of a cipher block's plaintext: the CRC-32 of the data followed by the password.
QByteArray SealCheckValue(const QByteArray& data, const QByteArray& password);

} // namespace kv
