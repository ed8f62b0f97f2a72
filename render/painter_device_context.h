#pragma once

#include <QColor>
#include <QRgba64>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <utility>

#include "notedb/device_context.h"
#include "render/row_pass.h"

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

  // Fills the whole device with colour, in device pixels, except `hole` (an
  // area the caller is about to cover completely; empty for none).
  void FillExcept(const QColor& colour, const QRect& hole);

  // From here on, while the painter paints a 32-bit image in memory (a
  // widget's backing store, a QImage), the erase, the lines and the next
  // bitmap are gathered and then written together in one pass down the
  // image's rows: the same pixels, each row written once. A bitmap ends the
  // pass; so do Flush() and the end of the context. Until then the caller
  // must not paint with the painter itself. Elsewhere (a printer, a pixmap)
  // everything is drawn at once, as without this call.
  void GatherWrites();
  // Writes what has been gathered.
  void Flush();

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
  void FillBlack(int x, int y, int w, int h);
  // The value an opaque colour takes in the gathering target's pixels, as
  // the painter itself writes it; nullopt for a colour that is not opaque.
  [[nodiscard]] std::optional<std::uint32_t> TargetPixel(const QColor& colour);
  // Adds a rectangle (device coordinates) to the pass, running the pass
  // first when it can take no more.
  void GatherFill(const QRect& area, std::uint32_t pixel);
  // The ways StretchDIBits draws a planned bitmap, by what the painter paints
  // on: gathered into the pass, as one image (vector devices), straight
  // into the raster engine's image, or in bands of repeated rows. Each
  // returns the number of source rows drawn.
  int StretchGathered(DibStretcher plan, int xDest, int yDest);
  int StretchAsOneImage(const DibStretcher& plan, int xDest, int yDest);
  int StretchIntoTarget(const DibStretcher& plan, const DirectTarget& direct, int xDest, int yDest);
  int StretchInBands(const DibStretcher& plan, int xDest, int yDest);

  QPainter& painter_;
  std::optional<DirectTarget> gather_;
  RowPass pass_;
  // The last colour asked of TargetPixel, and its pixel.
  std::optional<std::pair<QRgba64, std::uint32_t>> lastPixel_;
  QPoint position_;
  QRect deviceRect_;
  bool raster_ = true;
};

}  // namespace vobix
