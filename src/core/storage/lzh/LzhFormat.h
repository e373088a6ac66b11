#pragma once

namespace kv::lzh {

// Format notes for "-lh5-": LZ77 over an 8 KiB window, literals and match lengths in one
// alphabet, match distances as a class plus extra bits, all coded with canonical Huffman codes
// that are sent at the start of each block.
inline constexpr int kWindowSize = 8192;
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;

// Literal/length alphabet: 0-255 literal bytes, 256-509 match lengths 3-256 (length = symbol - 253).
inline constexpr int kLiteralCount = 510;
inline constexpr int kLengthBias = 253;
// Distance classes: class 0 is distance 0, class j >= 1 covers 2^(j-1) .. 2^j - 1 with j - 1
// extra bits after the class code (none for class 1).
inline constexpr int kDistanceCount = 14;
// The code-length code that codes the literal/length code's lengths.
inline constexpr int kLengthCodeCount = 19;

// Widths of the "count of lengths" fields (also the width of a single-symbol value).
inline constexpr int kLiteralCountBits = 9;
inline constexpr int kDistanceCountBits = 4;
inline constexpr int kLengthCodeCountBits = 5;
inline constexpr int kBlockSizeBits = 16;

// In the code-length code's own lengths, a 2-bit count of zero lengths follows the third length.
inline constexpr int kLengthCodeZeroSlot = 3;

} // namespace kv::lzh
