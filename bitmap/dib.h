#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The device-independent bitmap a note's drawing is converted into: a
// BITMAPINFOHEADER with its colour table, and a separate bottom-up pixel
// buffer. Field values are held in host order; SerializeInfo() gives the
// little-endian block that .bmp files and the clipboard carry.

namespace vobix {

struct BITMAPINFOHEADER {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;  // BI_RGB
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;

  bool operator==(const BITMAPINFOHEADER&) const = default;
};

struct RGBQUAD {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;
};

// Header and colour table. bmiColors holds at most biClrUsed entries; a
// table cut short by its payload holds fewer, and the missing entries are
// black (SerializeInfo writes them as 0, 0, 0, 0).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  std::vector<RGBQUAD> bmiColors;

  // biSize + 4 x biClrUsed: the size of the serialized info block.
  [[nodiscard]] std::size_t InfoSize() const;
};

// Appends the info block (header then colour table) in the DIB file layout.
void SerializeInfo(const BITMAPINFO& info, std::vector<std::uint8_t>& out);

// The size of a .bmp file's BITMAPFILEHEADER.
inline constexpr std::size_t kBmpFileHeaderSize = 14;

// Appends the BITMAPFILEHEADER of a .bmp file that holds the info block of
// `info` and then `pixelBytes` bytes of pixel rows.
void AppendBmpFileHeader(const BITMAPINFO& info, std::uint64_t pixelBytes,
                         std::vector<std::uint8_t>& out);

// The DIB row length in bytes: width x bit count bits rounded up to 4 bytes.
// 0 for a width or bit count of 0 or less.
[[nodiscard]] std::uint64_t DibRowLength(std::int64_t width, int bitCount);

}  // namespace vobix
