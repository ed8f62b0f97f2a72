#include "bitmap/rle.h"

#include <algorithm>
#include <cstring>

#include "platform/message_sink.h"

namespace vobix {

std::size_t expandRle(std::span<std::uint8_t> dest, std::span<const std::uint8_t> stream,
                      MessageSink& messages) {
  // Stream bytes 0-1: big-endian length M of the count/value pairs after it.
  std::size_t m = 0;
  std::span<const std::uint8_t> pairs;
  if (stream.size() >= 2) {
    pairs = stream.subspan(2);
    m = std::min<std::size_t>(static_cast<std::size_t>(stream[0] << 8 | stream[1]), pairs.size());
  }
  std::size_t p = 0;
  std::size_t o = 0;
  for (;;) {
    if (p >= m) {
      messages.Show("Didn't find terminator");
      return o;
    }
    const std::size_t k = pairs[p];
    if (k == 0) {
      // The terminator must be the last pair of the M bytes.
      if (p + 2 != m) messages.Show("Didn't match length");
      return o;
    }
    if (k > dest.size() - o) {
      messages.Show("About to overrun uncompressed image");
      return o;
    }
    const std::uint8_t value = p + 1 < pairs.size() ? pairs[p + 1] : 0;
    std::memset(dest.data() + o, value, k);
    o += k;
    p += 2;
  }
}

void DecodeRle(std::span<std::uint8_t> dest, std::span<const std::uint8_t> stream,
               MessageSink& messages) {
  (void)expandRle(dest, stream, messages);
}

void FlipRows(std::uint8_t* bits, std::size_t rows, std::size_t rowLength) {
  if (bits == nullptr || rows < 2 || rowLength == 0) return;
  for (std::size_t i = 0, j = rows - 1; i < j; ++i, --j) {
    std::swap_ranges(bits + i * rowLength, bits + (i + 1) * rowLength, bits + j * rowLength);
  }
}

}  // namespace vobix
