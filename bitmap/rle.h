#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vobix {

class MessageSink;

// Expands a handheld run-length stream (2-byte big-endian length M, then
// count/value pairs ending with a 0 count) into dest, writing at most
// dest.size() bytes. Errors are shown on `messages` and stop decoding.
void DecodeRle(std::span<std::uint8_t> dest, std::span<const std::uint8_t> stream,
               MessageSink& messages);

// Reverses the order of `rows` rows of `rowLength` bytes in place.
void FlipRows(std::uint8_t* bits, std::size_t rows, std::size_t rowLength);

}  // namespace vobix
