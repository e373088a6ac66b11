#pragma once

#include <QByteArray>

#include <cstdint>

namespace kv {

// Fixed-width big-endian numbers inside byte strings (two's complement for negatives).
// EncodeNumber gives the low `width` bytes (1 to 4) of the value, most significant first, and
// raises EStorageError "Convert to 256 error!" when the value does not fit that width.
QByteArray EncodeNumber(std::int64_t value, int width);

// Left-pads the bytes with zeros to 4 and reads the first 4 as a signed 32-bit big-endian number.
std::int32_t DecodeNumber(const QByteArray& bytes);

} // namespace kv
