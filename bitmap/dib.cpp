/*
 * Works out the sizes of DIB rows and info blocks and appends the headers byte by byte in
 * little-endian order, whatever the host's own order. The file header takes its offsets from
 * InfoSize(), so it is right only if SerializeInfo writes exactly that many bytes after it.
 */
#include "bitmap/dib.h"

#include <limits>

#include "platform/byte_writer.h"

namespace vobix {

std::size_t BITMAPINFO::InfoSize() const {
  // A 40-byte header with 16 colours gives 40 + 4 * 16 = 104.
  return std::size_t{bmiHeader.biSize} + 4 * std::size_t{bmiHeader.biClrUsed};
}

void SerializeInfo(const BITMAPINFO& info, std::vector<std::uint8_t>& out) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  out.reserve(out.size() + info.InfoSize());
  // The fields from here to biClrImportant take 40 bytes, which agrees with InfoSize() while
  // biSize is 40.
  AppendU32LE(out, h.biSize);
  AppendU32LE(out, static_cast<std::uint32_t>(h.biWidth));
  AppendU32LE(out, static_cast<std::uint32_t>(h.biHeight));
  AppendU16LE(out, h.biPlanes);
  AppendU16LE(out, h.biBitCount);
  AppendU32LE(out, h.biCompression);
  AppendU32LE(out, h.biSizeImage);
  AppendU32LE(out, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  AppendU32LE(out, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  AppendU32LE(out, h.biClrUsed);
  AppendU32LE(out, h.biClrImportant);
  // The table is always biClrUsed entries long, so the block matches InfoSize().
  for (std::uint32_t i = 0; i < h.biClrUsed; ++i) {
    const RGBQUAD q = i < info.bmiColors.size() ? info.bmiColors[i] : RGBQUAD{};
    out.push_back(q.rgbBlue);
    out.push_back(q.rgbGreen);
    out.push_back(q.rgbRed);
    out.push_back(q.rgbReserved);
  }
}

void AppendBmpFileHeader(const BITMAPINFO& info, std::uint64_t pixelBytes,
                         std::vector<std::uint8_t>& out) {
  // BITMAPFILEHEADER: bfType "BM", bfSize, two reserved words, bfOffBits.
  const std::uint64_t offBits = kBmpFileHeaderSize + info.InfoSize();
  // Low byte first, 0x4D42 comes out as 0x42, 0x4D, the letters B and M.
  AppendU16LE(out, 0x4D42);
  AppendU32LE(out, static_cast<std::uint32_t>(offBits + pixelBytes));
  AppendU32LE(out, 0);
  AppendU32LE(out, static_cast<std::uint32_t>(offBits));
}

std::uint64_t DibRowLength(std::int64_t width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  std::uint64_t bits = 0;
  // The 31 held back is what the rounding below adds, so that sum cannot wrap either.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(width),
                             static_cast<std::uint64_t>(bitCount), &bits) ||
      bits > std::numeric_limits<std::uint64_t>::max() - 31) {
    // Far beyond any size a bitmap may have; callers refuse it.
    return std::numeric_limits<std::uint64_t>::max() & ~std::uint64_t{3};
  }
  // Nine pixels at 4 bits are 36 bits: (36 + 31) / 32 = 2 words, so 8 bytes.
  return (bits + 31) / 32 * 4;
}

}  // namespace vobix
