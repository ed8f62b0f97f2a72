#include "win32ui/gdi_device_context.h"

#include <cstddef>
#include <span>
#include <vector>

#include "bitmap/export_image.h"

namespace vobix::win32ui {

void GdiDeviceContext::MoveTo(int x, int y) { ::MoveToEx(dc_, x, y, nullptr); }

void GdiDeviceContext::LineTo(int x, int y) {
  // The stock black pen, one device pixel wide, deselected again at once.
  const HGDIOBJ old = ::SelectObject(dc_, ::GetStockObject(BLACK_PEN));
  ::LineTo(dc_, x, y);
  ::SelectObject(dc_, old);
}

void GdiDeviceContext::DPtoLP(int* x, int* y) const {
  POINT point{*x, *y};
  ::DPtoLP(dc_, &point, 1);
  *x = point.x;
  *y = point.y;
}

namespace {

// The info block as GDI reads it: the header, then a colour table of
// biClrUsed entries (the missing ones black), or of every index the bit
// count allows when biClrUsed is 0, so that GDI never reads past it.
std::vector<std::uint8_t> GdiInfoBlock(const vobix::BITMAPINFO& info) {
  std::vector<std::uint8_t> block;
  SerializeInfo(info, block);
  const int bits = info.bmiHeader.biBitCount;
  if (info.bmiHeader.biClrUsed == 0 && bits >= 1 && bits <= 8) {
    block.resize(block.size() + (std::size_t{4} << bits), 0);
  }
  return block;
}

}  // namespace

int GdiDeviceContext::StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc,
                                    int srcW, int srcH, const std::uint8_t* bits,
                                    const vobix::BITMAPINFO& info) {
  if (bits == nullptr) return 0;
  // GDI takes no 2-bit DIBs: those go as the 4-bit form with the same
  // indices and colours that .bmp files carry.
  const std::span<const std::uint8_t> pixels(bits, info.bmiHeader.biSizeImage);
  const ExportDib dib = MakeExportDib(info, pixels);
  const std::vector<std::uint8_t> block = GdiInfoBlock(dib.info);
  static_assert(sizeof(::BITMAPINFOHEADER) == 40 && sizeof(::RGBQUAD) == 4);
  // The serialized block is the system's own layout (little-endian, packed),
  // in storage from the allocator, aligned for any type.
  const auto* header = reinterpret_cast<const ::BITMAPINFO*>(block.data());
  return ::StretchDIBits(dc_, xDest, yDest, destW, destH, xSrc, ySrc, srcW, srcH, dib.pixels.data(),
                         header, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace vobix::win32ui
