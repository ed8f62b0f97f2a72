#include "bitmap/rle.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/byte_reader.h"

namespace vobix {
namespace {

constexpr std::size_t kShortRun = 16;

// The common case, fast: runs whose count and value bytes both lie inside the
// M bytes and that fit in dest with room for a whole short-run store. A short
// run is written as one fixed-size store of kShortRun bytes; the bytes past
// the run are overwritten by the runs that follow, and those past the last
// run are cleared again before returning. Stops, leaving *p at the pair to
// look at next, at a terminator, at the end of the pairs, or near the end of
// dest; returns the bytes written.
std::size_t ExpandShortRuns(std::span<std::uint8_t> dest, std::span<const std::uint8_t> pairs,
                            std::size_t* p) {
  std::uint8_t* const out = dest.data();
  const std::uint8_t* const in = pairs.data();
  const std::size_t m = pairs.size();
  const std::size_t cap = dest.size();
  std::size_t o = 0;
  std::size_t i = *p;
  bool spilled = false;
  while (i + 1 < m) {
    const std::size_t k = in[i];
    if (k == 0 || cap - o < std::max(k, kShortRun)) break;
    const std::uint8_t value = in[i + 1];
    if (k <= kShortRun) {
      std::memset(out + o, value, kShortRun);
      spilled = true;
    } else {
      std::memset(out + o, value, k);
    }
    o += k;
    i += 2;
  }
  if (spilled) std::memset(out + o, 0, std::min(kShortRun, cap - o));
  *p = i;
  return o;
}

// The stream's count/value pairs after its length field: `all` runs to the
// end of the payload (a value byte may lie just past the M bytes), and M is
// clipped to what is there; a length field cut short counts as 0.
struct RlePairs {
  std::span<const std::uint8_t> all;
  std::size_t m = 0;
};

RlePairs PairsOf(std::span<const std::uint8_t> stream) {
  // Stream bytes 0-1: big-endian length M of the count/value pairs after it.
  ByteReader reader(stream);
  std::uint16_t m = 0;
  RlePairs pairs;
  if (!reader.readU16BE(&m)) return pairs;
  (void)reader.readSpan(reader.remaining(), &pairs.all);
  pairs.m = std::min<std::size_t>(m, pairs.all.size());
  return pairs;
}

// Goes on through the runs from pair p, with o of the image's `capacity`
// bytes written so far, and hands each run to put(offset, count, pair) until
// the terminator, the end of the M bytes or a run that would overrun the
// image. Returns the bytes the runs cover and how the stream ended.
template <typename Put>
RleResult WalkRuns(const RlePairs& pairs, std::size_t p, std::size_t o, std::size_t capacity,
                   Put put) {
  for (;; p += 2) {
    if (p >= pairs.m) return {o, RleEnd::kNoTerminator};
    const std::size_t k = pairs.all[p];
    if (k == 0) {
      // The terminator must be the last pair of the M bytes.
      return {o, p + 2 == pairs.m ? RleEnd::kTerminated : RleEnd::kLengthMismatch};
    }
    if (k > capacity - o) return {o, RleEnd::kOverrun};
    put(o, k, p);
    o += k;
  }
}

}  // namespace

RleResult DecodeRle(std::span<std::uint8_t> dest, std::span<const std::uint8_t> stream) {
  const RlePairs pairs = PairsOf(stream);
  std::size_t p = 0;
  const std::size_t o = ExpandShortRuns(dest, pairs.all.first(pairs.m), &p);
  return WalkRuns(pairs, p, o, dest.size(), [&](std::size_t at, std::size_t k, std::size_t pair) {
    const std::uint8_t value = pair + 1 < pairs.all.size() ? pairs.all[pair + 1] : 0;
    std::memset(dest.data() + at, value, k);
  });
}

RleResult CheckRle(std::span<const std::uint8_t> stream, std::size_t imageSize) {
  // The same walk as DecodeRle's, counting instead of writing.
  const RlePairs pairs = PairsOf(stream);
  std::size_t o = 0;
  std::size_t p = 0;
  // Four pairs at a time while none of their counts is 0 and their runs fit:
  // the counts are the even bytes, one to each 16-bit lane of a word, and the
  // running total only grows, so a block that fits as a whole needs no check
  // run by run. The pair walk below finishes (and tells how the stream ends).
  for (; p + 8 <= pairs.m; p += 8) {
    const std::uint64_t word = LoadU64LE(pairs.all.data() + p);
    const std::uint64_t counts = word & 0x00FF00FF00FF00FFull;
    // A lane of 0 borrows into its top bit; lanes of 1 to 255 never do.
    if (((counts - 0x0001000100010001ull) & 0x8000800080008000ull) != 0) break;
    const std::size_t sum = static_cast<std::size_t>((counts * 0x0001000100010001ull) >> 48);
    if (sum > imageSize - o) break;
    o += sum;
  }
  return WalkRuns(pairs, p, o, imageSize, [](std::size_t, std::size_t, std::size_t) {});
}

void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t length) {
  // Through a small scratch block on the stack: whole-block copies run at
  // memory speed, where a byte-by-byte exchange would not, and nothing is
  // allocated.
  std::uint8_t scratch[1024];
  while (length != 0) {
    const std::size_t n = std::min(length, sizeof scratch);
    std::memcpy(scratch, a, n);
    std::memcpy(a, b, n);
    std::memcpy(b, scratch, n);
    a += n;
    b += n;
    length -= n;
  }
}

void FlipRows(std::uint8_t* bits, std::size_t rows, std::size_t rowLength) {
  if (bits == nullptr || rows < 2 || rowLength == 0) return;
  for (std::size_t i = 0, j = rows - 1; i < j; ++i, --j) {
    SwapRows(bits + i * rowLength, bits + j * rowLength, rowLength);
  }
}

}  // namespace vobix
