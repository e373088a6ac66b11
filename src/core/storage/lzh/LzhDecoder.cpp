#include "core/storage/lzh/LzhDecoder.h"
#include "core/storage/StorageError.h"
#include "core/storage/lzh/LzhBits.h"
#include "core/storage/lzh/LzhFormat.h"
#include "core/storage/lzh/LzhHuffman.h"

#include <array>
#include <cstring>
#include <vector>

namespace kv::lzh {
namespace {

[[noreturn]] void Corrupt() {
    throw ECorruptFile();
}

// Output is decoded into one flat buffer that keeps the last window in front of the new bytes,
// so matches copy without wrapping; a full buffer goes to the sink and the window moves to the
// front again.
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kBufferSize = kWindowSize + kChunkSize + kMaxMatch + 16;

// Lengths of the code-length code and of the distance code: a count, then 3 bits per length,
// where 7 grows by one for each following 1 bit up to a 0 bit. The code-length code has a 2-bit
// count of zero lengths after its third length (`zeroSlot`).
void ReadShortLengths(TBitReader& reader, int alphabet, int countBits, int zeroSlot, THuffmanTable<8>& table) {
    const int count = static_cast<int>(reader.Read(countBits));
    if (count == 0) {
        const int symbol = static_cast<int>(reader.Read(countBits));
        if (symbol >= alphabet)
            Corrupt();
        table.BuildSingle(symbol);
        return;
    }
    if (count > alphabet)
        Corrupt();
    std::array<std::uint8_t, kLengthCodeCount> lengths{};
    int i = 0;
    while (i < count) {
        int length = static_cast<int>(reader.Read(3));
        if (length == 7) {
            while (reader.Read(1) != 0)
                if (++length > kMaxCodeLength)
                    Corrupt();
        }
        lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(length);
        if (i == zeroSlot)
            i += static_cast<int>(reader.Read(2)); // those lengths are already 0
    }
    if (!table.Build(lengths.data(), alphabet))
        Corrupt();
}

// Lengths of the literal/length code, each a symbol of the code-length code: 0 is one zero
// length, 1 is 3 + (4 bits) zero lengths, 2 is 20 + (9 bits) zero lengths, c >= 3 is length c - 2.
void ReadLiteralLengths(TBitReader& reader, const THuffmanTable<8>& lengthCode, THuffmanTable<12>& table) {
    const int count = static_cast<int>(reader.Read(kLiteralCountBits));
    if (count == 0) {
        const int symbol = static_cast<int>(reader.Read(kLiteralCountBits));
        if (symbol >= kLiteralCount)
            Corrupt();
        table.BuildSingle(symbol);
        return;
    }
    if (count > kLiteralCount)
        Corrupt();
    std::array<std::uint8_t, kLiteralCount> lengths{};
    int i = 0;
    while (i < count) {
        reader.Refill();
        const int code = lengthCode.Decode(reader);
        if (code > 2) {
            lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(code - 2);
            continue;
        }
        const int run = code == 0   ? 1
                        : code == 1 ? 3 + static_cast<int>(reader.Read(4))
                                    : 20 + static_cast<int>(reader.Read(9));
        if (i + run > kLiteralCount)
            Corrupt();
        i += run;
    }
    if (!table.Build(lengths.data(), kLiteralCount))
        Corrupt();
}

} // namespace

bool DecodeLh5(const std::uint8_t* data, std::size_t size, std::uint64_t length, const TOutputSink& sink) {
    if (length == 0)
        return true;
    TBitReader reader(data, size);
    THuffmanTable<8> lengthCode;
    THuffmanTable<12> literals;
    THuffmanTable<8> distances;

    std::vector<std::uint8_t> buffer(kBufferSize);
    std::uint8_t* const out = buffer.data();
    std::size_t pos = 0;       // next byte in the buffer
    std::size_t flushed = 0;   // bytes before this one have gone to the sink
    std::uint64_t dropped = 0; // bytes that left the front of the buffer
    std::uint64_t remaining = length;
    std::uint32_t blockLeft = 0;
    bool matchCut = false; // the stated length ended inside a match

    while (remaining > 0) {
        if (blockLeft == 0) {
            blockLeft = reader.Read(kBlockSizeBits);
            if (blockLeft == 0)
                Corrupt();
            ReadShortLengths(reader, kLengthCodeCount, kLengthCodeCountBits, kLengthCodeZeroSlot, lengthCode);
            ReadLiteralLengths(reader, lengthCode, literals);
            ReadShortLengths(reader, kDistanceCount, kDistanceCountBits, -1, distances);
        }
        --blockLeft;
        // One refill covers a whole code: 16 bits of symbol, 16 of class, 12 extra bits.
        reader.Refill();
        const int symbol = literals.Decode(reader);
        if (symbol < 256) {
            out[pos++] = static_cast<std::uint8_t>(symbol);
            --remaining;
        } else {
            std::size_t count = static_cast<std::size_t>(symbol - kLengthBias);
            const int distanceClass = distances.Decode(reader);
            std::size_t back = 1;
            if (distanceClass == 1) {
                back = 2;
            } else if (distanceClass > 1) {
                const int extraBits = distanceClass - 1;
                back = (std::size_t{1} << extraBits) + reader.Peek(extraBits) + 1;
                reader.Skip(extraBits);
            }
            if (back > dropped + pos)
                Corrupt();
            if (count > remaining) {
                count = static_cast<std::size_t>(remaining);
                matchCut = true;
            }
            const std::uint8_t* from = out + pos - back;
            std::uint8_t* to = out + pos;
            if (back >= 8) {
                // Whole 8-byte steps never read what the same step writes; the tail lands in the
                // buffer's slack and is overwritten later.
                for (std::size_t i = 0; i < count; i += 8)
                    std::memcpy(to + i, from + i, 8);
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    to[i] = from[i];
            }
            pos += count;
            remaining -= count;
        }
        if (pos >= kWindowSize + kChunkSize) {
            sink(out + flushed, pos - flushed);
            std::memmove(out, out + pos - kWindowSize, kWindowSize);
            dropped += pos - kWindowSize;
            pos = kWindowSize;
            flushed = kWindowSize;
        }
    }
    if (pos > flushed)
        sink(out + flushed, pos - flushed);
    // An encoder ends its last block with seven zero bits and the rest of the byte.
    constexpr std::size_t kMostPaddingBits = 15;
    return blockLeft == 0 && !matchCut && !reader.PastEnd() && reader.BitsLeft() <= kMostPaddingBits;
}

} // namespace kv::lzh
