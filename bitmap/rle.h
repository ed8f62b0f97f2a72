#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vobix {

// How a run-length stream ends. Every end but kTerminated is an error of the
// stream, which the load reports in file order; it stops the runs there.
enum class RleEnd : std::uint8_t {
  kTerminated,      // at a 0 count that is the last pair of the M bytes
  kLengthMismatch,  // at a 0 count before the last pair
  kNoTerminator,    // at the end of the M bytes
  kOverrun,         // at a run that would overrun the image
};

// What the runs of a stream did: how many leading bytes of the image they
// cover, and how the stream ended.
struct [[nodiscard]] RleResult {
  std::size_t written = 0;
  RleEnd end = RleEnd::kTerminated;
};

// Expands a handheld run-length stream (2-byte big-endian length M, then
// count/value pairs ending with a 0 count) into dest, writing at most
// dest.size() bytes. An error of the stream stops decoding.
// `written` counts the leading bytes of dest the runs wrote. Bytes past that
// count keep what they held, except that up to 16 bytes right after it may be
// set to 0 (short runs are written with fixed-size stores; callers hand over
// a zero-filled buffer). `stream` is the rest of the payload from the
// stream's length field on: M is clipped to the bytes there, a length field
// cut short counts as 0, and a run's value byte is read from the payload
// wherever it lies (also just past the M bytes), or 0 past its end.
RleResult DecodeRle(std::span<std::uint8_t> dest, std::span<const std::uint8_t> stream);

// What DecodeRle would give for `stream` with an image of `imageSize` bytes,
// writing nothing: the stream is checked once when its bitmap is loaded and
// expanded only when needed.
RleResult CheckRle(std::span<const std::uint8_t> stream, std::size_t imageSize);

// Reverses the order of `rows` rows of `rowLength` bytes in place.
void FlipRows(std::uint8_t* bits, std::size_t rows, std::size_t rowLength);

// Exchanges two rows of `length` bytes that do not overlap.
void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t length);

}  // namespace vobix
