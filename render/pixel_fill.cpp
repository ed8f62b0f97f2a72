#include "render/pixel_fill.h"

#include <bit>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VOBIX_PIXEL_COPY_AVX2 1
#endif

namespace vobix {

#if defined(VOBIX_PIXEL_COPY_AVX2)
namespace {

__attribute__((target("avx2"))) void CopyPixelsAvx2(std::uint32_t* out, const std::uint32_t* from, std::size_t n) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 8));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 16));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 24));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 24), d);
  }
  for (; i + 8 <= n; i += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  }
  std::memcpy(out + i, from + i, (n - i) * sizeof(std::uint32_t));
}

bool HasAvx2() {
  // Asked once; the answer never changes while the program runs.
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

}  // namespace
#endif

void CopyPixels(std::uint32_t* out, const std::uint32_t* from, std::size_t n) {
#if defined(VOBIX_PIXEL_COPY_AVX2)
  if (HasAvx2()) {
    CopyPixelsAvx2(out, from, n);
    return;
  }
#endif
  std::memcpy(out, from, n * sizeof(std::uint32_t));
}

void LookUpBytes(const std::uint8_t* index, int n, const std::uint32_t* table, std::uint32_t* out) {
  // Eight indices a load: the look-ups of one load do not wait on each
  // other, which keeps more of them going at once than the processor's
  // gather does.
  int i = 0;
  for (; std::endian::native == std::endian::little && i + 8 <= n; i += 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, index + i, sizeof v);
    // Spelled out: as a loop the compiler keeps it a loop.
    out[i] = table[v & 0xFFu];
    out[i + 1] = table[(v >> 8) & 0xFFu];
    out[i + 2] = table[(v >> 16) & 0xFFu];
    out[i + 3] = table[(v >> 24) & 0xFFu];
    out[i + 4] = table[(v >> 32) & 0xFFu];
    out[i + 5] = table[(v >> 40) & 0xFFu];
    out[i + 6] = table[(v >> 48) & 0xFFu];
    out[i + 7] = table[(v >> 56) & 0xFFu];
  }
  for (; i < n; ++i) out[i] = table[index[i]];
}

}  // namespace vobix
