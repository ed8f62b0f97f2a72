#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vobix {

// Sets n 32-bit pixels to one value. Long runs go through the C library's
// wide-character fill, which is tuned for the processor it runs on (vector
// stores as wide as the processor has); where wchar_t is not 32 bits wide,
// and for short runs, a plain loop.
inline void FillPixels(std::uint32_t* out, std::size_t n, std::uint32_t pixel) {
  if constexpr (sizeof(wchar_t) == sizeof(std::uint32_t)) {
    if (n >= 16) {
      // The conversion keeps the bits (modulo 2^32).
      std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(pixel), n);
      return;
    }
  }
  std::fill_n(out, n, pixel);
}

// Copies n pixels between rows that do not overlap: with 256-bit loads and
// stores where the processor has them (a plain loop of them keeps up with
// a fill better than the C library's copy does at row lengths), otherwise
// through memcpy.
void CopyPixels(std::uint32_t* out, const std::uint32_t* from, std::size_t n);

// Looks n 8-bit indices up in a table of 256 pixels: out[i] = table[index[i]].
// The rows of an 8-bit bitmap drawn at scale 1, one source pixel to each
// destination pixel.
void LookUpBytes(const std::uint8_t* index, int n, const std::uint32_t* table, std::uint32_t* out);

// The same look-up for many rows through one table: the table is also kept
// as four planes of 256 bytes (byte k of every entry), which processors with
// byte permutes look up 64 indices at a time. Made once per bitmap drawn.
class ByteLookup {
 public:
  ByteLookup() = default;
  // From a table of 256 pixels.
  explicit ByteLookup(const std::uint32_t* table);
  // LookUpBytes through the same table (the one it was made from).
  void Run(const std::uint8_t* index, int n, const std::uint32_t* table, std::uint32_t* out) const;

 private:
  // Empty where the processor has no byte permutes.
  std::vector<std::uint8_t> planes_;
};

// Asks for bytes to be brought into the processor's cache ahead of their
// use, a cache line at a time: bitmaps that lie cold in the loaded file.
inline void PrefetchBytes(const std::uint8_t* bytes, std::size_t n) {
#if defined(__GNUC__) || defined(__clang__)
  for (std::size_t i = 0; i < n; i += 64) __builtin_prefetch(bytes + i, 0, 2);
#else
  (void)bytes;
  (void)n;
#endif
}

// The same for bytes about to be written.
inline void PrefetchForWriting(const void* bytes, std::size_t n) {
#if defined(__GNUC__) || defined(__clang__)
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < n; i += 64) __builtin_prefetch(p + i, 1, 3);
#else
  (void)bytes;
  (void)n;
#endif
}

// Sets n pixels (n >= 0) to one value, for the short runs of one enlarged
// source pixel: four pixels a store, the last store overlapping the one
// before it rather than falling back to single pixels.
inline void FillRun(std::uint32_t* out, int n, std::uint32_t pixel) {
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), v);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) out[i] = pixel;
}

}  // namespace vobix
