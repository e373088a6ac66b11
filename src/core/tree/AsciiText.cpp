#include "core/tree/AsciiText.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kv {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Upper case of ASCII letters by table; other bytes stay.
struct TUpperTable {
    std::array<char, 256> Map{};
    constexpr TUpperTable() {
        for (int i = 0; i < 256; ++i)
            Map[std::size_t(i)] = char(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    }
};
constexpr TUpperTable kUpper;

} // namespace

bool IsAscii(const QByteArray& text) {
    const auto* t = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, t + i, sizeof word);
        if (word & kHighs)
            return false;
    }
    for (; i < n; ++i)
        if (t[i] >= 0x80)
            return false;
    return true;
}

TAsciiSearch AsciiSearch(const QByteArray& text, const QByteArray& upper, bool whole) {
    const qsizetype n = text.size();
    const qsizetype m = upper.size();
    const auto* t = reinterpret_cast<const unsigned char*>(text.constData());
    const char* p = upper.constData();
    if (whole && n != m)
        return IsAscii(text) ? asNotFound : asNotAscii;
    if (m == 0)
        return IsAscii(text) ? asFound : asNotAscii;
    // The first character compares with one OR: a letter's two cases differ in bit 0x20 only.
    const unsigned char first = static_cast<unsigned char>(p[0]);
    const unsigned char fold = first >= 'A' && first <= 'Z' ? 0x20 : 0;
    const unsigned char key = first | fold;
    const auto matchesAt = [&](qsizetype i) {
        if (i + m > n)
            return false;
        qsizetype j = 1;
        while (j < m && t[i + j] < 0x80 && kUpper.Map[t[i + j]] == p[j])
            ++j;
        return j == m;
    };
    // Eight bytes at a time: a word with a byte above ASCII ends the search; a word with no
    // byte like the first character is skipped whole.
    const std::uint64_t foldWord = fold * kOnes;
    const std::uint64_t keyWord = key * kOnes;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, t + i, sizeof word);
        if (word & kHighs)
            break;
        const std::uint64_t diff = (word | foldWord) ^ keyWord;
        if (((diff - kOnes) & ~diff & kHighs) == 0)
            continue;
        for (qsizetype k = i; k < i + 8; ++k)
            if ((t[k] | fold) == key && matchesAt(k))
                return asFound;
    }
    // The last few bytes as one zero-padded word: most texts are short, and most hold no byte
    // like the first character. Zero bytes only pad, so only a NUL key looks further.
    if (i < n && i + 8 > n && key != 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, t + i, std::size_t(n - i));
        const std::uint64_t diff = (word | foldWord) ^ keyWord;
        if (!(word & kHighs) && ((diff - kOnes) & ~diff & kHighs) == 0)
            return asNotFound;
    }
    for (; i < n; ++i) {
        if (t[i] >= 0x80)
            return asNotAscii;
        if ((t[i] | fold) == key && matchesAt(i))
            return asFound;
    }
    return asNotFound;
}

} // namespace kv
