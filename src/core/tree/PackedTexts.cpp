/*
 * Keeps a list of byte strings in one heap block, each stored as a length prefix followed by its
 * bytes. The prefix is written seven bits at a time, low bits first, with the high bit set on
 * every byte but the last. Lookups walk the block from its start. Every change goes through
 * Assign, which builds a fresh block and only then releases the old one. Release wipes the bytes
 * with sodium_memzero before freeing them, and the move operations hand the block over and leave
 * the source empty.
 */
#include "core/tree/PackedTexts.h"

#include <sodium.h>

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace kv {

namespace {

// Set keeps up to this many views on the stack and uses a vector beyond that.
constexpr int kMaxInlineTexts = 32;

// Example: a size of 300 needs two bytes, since 300 shifted right by 7 is 2, which is below 0x80.
std::uint32_t LengthBytes(std::uint64_t size) {
    std::uint32_t bytes = 1;
    while (size >= 0x80) {
        size >>= 7;
        ++bytes;
    }
    return bytes;
}

// Example: 300 is written as 0xAC (the low seven bits, 44, with the high bit set) and then 0x02.
// Locate reads it back as 44 + 2 × 128 = 300.
char* PutLength(char* out, std::uint64_t size) {
    while (size >= 0x80) {
        *out++ = char(0x80 | (size & 0x7F));
        size >>= 7;
    }
    *out++ = char(size);
    return out;
}

} // namespace

// Nulling the source makes its Release and destructor do nothing.
TPackedTexts::TPackedTexts(TPackedTexts&& other) noexcept : FBytes(other.FBytes), FSize(other.FSize) {
    other.FBytes = nullptr;
    other.FSize = 0;
}

TPackedTexts& TPackedTexts::operator=(TPackedTexts&& other) noexcept {
    if (this != &other) {
        Release();
        FBytes = other.FBytes;
        FSize = other.FSize;
        other.FBytes = nullptr;
        other.FSize = 0;
    }
    return *this;
}

void TPackedTexts::Release() {
    if (FBytes) {
        sodium_memzero(FBytes, FSize);
        ::operator delete(FBytes);
    }
    FBytes = nullptr;
    FSize = 0;
}

// Its own loop rather than Walk: names and comments are looked up once per node in every Find,
// and through Walk's callback Find over a large account took half as long again (measured).
bool TPackedTexts::Locate(int index, std::uint32_t& offset, std::uint32_t& size) const {
    // Each call starts at offset 0 and skips the `index` texts before the one wanted. Reaching the
    // end of the block gives false, meaning there is no such text.
    if (index < 0)
        return false;
    std::uint32_t at = 0;
    for (int i = 0;; ++i) {
        if (at >= FSize)
            return false;
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(FBytes[at++]);
            length |= std::uint32_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        if (i == index) {
            offset = at;
            size = length;
            return true;
        }
        at += length;
    }
}

// Locate rescans from the start for every index, so counting takes time that grows with the square
// of the count.
int TPackedTexts::Count() const {
    int count = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    while (Locate(count, offset, size))
        ++count;
    return count;
}

QByteArrayView TPackedTexts::At(int index) const {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    if (!Locate(index, offset, size))
        return {};
    return QByteArrayView(FBytes + offset, qsizetype(size));
}

char* TPackedTexts::MutableAt(int index, qsizetype& size) {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    size = 0;
    // An empty or missing text gives null with size 0.
    if (!Locate(index, offset, length) || length == 0)
        return nullptr;
    size = qsizetype(length);
    return FBytes + offset;
}

void TPackedTexts::Assign(const QByteArrayView* texts, int count) {
    // Trailing empty texts are dropped: {"a", "", ""} stores just 0x01 'a', so Count reports 1.
    while (count > 0 && texts[count - 1].isEmpty())
        --count;
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += LengthBytes(std::uint64_t(texts[i].size())) + std::uint64_t(texts[i].size());
    // The total is checked before allocating, so when it is too long the exception leaves the old
    // block untouched.
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The texts of one tree item are too long");
    // Nothing to store leaves FBytes null with FSize 0.
    char* bytes = total ? static_cast<char*>(::operator new(size_t(total))) : nullptr;
    char* out = bytes;
    for (int i = 0; i < count; ++i) {
        out = PutLength(out, std::uint64_t(texts[i].size()));
        if (!texts[i].isEmpty())
            std::memcpy(out, texts[i].data(), size_t(texts[i].size()));
        out += texts[i].size();
    }
    // The views may point into the old bytes: release them only now.
    Release();
    FBytes = bytes;
    FSize = std::uint32_t(total);
}

void TPackedTexts::Set(int index, QByteArrayView text) {
    const int count = Count();
    // Indexes between the old count and `index` get empty texts from At. Setting the last text to
    // empty shrinks Count, because Assign drops trailing empties.
    const int newCount = std::max(count, index + 1);
    QByteArrayView inlineTexts[kMaxInlineTexts];
    std::vector<QByteArrayView> manyTexts;
    QByteArrayView* texts = inlineTexts;
    if (newCount > kMaxInlineTexts) {
        manyTexts.resize(size_t(newCount));
        texts = manyTexts.data();
    }
    for (int i = 0; i < newCount; ++i)
        texts[i] = i == index ? text : At(i);
    Assign(texts, newCount);
}

} // namespace kv
