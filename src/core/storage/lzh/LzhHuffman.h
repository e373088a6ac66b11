#pragma once

#include "core/storage/lzh/LzhBits.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kv::lzh {

// Longest code the format allows.
inline constexpr int kMaxCodeLength = 16;

// Decoding table for one canonical Huffman code: a direct table on the next `PrimaryBits` bits,
// and for longer codes a second-level table on the remaining bits up to 16.
//
// Format notes: codes are assigned in order of increasing length and, within one length, of
// increasing symbol value. A code must fill the code space exactly (Kraft sum 1); anything else
// is refused, so every table slot is defined and decoding never needs a bounds check.
template <int PrimaryBits>
class THuffmanTable {
public:
    // Builds the table from code lengths (0 = absent, at most 16). Returns false when the
    // lengths do not fill the code space exactly.
    bool Build(const std::uint8_t* lengths, int count);

    // A code with a single symbol costs no bits at all.
    void BuildSingle(int symbol) { FPrimary.fill(static_cast<std::uint32_t>(symbol)); }

    // Decodes one symbol; the reader must hold at least 16 valid bits.
    int Decode(TBitReader& reader) const {
        const std::uint32_t peek = reader.Peek(kMaxCodeLength);
        std::uint32_t entry = FPrimary[peek >> kSubBits];
        if (entry & kSubFlag)
            entry = FSub[(entry & 0xFFFF) + (peek & ((1u << kSubBits) - 1))];
        reader.Skip(static_cast<int>(entry >> 16) & 0xFF);
        return static_cast<int>(entry & 0xFFFF);
    }

private:
    static constexpr int kSubBits = kMaxCodeLength - PrimaryBits;
    static constexpr std::uint32_t kSubFlag = 0x80000000u;

    // Entry: symbol in the low 16 bits, code length in bits 16-23; or, with kSubFlag set, the
    // start of a second-level table in the low 16 bits.
    std::array<std::uint32_t, std::size_t{1} << PrimaryBits> FPrimary{};
    std::vector<std::uint32_t> FSub;
};

// Code lengths for the given symbol frequencies, at most 16 bits, filling the code space exactly.
// Symbols with frequency 0 get length 0. Returns the number of symbols used; when it is below 2
// the caller sends a single-symbol code instead (lengths are then all 0).
int MakeCodeLengths(const std::uint32_t* frequencies, int count, std::uint8_t* lengths);

// Canonical codes for the given lengths (codes[i] is meaningful only where lengths[i] > 0).
void MakeCanonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

} // namespace kv::lzh
