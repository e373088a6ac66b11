#pragma once

#include <QByteArray>

class QIODevice;

namespace kv {

// The "-lh5-" codec that compresses every payload, attachment store and pass card.
//
// Format notes: a compressed text is a 4-byte little-endian uncompressed length followed by a
// standard "-lh5-" bit stream (8 KiB window, static Huffman codes sent block by block). There
// is no archive header, file name or check value: the callers seal what they write.
//
// Every call keeps its own state, so calls are independent of one another.

// Largest uncompressed length a stream may claim; larger claims are refused as corrupt before
// anything is allocated.
inline constexpr qint64 kMaxDecompressedSize = qint64{1} << 30;

// Compresses everything from the source's current position to its end into the destination:
// the size prefix, then the bit stream. Raises EStorageError for input longer than
// kMaxDecompressedSize (it could not be read back) and when the destination refuses a write.
void CompressStream(QIODevice& source, QIODevice& destination);

// Reads the size prefix at the source's current position and writes exactly that many decoded
// bytes to the destination. Raises ECorruptFile for streams that cannot be decoded; a stream
// shorter than it claims decodes against zero bits.
void DecompressStream(QIODevice& source, QIODevice& destination);

// The same on whole byte strings. DecompressText raises ECorruptFile also when the text is
// shorter than the size prefix.
QByteArray CompressText(const QByteArray& text);
QByteArray DecompressText(const QByteArray& compressed);

} // namespace kv
