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

bool HasBytePermutes() {
  static const bool has = __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vbmi") != 0;
  return has;
}

struct alignas(64) PermutingOrder {
  std::uint8_t bytes[64];
  [[nodiscard]] const std::uint8_t* data() const { return bytes; }
};

constexpr PermutingOrder MakePermutingOrder() {
  PermutingOrder order{};
  for (int lane = 0; lane < 4; ++lane) {
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < 4; ++j) order.bytes[16 * lane + 4 * k + j] = static_cast<std::uint8_t>(16 * k + 4 * lane + j);
    }
  }
  return order;
}

// 64 indices at a time: each plane's 256 bytes are four registers, looked
// up as two halves of 128 (the index's top bit picks the half), and the four
// planes' bytes are interleaved into pixels. The interleave works within
// 128-bit lanes, so the indices are first put in the order that makes its
// output come out in pixel order: output register k, lane L, pixel j comes
// from input byte 16 L + 4 k + j, and must be pixel 16 k + 4 L + j.
constexpr PermutingOrder kPermutingOrder = MakePermutingOrder();
// A few rows of a note's bitmap.
constexpr int kPrefetchAhead = 1024;

// One plane's bytes for 64 indices: the low and the high half of its table,
// the index's top bit picking between them. (A macro: a function returning a
// 512-bit vector would need the instruction set for the whole file.)
#define VOBIX_PLANE_BYTES(indices, upper, q0, q1, q2, q3)                          \
  _mm512_mask_blend_epi8((upper), _mm512_permutex2var_epi8((q0), (indices), (q1)), \
                         _mm512_permutex2var_epi8((q2), (indices), (q3)))

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void LookUpBytesPermuting(const std::uint8_t* index, int n,
                                                                                  const std::uint8_t* planes,
                                                                                  std::uint32_t* out) {
  const __m512i shuffle = _mm512_load_si512(kPermutingOrder.data());
  const __m512i b0 = _mm512_loadu_si512(planes + 0), b1 = _mm512_loadu_si512(planes + 64), b2 = _mm512_loadu_si512(planes + 128), b3 = _mm512_loadu_si512(planes + 192);
  const __m512i g0 = _mm512_loadu_si512(planes + 256), g1 = _mm512_loadu_si512(planes + 320), g2 = _mm512_loadu_si512(planes + 384), g3 = _mm512_loadu_si512(planes + 448);
  const __m512i r0 = _mm512_loadu_si512(planes + 512), r1 = _mm512_loadu_si512(planes + 576), r2 = _mm512_loadu_si512(planes + 640), r3 = _mm512_loadu_si512(planes + 704);
  const __m512i a0 = _mm512_loadu_si512(planes + 768), a1 = _mm512_loadu_si512(planes + 832), a2 = _mm512_loadu_si512(planes + 896), a3 = _mm512_loadu_si512(planes + 960);
  for (int i = 0; i < n; i += 64) {
    const int left = n - i;
    // The rows below are read next: asked for ahead of their turn (a
    // prefetch past the end of the indices does no harm).
    _mm_prefetch(reinterpret_cast<const char*>(index + i) + kPrefetchAhead, _MM_HINT_T0);
    const __mmask64 wanted = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i indices = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, shuffle, _mm512_maskz_loadu_epi8(wanted, index + i));
    const __mmask64 upper = _mm512_movepi8_mask(indices);
    const __m512i blue = VOBIX_PLANE_BYTES(indices, upper, b0, b1, b2, b3);
    const __m512i green = VOBIX_PLANE_BYTES(indices, upper, g0, g1, g2, g3);
    const __m512i red = VOBIX_PLANE_BYTES(indices, upper, r0, r1, r2, r3);
    const __m512i alpha = VOBIX_PLANE_BYTES(indices, upper, a0, a1, a2, a3);
    const __m512i lowBg = _mm512_unpacklo_epi8(blue, green);
    const __m512i highBg = _mm512_unpackhi_epi8(blue, green);
    const __m512i lowRa = _mm512_unpacklo_epi8(red, alpha);
    const __m512i highRa = _mm512_unpackhi_epi8(red, alpha);
    std::uint32_t* const to = out + i;
    if (left >= 64) {
      _mm512_storeu_si512(to, _mm512_unpacklo_epi16(lowBg, lowRa));
      _mm512_storeu_si512(to + 16, _mm512_unpackhi_epi16(lowBg, lowRa));
      _mm512_storeu_si512(to + 32, _mm512_unpacklo_epi16(highBg, highRa));
      _mm512_storeu_si512(to + 48, _mm512_unpackhi_epi16(highBg, highRa));
      continue;
    }
    _mm512_mask_storeu_epi32(to, static_cast<__mmask16>(wanted), _mm512_unpacklo_epi16(lowBg, lowRa));
    _mm512_mask_storeu_epi32(to + 16, static_cast<__mmask16>(wanted >> 16), _mm512_unpackhi_epi16(lowBg, lowRa));
    _mm512_mask_storeu_epi32(to + 32, static_cast<__mmask16>(wanted >> 32), _mm512_unpacklo_epi16(highBg, highRa));
    _mm512_mask_storeu_epi32(to + 48, static_cast<__mmask16>(wanted >> 48), _mm512_unpackhi_epi16(highBg, highRa));
  }
}
#undef VOBIX_PLANE_BYTES

// Byte k of each of 256 pixels into planes[256 k ..], sixteen pixels a step.
// (The masked forms, all lanes on: GCC 12 warns of the others' undefined
// source operand.)
__attribute__((target("avx512f"))) void SplitIntoPlanes(const std::uint32_t* table, std::uint8_t* planes) {
  constexpr __mmask16 kAll16 = 0xFFFF;
  for (int i = 0; i < 256; i += 16) {
    const __m512i pixels = _mm512_loadu_si512(table + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + i), _mm512_maskz_cvtepi32_epi8(kAll16, pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + 256 + i), _mm512_maskz_cvtepi32_epi8(kAll16, _mm512_maskz_srli_epi32(kAll16, pixels, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + 512 + i), _mm512_maskz_cvtepi32_epi8(kAll16, _mm512_maskz_srli_epi32(kAll16, pixels, 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + 768 + i), _mm512_maskz_cvtepi32_epi8(kAll16, _mm512_maskz_srli_epi32(kAll16, pixels, 24)));
  }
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

ByteLookup::ByteLookup(const std::uint32_t* table) {
#if defined(VOBIX_PIXEL_COPY_AVX2)
  if (std::endian::native == std::endian::little && HasBytePermutes()) {
    planes_.resize(4 * 256);
    SplitIntoPlanes(table, planes_.data());
  }
#else
  (void)table;
#endif
}

void ByteLookup::Run(const std::uint8_t* index, int n, const std::uint32_t* table, std::uint32_t* out) const {
#if defined(VOBIX_PIXEL_COPY_AVX2)
  if (!planes_.empty()) {
    LookUpBytesPermuting(index, n, planes_.data(), out);
    return;
  }
#endif
  LookUpBytes(index, n, table, out);
}

}  // namespace vobix
