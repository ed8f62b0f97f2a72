#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vobix {

class MessageSink;

// Expands a handheld run-length stream (2-byte big-endian length M, then
// count/value pairs ending with a 0 count) into dest, writing at most
// dest.size() bytes. Errors are shown on `messages` and stop decoding.
// Returns how many leading bytes of dest the runs wrote. Bytes past that
// count keep what they held, except that up to 16 bytes right after it may be
// set to 0 (short runs are written with fixed-size stores; callers hand over
// a zero-filled buffer). `stream` is the rest of the payload from the
// stream's length field on: M is clipped to the bytes there, a length field
// cut short counts as 0, and a run's value byte is read from the payload
// wherever it lies (also just past the M bytes), or 0 past its end.
std::size_t DecodeRle(std::span<std::uint8_t> dest, std::span<const std::uint8_t> stream,
                      MessageSink& messages);

// Shows the messages DecodeRle would show for `stream` with an image of
// `imageSize` bytes, in the same order, and writes nothing: the stream is
// checked once when its bitmap is loaded and expanded only when needed.
// Returns the bytes the runs would write.
std::size_t CheckRle(std::span<const std::uint8_t> stream, std::size_t imageSize,
                     MessageSink& messages);

// Reverses the order of `rows` rows of `rowLength` bytes in place.
void FlipRows(std::uint8_t* bits, std::size_t rows, std::size_t rowLength);

// Exchanges two rows of `length` bytes that do not overlap.
void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t length);

}  // namespace vobix
