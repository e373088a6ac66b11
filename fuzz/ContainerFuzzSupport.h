#pragma once

// What the fuzz targets of account containers (account files, pass cards) share.

#include "core/storage/LzhCodec.h"

#include <QByteArray>

#include <cstdint>

namespace kvfuzz {

// The compressed payload's size prefix sits after the header and the 8-digit seal. Claims up
// to the codec's cap are folded small so one run stays fast; larger ones stay, to be refused.
inline constexpr int kPrefixOffset = 108;
inline constexpr std::uint32_t kFuzzLengthMask = (1u << 18) - 1;

inline void FoldSizePrefix(QByteArray& bytes) {
    if (bytes.size() < kPrefixOffset + 4)
        return;
    std::uint32_t claim = 0;
    for (int i = 3; i >= 0; --i)
        claim = (claim << 8) | static_cast<unsigned char>(bytes[kPrefixOffset + i]);
    if (claim > kv::kMaxDecompressedSize)
        return;
    claim &= kFuzzLengthMask;
    for (int i = 0; i < 4; ++i)
        bytes[kPrefixOffset + i] = static_cast<char>((claim >> (8 * i)) & 0xFF);
}

} // namespace kvfuzz
