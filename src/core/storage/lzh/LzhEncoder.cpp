#include "core/storage/lzh/LzhEncoder.h"
#include "core/storage/lzh/LzhBits.h"
#include "core/storage/lzh/LzhFormat.h"
#include "core/storage/lzh/LzhHuffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kv::lzh {
namespace {

// Match finder: hash chains over 3-byte prefixes. The chain links are kept for two windows so a
// link is never overwritten while it can still be in reach.
constexpr int kHashBits = 15;
constexpr std::size_t kChainSize = 2 * kWindowSize;
constexpr std::size_t kChainMask = kChainSize - 1;
// How many candidates a search looks at, fewer when the previous position already found a good
// match; a match this long ends the search at once.
constexpr int kChainLimit = 256;
constexpr int kGoodMatch = 32;
constexpr int kNiceMatch = kMaxMatch;

// Codes are collected as the classic encoder's 16 KiB code buffer would hold them (a flag byte
// per eight codes, one byte per literal, three per match); a block is sent when a new flag byte
// is due and the buffer holds at least this many bytes.
constexpr std::size_t kBlockFlushBytes = 16384 - 3 * 8;

constexpr int kPadding = 8;

int DistanceClass(std::uint32_t distance) {
    return static_cast<int>(std::bit_width(distance));
}

class TEncoder {
public:
    TEncoder(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
        : FData(size + kPadding, 0), FSize(size), FHead(std::size_t{1} << kHashBits, -1), FPrev(kChainSize, -1),
          FWriter(out) {
        if (size > 0)
            std::memcpy(FData.data(), data, size);
    }

    void Run();

private:
    std::uint32_t Hash(std::size_t pos) const {
        const std::uint32_t key =
            (std::uint32_t{FData[pos]} << 16) | (std::uint32_t{FData[pos + 1]} << 8) | FData[pos + 2];
        return (key * 2654435761u) >> (32 - kHashBits);
    }

    void Insert(std::size_t pos) {
        if (pos + kMinMatch > FSize)
            return;
        std::int32_t& head = FHead[Hash(pos)];
        FPrev[pos & kChainMask] = head;
        head = static_cast<std::int32_t>(pos);
    }

    std::size_t MatchLength(std::size_t a, std::size_t b, std::size_t limit) const;
    std::size_t FindMatch(std::size_t pos, int chainLimit, std::size_t& matchPos) const;

    void StartCode();
    void Literal(std::uint8_t byte);
    void Match(std::size_t length, std::uint32_t distance);
    void SendBlock();

    std::vector<std::uint8_t> FData; // input plus zero padding for 8-byte compares
    std::size_t FSize;
    std::vector<std::int32_t> FHead;
    std::vector<std::int32_t> FPrev;

    // Codes of the current block: symbol and, for matches, the distance (bytes back - 1).
    std::vector<std::uint16_t> FSymbols;
    std::vector<std::uint16_t> FDistances;
    std::array<std::uint32_t, kLiteralCount> FLiteralFrequency{};
    std::array<std::uint32_t, kDistanceCount> FDistanceFrequency{};
    std::size_t FBufferBytes = 0;
    int FGroupFill = 0;

    TBitWriter FWriter;
};

std::size_t TEncoder::MatchLength(std::size_t a, std::size_t b, std::size_t limit) const {
    std::size_t length = 0;
    while (length < limit) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, FData.data() + a + length, 8);
        std::memcpy(&y, FData.data() + b + length, 8);
        const std::uint64_t diff = x ^ y;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little)
                length += static_cast<std::size_t>(std::countr_zero(diff)) / 8;
            else
                length += static_cast<std::size_t>(std::countl_zero(diff)) / 8;
            return std::min(length, limit);
        }
        length += 8;
    }
    return limit;
}

std::size_t TEncoder::FindMatch(std::size_t pos, int chainLimit, std::size_t& matchPos) const {
    const std::size_t limit = std::min<std::size_t>(kMaxMatch, FSize - pos);
    if (limit < kMinMatch)
        return 0;
    std::size_t best = kMinMatch - 1;
    const std::uint8_t* here = FData.data() + pos;
    std::int32_t candidate = FHead[Hash(pos)];
    while (candidate >= 0 && pos - static_cast<std::size_t>(candidate) <= kWindowSize && chainLimit-- > 0) {
        const std::uint8_t* there = FData.data() + candidate;
        // Only a candidate that beats the best so far can matter: check its last byte first.
        if (there[best] == here[best] && there[0] == here[0]) {
            const std::size_t length = MatchLength(static_cast<std::size_t>(candidate), pos, limit);
            if (length > best) {
                best = length;
                matchPos = static_cast<std::size_t>(candidate);
                if (length >= static_cast<std::size_t>(kNiceMatch) || length == limit)
                    break;
            }
        }
        candidate = FPrev[static_cast<std::size_t>(candidate) & kChainMask];
    }
    return best >= kMinMatch ? best : 0;
}

void TEncoder::StartCode() {
    if (FGroupFill == 0) {
        if (FBufferBytes >= kBlockFlushBytes) {
            SendBlock();
            FBufferBytes = 0;
        }
        ++FBufferBytes; // the flag byte
    }
    FGroupFill = (FGroupFill + 1) & 7;
}

void TEncoder::Literal(std::uint8_t byte) {
    StartCode();
    FSymbols.push_back(byte);
    FDistances.push_back(0);
    ++FLiteralFrequency[byte];
    FBufferBytes += 1;
}

void TEncoder::Match(std::size_t length, std::uint32_t distance) {
    StartCode();
    const auto symbol = static_cast<std::uint16_t>(length + kLengthBias);
    FSymbols.push_back(symbol);
    FDistances.push_back(static_cast<std::uint16_t>(distance));
    ++FLiteralFrequency[symbol];
    ++FDistanceFrequency[static_cast<std::size_t>(DistanceClass(distance))];
    FBufferBytes += 3;
}

void TEncoder::Run() {
    // One-step lazy evaluation: a match found at one position is emitted only when the next
    // position does not find a longer one; otherwise its first byte goes out as a literal.
    std::size_t prevLength = 0;
    std::size_t prevMatch = 0;
    bool pending = false; // the byte before `pos` is not yet coded
    std::size_t pos = 0;
    while (pos < FSize || pending) {
        std::size_t length = 0;
        std::size_t match = 0;
        if (pos < FSize) {
            const int chainLimit = prevLength >= static_cast<std::size_t>(kGoodMatch) ? kChainLimit / 4 : kChainLimit;
            length = FindMatch(pos, chainLimit, match);
            Insert(pos);
        }
        if (prevLength >= kMinMatch && length <= prevLength) {
            const std::size_t start = pos - 1;
            Match(prevLength, static_cast<std::uint32_t>(start - prevMatch - 1));
            for (std::size_t p = pos + 1; p < start + prevLength; ++p)
                Insert(p);
            pos = start + prevLength;
            prevLength = 0;
            pending = false;
            continue;
        }
        if (pending)
            Literal(FData[pos - 1]);
        if (pos >= FSize)
            break;
        prevLength = length;
        prevMatch = match;
        pending = true;
        ++pos;
    }
    SendBlock();
    FWriter.Write(0, 7);
    FWriter.Flush();
}

// Visits the literal/length code's lengths (up to the last non-zero one) as code-length symbols:
// c >= 3 for length c - 2, and runs of zero lengths as 0 (one), 1 + 4 bits (3-18), 2 + 9 bits
// (20 and more); a run of 19 is one single zero and a run of 18.
template <typename TVisit>
void VisitLengthSymbols(const std::uint8_t* lengths, int count, TVisit visit) {
    int i = 0;
    while (i < count) {
        const int length = lengths[i++];
        if (length != 0) {
            visit(length + 2, 0, 0);
            continue;
        }
        int run = 1;
        while (i < count && lengths[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int k = 0; k < run; ++k)
                visit(0, 0, 0);
        } else if (run <= 18) {
            visit(1, run - 3, 4);
        } else if (run == 19) {
            visit(0, 0, 0);
            visit(1, 15, 4);
        } else {
            visit(2, run - 20, 9);
        }
    }
}

int TrimmedCount(const std::uint8_t* lengths, int count) {
    while (count > 0 && lengths[count - 1] == 0)
        --count;
    return count;
}

int OnlySymbol(const std::uint32_t* frequencies, int count) {
    for (int i = 0; i < count; ++i)
        if (frequencies[i] != 0)
            return i;
    return 0;
}

// Lengths of the code-length code or the distance code: 3 bits each, 7 and more as 7 followed by
// one 1 bit per extra unit and a 0 bit.
void WriteShortLengths(TBitWriter& writer, const std::uint8_t* lengths, int alphabet, int countBits, int zeroSlot) {
    const int count = TrimmedCount(lengths, alphabet);
    writer.Write(static_cast<std::uint32_t>(count), countBits);
    int i = 0;
    while (i < count) {
        const int length = lengths[i++];
        if (length <= 6)
            writer.Write(static_cast<std::uint32_t>(length), 3);
        else
            writer.Write((1u << (length - 3)) - 2, length - 3);
        if (i == zeroSlot) {
            int zeros = 0;
            while (zeros < 3 && i + zeros < count && lengths[i + zeros] == 0)
                ++zeros;
            writer.Write(static_cast<std::uint32_t>(zeros), 2);
            i += zeros;
        }
    }
}

void TEncoder::SendBlock() {
    const std::size_t codeCount = FSymbols.size();
    if (codeCount == 0)
        return;
    FWriter.Write(static_cast<std::uint32_t>(codeCount), kBlockSizeBits);

    std::array<std::uint8_t, kLiteralCount> literalLengths{};
    std::array<std::uint16_t, kLiteralCount> literalCodes{};
    const int literalsUsed = MakeCodeLengths(FLiteralFrequency.data(), kLiteralCount, literalLengths.data());
    if (literalsUsed >= 2) {
        MakeCanonicalCodes(literalLengths.data(), kLiteralCount, literalCodes.data());
        const int count = TrimmedCount(literalLengths.data(), kLiteralCount);

        std::array<std::uint32_t, kLengthCodeCount> lengthFrequency{};
        VisitLengthSymbols(literalLengths.data(), count,
                           [&](int symbol, int, int) { ++lengthFrequency[static_cast<std::size_t>(symbol)]; });
        std::array<std::uint8_t, kLengthCodeCount> lengthLengths{};
        std::array<std::uint16_t, kLengthCodeCount> lengthCodes{};
        if (MakeCodeLengths(lengthFrequency.data(), kLengthCodeCount, lengthLengths.data()) >= 2) {
            MakeCanonicalCodes(lengthLengths.data(), kLengthCodeCount, lengthCodes.data());
            WriteShortLengths(FWriter, lengthLengths.data(), kLengthCodeCount, kLengthCodeCountBits,
                              kLengthCodeZeroSlot);
        } else {
            FWriter.Write(0, kLengthCodeCountBits);
            FWriter.Write(static_cast<std::uint32_t>(OnlySymbol(lengthFrequency.data(), kLengthCodeCount)),
                          kLengthCodeCountBits);
        }
        FWriter.Write(static_cast<std::uint32_t>(count), kLiteralCountBits);
        VisitLengthSymbols(literalLengths.data(), count, [&](int symbol, int extra, int extraBits) {
            const auto s = static_cast<std::size_t>(symbol);
            FWriter.Write(lengthCodes[s], lengthLengths[s]);
            FWriter.Write(static_cast<std::uint32_t>(extra), extraBits);
        });
    } else {
        // A single literal/length symbol: the code-length code is unused, sent as one symbol.
        FWriter.Write(0, kLengthCodeCountBits);
        FWriter.Write(0, kLengthCodeCountBits);
        FWriter.Write(0, kLiteralCountBits);
        FWriter.Write(static_cast<std::uint32_t>(OnlySymbol(FLiteralFrequency.data(), kLiteralCount)),
                      kLiteralCountBits);
    }

    std::array<std::uint8_t, kDistanceCount> distanceLengths{};
    std::array<std::uint16_t, kDistanceCount> distanceCodes{};
    if (MakeCodeLengths(FDistanceFrequency.data(), kDistanceCount, distanceLengths.data()) >= 2) {
        MakeCanonicalCodes(distanceLengths.data(), kDistanceCount, distanceCodes.data());
        WriteShortLengths(FWriter, distanceLengths.data(), kDistanceCount, kDistanceCountBits, -1);
    } else {
        FWriter.Write(0, kDistanceCountBits);
        FWriter.Write(static_cast<std::uint32_t>(OnlySymbol(FDistanceFrequency.data(), kDistanceCount)),
                      kDistanceCountBits);
    }

    for (std::size_t i = 0; i < codeCount; ++i) {
        const std::size_t symbol = FSymbols[i];
        FWriter.Write(literalCodes[symbol], literalLengths[symbol]);
        if (symbol < 256)
            continue;
        const std::uint32_t distance = FDistances[i];
        const int distanceClass = DistanceClass(distance);
        FWriter.Write(distanceCodes[static_cast<std::size_t>(distanceClass)],
                      distanceLengths[static_cast<std::size_t>(distanceClass)]);
        if (distanceClass > 1)
            FWriter.Write(distance, distanceClass - 1); // the class's top bit is implied
    }

    FSymbols.clear();
    FDistances.clear();
    FLiteralFrequency.fill(0);
    FDistanceFrequency.fill(0);
}

} // namespace

void EncodeLh5(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    TEncoder encoder(data, size, out);
    encoder.Run();
}

} // namespace kv::lzh
