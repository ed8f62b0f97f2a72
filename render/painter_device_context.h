#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <optional>

#include "platform/device_context.h"

// The note renderer's device context over a QPainter, for a widget, a QImage
// or a printer alike. While it lives the painter works in device pixels
// (whatever the device-pixel ratio), without antialiasing or smoothing; the
// painter's state is restored when it goes.

namespace vobix {

class PainterDeviceContext final : public DeviceContext {
 public:
  explicit PainterDeviceContext(QPainter& painter);
  ~PainterDeviceContext() override;
  PainterDeviceContext(const PainterDeviceContext&) = delete;
  PainterDeviceContext& operator=(const PainterDeviceContext&) = delete;

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DPtoLP(int* x, int* y) const override;
  int StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc, int srcW,
                    int srcH, const std::uint8_t* bits, const BITMAPINFO& info) override;

  // The device's extent in device pixels (a bound for clipping; never smaller
  // than the device).
  [[nodiscard]] QRect deviceRect() const { return deviceRect_; }

  // Fills the whole device with colour, in device pixels, except `hole` (an
  // area the caller is about to cover completely; empty for none).
  void FillExcept(const QColor& colour, const QRect& hole);

 private:
  // The painter's pixels in memory, when a stretch may write them directly:
  // the image the raster engine paints, where device pixel (0, 0) lies in it,
  // and the part of it the painter may change (device bounds, the engine's
  // system clip, the painter's own clip).
  struct DirectTarget {
    QImage* image = nullptr;
    QPoint origin;
    QRegion clip;
  };
  [[nodiscard]] std::optional<DirectTarget> FindDirectTarget() const;
  void FillPixels(int x, int y, int w, int h);

  QPainter& painter_;
  QPoint position_;
  QRect deviceRect_;
  bool raster_ = true;
};

}  // namespace vobix
