#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv::lzh {

// Format notes: the bit stream is packed most significant bit first within each byte, and every
// multi-bit field is sent most significant bit first. Reading past the end of the data yields
// zero bits, so a truncated stream still decodes to its stated length (the callers' check values
// catch it).

// Reads bits from a byte buffer it does not own. The valid bits sit at the top of a 64-bit word,
// so a peek is one shift and the word is refilled a whole byte at a time.
class TBitReader {
public:
    TBitReader(const std::uint8_t* data, std::size_t size) : FNext(data), FEnd(data + size) {}

    // Tops the word up to at least 56 valid bits; after that a caller may take up to 56 bits
    // without refilling again.
    void Refill() {
        if (FEnd - FNext >= 8) {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i)
                word = (word << 8) | FNext[i];
            FWord |= word >> FCount;
            FNext += (63 - FCount) >> 3;
            FCount |= 56;
            return;
        }
        while (FCount <= 56) {
            std::uint64_t byte = 0;
            if (FNext < FEnd)
                byte = *FNext++;
            else
                FPadding += 8;
            FWord |= byte << (56 - FCount);
            FCount += 8;
        }
    }

    // The next `count` bits (1..32) without consuming them; needs a Refill beforehand.
    std::uint32_t Peek(int count) const { return static_cast<std::uint32_t>(FWord >> (64 - count)); }

    void Skip(int count) {
        FWord <<= count;
        FCount -= count;
    }

    // Refills on its own; for header fields, where speed does not matter.
    std::uint32_t Read(int count) {
        if (count == 0)
            return 0;
        if (FCount < count)
            Refill();
        const std::uint32_t value = Peek(count);
        Skip(count);
        return value;
    }

    int Available() const { return FCount; }
    // True once a bit beyond the data's end has been taken (not only peeked at).
    bool PastEnd() const { return FPadding > FCount; }
    // The bits of the data not taken yet.
    std::size_t BitsLeft() const {
        return PastEnd() ? 0 : std::size_t(FEnd - FNext) * 8 + std::size_t(FCount - FPadding);
    }

private:
    const std::uint8_t* FNext;
    const std::uint8_t* FEnd;
    std::uint64_t FWord = 0;
    int FCount = 0;
    int FPadding = 0; // zero bits at the bottom of the word that lie beyond the data
};

// Appends bits to a byte vector, most significant bit first.
class TBitWriter {
public:
    explicit TBitWriter(std::vector<std::uint8_t>& out) : FOut(out) {}

    // Writes the low `count` bits of `value` (count 0..32).
    void Write(std::uint32_t value, int count) {
        if (count == 0)
            return;
        FWord = (FWord << count) | (value & ((std::uint64_t{1} << count) - 1));
        FCount += count;
        while (FCount >= 8) {
            FCount -= 8;
            FOut.push_back(static_cast<std::uint8_t>(FWord >> FCount));
        }
    }

    // Pads the last partial byte with zero bits.
    void Flush() {
        if (FCount > 0)
            FOut.push_back(static_cast<std::uint8_t>(FWord << (8 - FCount)));
        FCount = 0;
        FWord = 0;
    }

private:
    std::vector<std::uint8_t>& FOut;
    std::uint64_t FWord = 0;
    int FCount = 0;
};

} // namespace kv::lzh
