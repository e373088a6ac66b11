#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kv::lzh {

// Receives decoded output in order, in pieces.
using TOutputSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

// Decodes a "-lh5-" bit stream (without the size prefix) until `length` bytes have been
// produced, handing them to `sink`. Knows nothing of files: the whole compressed input is a byte
// buffer, and reading past its end yields zero bits. Raises ECorruptFile for block headers that
// cannot describe a valid code and for matches that reach before the first output byte.
//
// Returns whether the stream was whole: it ended where its codes did (the last block and match
// complete, no bit taken beyond the data, less than two bytes of padding left over). A stream
// cut short or with a changed length decodes all the same but is not whole; callers whose data
// has no check value of its own refuse it.
bool DecodeLh5(const std::uint8_t* data, std::size_t size, std::uint64_t length, const TOutputSink& sink);

} // namespace kv::lzh
