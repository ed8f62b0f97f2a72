#pragma once

#include <QColor>
#include <QRgba64>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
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
  [[nodiscard]] bool TakesTopDownDibs() const override { return true; }

  // Plans the stretch that StretchDIBits with the same arguments makes, and
  // keeps the plan for that call, which draws with it instead of planning
  // again: a caller that must know what a bitmap will cover before it is
  // drawn (to leave that area out of the erase) plans it once. Null when the
  // bitmap cannot be drawn; the plan it points to lasts until that call.
  // The bits and the info block must stay where they are, unchanged, until
  // the context goes.
  const DibStretcher* PlanStretch(int xDest, int yDest, int destW, int destH, int xSrc, int ySrc,
                                  int srcW, int srcH, const std::uint8_t* bits,
                                  const BITMAPINFO& info);

  // Fills the whole device with colour, in device pixels, except `hole` (an
  // area the caller is about to cover completely; empty for none).
  void FillExcept(const QColor& colour, const QRect& hole);
  // Fills `area` (device pixels) with colour, gathered like the erase.
  void Fill(const QColor& colour, const QRect& area);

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
  // The arguments of one StretchDIBits, by which a plan made ahead is found.
  struct StretchArgs {
    int xDest, yDest, destW, destH, xSrc, ySrc, srcW, srcH;
    const std::uint8_t* bits;
    const BITMAPINFO* info;
    bool operator==(const StretchArgs&) const = default;
  };
  using Planned = std::list<std::pair<StretchArgs, std::optional<DibStretcher>>>::iterator;
  // The plan for a stretch: the one made ahead for it, or one made now; it
  // stays in planned_ until its StretchDIBits.
  Planned FindOrPlan(const StretchArgs& args);
  [[nodiscard]] std::optional<DibStretcher> MakePlan(const StretchArgs& args) const;
  // Draws a plan (none: the bitmap cannot be drawn); the number of source
  // rows drawn. A gathered stretch takes the plan over.
  int DrawPlan(std::optional<DibStretcher>& plan, int xDest, int yDest);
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
  // The last colours asked of TargetPixel, and their pixels: a few, so that
  // a paint that goes back and forth between a background, a mark and the
  // black ring probes each once.
  std::array<std::optional<std::pair<QRgba64, std::uint32_t>>, 4> knownPixels_;
  std::size_t nextKnown_ = 0;
  QPoint position_;
  QRect deviceRect_;
  // Plans made ahead by PlanStretch, waiting for their StretchDIBits.
  std::list<std::pair<StretchArgs, std::optional<DibStretcher>>> planned_;
  // The palette of the last plan made, for the next one to share.
  std::shared_ptr<const DibPalette> lastPalette_;
  bool raster_ = true;
};

}  // namespace vobix
