#pragma once

#include <windows.h>

#include "notedb/device_context.h"

// The note renderer's device context over a GDI device context: a window's
// paint DC, a memory DC or a printer's. The frame ring is drawn with the
// stock black pen through MoveToEx and LineTo, the bitmaps with
// StretchDIBits from their own colour tables, a plain copy.

namespace vobix::win32ui {

class GdiDeviceContext final : public DeviceContext {
 public:
  explicit GdiDeviceContext(HDC dc) : dc_(dc) {}

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DPtoLP(int* x, int* y) const override;
  int StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc, int srcW,
                    int srcH, const std::uint8_t* bits, const BITMAPINFO& info) override;

 private:
  HDC dc_;
};

}  // namespace vobix::win32ui
