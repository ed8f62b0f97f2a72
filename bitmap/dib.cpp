#include "bitmap/dib.h"

#include <limits>

namespace vobix {
namespace {

void appendU16LE(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void appendU32LE(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::size_t BITMAPINFO::InfoSize() const {
  return std::size_t{bmiHeader.biSize} + 4 * std::size_t{bmiHeader.biClrUsed};
}

void SerializeInfo(const BITMAPINFO& info, std::vector<std::uint8_t>& out) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  out.reserve(out.size() + info.InfoSize());
  appendU32LE(out, h.biSize);
  appendU32LE(out, static_cast<std::uint32_t>(h.biWidth));
  appendU32LE(out, static_cast<std::uint32_t>(h.biHeight));
  appendU16LE(out, h.biPlanes);
  appendU16LE(out, h.biBitCount);
  appendU32LE(out, h.biCompression);
  appendU32LE(out, h.biSizeImage);
  appendU32LE(out, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  appendU32LE(out, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  appendU32LE(out, h.biClrUsed);
  appendU32LE(out, h.biClrImportant);
  // The table is always biClrUsed entries long, so the block matches InfoSize().
  for (std::uint32_t i = 0; i < h.biClrUsed; ++i) {
    const RGBQUAD q = i < info.bmiColors.size() ? info.bmiColors[i] : RGBQUAD{};
    out.push_back(q.rgbBlue);
    out.push_back(q.rgbGreen);
    out.push_back(q.rgbRed);
    out.push_back(q.rgbReserved);
  }
}

std::uint64_t DibRowLength(std::int64_t width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  std::uint64_t bits = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(width),
                             static_cast<std::uint64_t>(bitCount), &bits) ||
      bits > std::numeric_limits<std::uint64_t>::max() - 31) {
    // Far beyond any size a bitmap may have; callers refuse it.
    return std::numeric_limits<std::uint64_t>::max() & ~std::uint64_t{3};
  }
  return (bits + 31) / 32 * 4;
}

}  // namespace vobix
