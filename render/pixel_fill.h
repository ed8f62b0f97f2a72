#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>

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

}  // namespace vobix
