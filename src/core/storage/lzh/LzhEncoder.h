#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv::lzh {

// Appends the "-lh5-" bit stream (without the size prefix) for `size` bytes of `data` to `out`:
// blocks of codes, then 7 zero bits and the last partial byte padded with zero bits.
void EncodeLh5(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

} // namespace kv::lzh
