#pragma once

#include <cstdint>

#include "bitmap/dib.h"
#include "bitmap/vobix_bitmap.h"

// The drawing calls the note renderer (CVobixNote::Draw) makes, in device
// pixels. render/ implements it over QPainter for a widget, a QImage and a
// printer alike.

namespace vobix {

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // Pen: a one-device-pixel black line. Lines leave out their last point.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;

  // Device to logical coordinates. No mapping mode is ever set, so the
  // implementations leave the numbers as they are.
  virtual void DPtoLP(int* x, int* y) const = 0;

  // Stretches srcW x srcH pixels at (xSrc, ySrc) of a bottom-up DIB (origin at
  // its lower-left corner) onto destW x destH device pixels at (xDest, yDest),
  // colours from the DIB's colour table, a plain copy with no smoothing.
  // Returns the number of scan lines drawn, 0 on failure.
  virtual int StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc,
                            int srcW, int srcH, const std::uint8_t* bits,
                            const BITMAPINFO& info) = 0;

  // Whether StretchDIBits takes top-down DIBs (a negative height) too: the
  // renderer then hands over a bitmap's plain rows where they lie instead of
  // converting them first.
  [[nodiscard]] virtual bool TakesTopDownDibs() const { return false; }

  // The DIB this device draws `bitmap` from: its plain rows where they lie
  // when it takes top-down DIBs, else the converted DIB. The note's drawing
  // and whoever plans that drawing ahead take the same one.
  [[nodiscard]] HeldDib DibToDraw(const CVobixBitmap& bitmap) const {
    return TakesTopDownDibs() ? bitmap.HoldForDrawing() : bitmap.Hold();
  }
};

}  // namespace vobix
