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

// The largest output a bit stream of `streamBytes` bytes can decode to. The cheapest block is a
// header of 52 bits whose codes each have one symbol and so cost no bits: at most 65535 matches
// of 256 bytes. Only the last block may run past the stream's end (its size field needs a set
// bit inside it). A larger claimed length cannot be genuine.
qint64 MaxDecodedLength(qint64 streamBytes);

// Compresses everything from the source's current position to its end into the destination:
// the size prefix, then the bit stream. Raises EStorageError for input longer than
// kMaxDecompressedSize (it could not be read back) and when the destination refuses a write.
void CompressStream(QIODevice& source, QIODevice& destination);

// Reads the size prefix at the source's current position and writes exactly that many decoded
// bytes to the destination. Raises ECorruptFile for streams that cannot be decoded and, before
// anything is allocated, for a length above kMaxDecompressedSize or above what the stored bytes
// could give (MaxDecodedLength); a stream shorter than it claims decodes against zero bits.
void DecompressStream(QIODevice& source, QIODevice& destination);

// The same on whole byte strings. DecompressText raises ECorruptFile also when the text is
// shorter than the size prefix.
QByteArray CompressText(const QByteArray& text);
QByteArray DecompressText(const QByteArray& compressed);

// DecompressText for data without a check value of its own (the attachment store, a card's
// attached files): raises ECorruptFile also for a stream that is not whole, that is cut short
// (its end decoded against zero bits) or whose stated length differs from what its codes give.
QByteArray DecompressWholeText(const QByteArray& compressed);

} // namespace kv
