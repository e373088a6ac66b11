#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace kv {

// Several texts of one tree node in a single allocation, so that a large account costs one
// block per node instead of one per text. Each text is stored as its length (seven bits per
// byte, low bits first, the high bit set on every byte but the last) and then its bytes.
// Trailing empty texts are not stored: At() gives an empty view past the last one. The bytes
// are wiped whenever they are replaced or released, since record values lie among them.
class TPackedTexts {
public:
    TPackedTexts() = default;
    ~TPackedTexts() { Release(); }
    TPackedTexts(TPackedTexts&& other) noexcept;
    TPackedTexts& operator=(TPackedTexts&& other) noexcept;
    TPackedTexts(const TPackedTexts&) = delete;
    TPackedTexts& operator=(const TPackedTexts&) = delete;

    // The number of texts up to the last non-empty one.
    int Count() const;
    // The text at `index` (empty past the last); valid until the texts change.
    QByteArrayView At(int index) const;
    // Writable bytes of the text at `index` (null when empty), for changing it in place.
    char* MutableAt(int index, qsizetype& size);

    // Replaces every text by the `count` texts at `texts`.
    void Assign(const QByteArrayView* texts, int count);
    // Replaces the text at `index`; the texts before it stay, empty ones fill any gap.
    void Set(int index, QByteArrayView text);
    // Wipes and frees every text.
    void Release();

    // Calls visit(index, text) for the texts from `first` on, in order, until it returns true;
    // gives that index, or -1. One pass over the bytes, however many texts it visits.
    template <class Visit>
    int FindText(int first, Visit&& visit) const {
        return Walk(first, [&](int index, char* bytes, std::uint32_t size) {
            return visit(index, QByteArrayView(bytes, qsizetype(size)));
        });
    }
    // Calls visit(index, bytes, size) for every text, with its bytes writable (null and 0 for an
    // empty text).
    template <class Visit>
    void ForEachMutable(Visit&& visit) {
        Walk(0, [&](int index, char* bytes, std::uint32_t size) {
            visit(index, size ? bytes : nullptr, qsizetype(size));
            return false;
        });
    }

    // The bytes held, for measuring.
    std::uint32_t ByteSize() const { return FSize; }

private:
    template <class Visit>
    int Walk(int first, Visit&& visit) const {
        std::uint32_t at = 0;
        for (int index = 0; at < FSize; ++index) {
            std::uint32_t length = 0;
            for (int shift = 0;; shift += 7) {
                const auto byte = static_cast<unsigned char>(FBytes[at++]);
                length |= std::uint32_t(byte & 0x7F) << shift;
                if (!(byte & 0x80))
                    break;
            }
            if (index >= first && visit(index, FBytes + at, length))
                return index;
            at += length;
        }
        return -1;
    }

    // The offset of the text at `index` and its size; false past the last.
    bool Locate(int index, std::uint32_t& offset, std::uint32_t& size) const;

    char* FBytes = nullptr;
    std::uint32_t FSize = 0;
};

} // namespace kv
