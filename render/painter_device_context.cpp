#include "render/painter_device_context.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bitmap/dib.h"
#include "platform/line_walk.h"
#include "render/dib_stretch.h"

namespace vobix {

namespace {

// Pixels whose source lies outside the bitmap are written transparent.
QImage::Format StretchFormat(const DibStretcher& plan) {
  return plan.hasHoles() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

}  // namespace

PainterDeviceContext::PainterDeviceContext(QPainter& painter) : painter_(painter) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Printers embed images; keep them exact rather than JPEG-compressed.
  painter_.setRenderHint(QPainter::LosslessImageRendering, true);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  qreal dpr = 1.0;
  int w = 0;
  int h = 0;
  if (QPaintDevice* device = painter_.device()) {
    dpr = device->devicePixelRatio();
    w = qCeil(device->width() * dpr);
    h = qCeil(device->height() * dpr);
  }
  if (dpr <= 0) dpr = 1.0;
  // Undo the device-pixel ratio so that one unit is one device pixel: the
  // scale and the blocks are whole device pixels, on any screen.
  painter_.setWorldTransform(dpr == 1.0 ? QTransform() : QTransform::fromScale(1.0 / dpr, 1.0 / dpr));
  deviceRect_ = QRect(0, 0, w, h);
  raster_ = painter_.paintEngine() != nullptr && painter_.paintEngine()->type() == QPaintEngine::Raster;
}

PainterDeviceContext::~PainterDeviceContext() {
  Flush();
  painter_.restore();
}

void PainterDeviceContext::GatherWrites() {
  if (!gather_) gather_ = FindDirectTarget();
}

void PainterDeviceContext::Flush() {
  if (!gather_ || pass_.empty()) return;
  QImage& image = *gather_->image;
  // isDetached() when gathering began: these are the very pixels the engine
  // paints.
  const PixelTarget pixels{const_cast<std::uint8_t*>(image.constBits()), image.bytesPerLine(), image.width(),
                           image.height()};
  for (const QRect& r : gather_->clip) pass_.Run(pixels, PixelRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  pass_.Clear();
}

std::optional<std::uint32_t> PainterDeviceContext::TargetPixel(const QColor& colour) {
  if (!gather_ || colour.alpha() != 255) return std::nullopt;
  const QRgba64 key = colour.rgba64();
  for (const auto& known : knownPixels_) {
    if (known && known->first == key) return known->second;
  }
  // One pixel of the target's format, filled by a painter as the target
  // would be.
  QImage probe(1, 1, gather_->image->format());
  probe.fill(0u);
  {
    QPainter p(&probe);
    p.fillRect(QRect(0, 0, 1, 1), colour);
  }
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, probe.constScanLine(0), sizeof pixel);
  knownPixels_[nextKnown_].emplace(key, pixel);
  nextKnown_ = (nextKnown_ + 1) % knownPixels_.size();
  return pixel;
}

void PainterDeviceContext::GatherFill(const QRect& area, std::uint32_t pixel) {
  if (pass_.full()) Flush();
  const QRect a = area.translated(gather_->origin);
  pass_.Fill(PixelRect{a.left(), a.top(), a.right() + 1, a.bottom() + 1}, pixel);
}

void PainterDeviceContext::FillBlack(int x, int y, int w, int h) {
  if (const std::optional<std::uint32_t> pixel = TargetPixel(Qt::black)) {
    GatherFill(QRect(x, y, w, h), *pixel);
    return;
  }
  Flush();
  painter_.fillRect(QRect(x, y, w, h), Qt::black);
}

void PainterDeviceContext::FillExcept(const QColor& colour, const QRect& hole) {
  const QRect all = deviceRect_;
  const QRect h = hole.intersected(all);
  QRect parts[4];
  int count = 0;
  if (h.isEmpty()) {
    parts[count++] = all;
  } else {
    // Above, below, left and right of the hole.
    parts[count++] = QRect(all.left(), all.top(), all.width(), h.top() - all.top());
    parts[count++] = QRect(all.left(), h.bottom() + 1, all.width(), all.bottom() - h.bottom());
    parts[count++] = QRect(all.left(), h.top(), h.left() - all.left(), h.height());
    parts[count++] = QRect(h.right() + 1, h.top(), all.right() - h.right(), h.height());
  }
  if (const std::optional<std::uint32_t> pixel = TargetPixel(colour)) {
    for (int i = 0; i < count; ++i) GatherFill(parts[i], *pixel);
    return;
  }
  Flush();
  for (int i = 0; i < count; ++i) painter_.fillRect(parts[i], colour);
}

void PainterDeviceContext::Fill(const QColor& colour, const QRect& area) {
  const QRect a = area.intersected(deviceRect_);
  if (a.isEmpty()) return;
  if (const std::optional<std::uint32_t> pixel = TargetPixel(colour)) {
    GatherFill(a, *pixel);
    return;
  }
  Flush();
  painter_.fillRect(a, colour);
}

std::optional<PainterDeviceContext::DirectTarget> PainterDeviceContext::FindDirectTarget() const {
  // A widget paints into its window's backing store; a QImage into itself.
  // Either way the raster engine's device is an image, and its pixels may be
  // written here when they are 32-bit and an opaque pixel simply replaces
  // what is there, as SourceOver at full opacity does.
  QPaintEngine* engine = painter_.paintEngine();
  if (!raster_ || engine == nullptr) return std::nullopt;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return std::nullopt;
  auto* image = static_cast<QImage*>(device);
  switch (image->format()) {
    case QImage::Format_RGB32: case QImage::Format_ARGB32: case QImage::Format_ARGB32_Premultiplied: break;
    default: return std::nullopt;
  }
  // Shared pixels would be changed under another image's feet.
  if (!image->isDetached()) return std::nullopt;
  if (painter_.compositionMode() != QPainter::CompositionMode_SourceOver || painter_.opacity() < 1.0) {
    return std::nullopt;
  }
  // Device pixels to the image's pixels: a whole-pixel shift (a widget's
  // place in its window) or nothing else.
  const QTransform& toImage = painter_.deviceTransform();
  if (toImage.type() > QTransform::TxTranslate) return std::nullopt;
  DirectTarget target;
  target.image = image;
  // Rounded as the raster engine rounds an image's position.
  target.origin = QPoint(qRound(toImage.dx()), qRound(toImage.dy()));
  target.clip = QRegion(image->rect()) & deviceRect_.translated(target.origin);
  const QRegion system = engine->systemClip();
  if (!system.isEmpty()) target.clip &= system;
  if (painter_.hasClipping()) target.clip &= toImage.map(painter_.clipRegion());
  return target;
}

void PainterDeviceContext::MoveTo(int x, int y) { position_ = QPoint(x, y); }

void PainterDeviceContext::LineTo(int x, int y) {
  // A one-pixel black pen that leaves out the line's last point. Axis-aligned
  // lines (all the renderer draws) are filled as exact one-pixel rectangles.
  const int x0 = position_.x();
  const int y0 = position_.y();
  position_ = QPoint(x, y);
  if (y == y0) {
    if (x > x0) FillBlack(x0, y0, x - x0, 1);
    if (x < x0) FillBlack(x + 1, y0, x0 - x, 1);
    return;
  }
  if (x == x0) {
    if (y > y0) FillBlack(x0, y0, 1, y - y0);
    if (y < y0) FillBlack(x0, y + 1, 1, y0 - y);
    return;
  }
  // Any other line: Bresenham, end point left out.
  WalkLine(x0, y0, x, y, false, [this](int px, int py) { FillBlack(px, py, 1, 1); });
}

void PainterDeviceContext::DPtoLP(int*, int*) const {
  // No mapping mode is ever set: device and logical coordinates agree.
}

std::optional<DibStretcher> PainterDeviceContext::MakePlan(const StretchArgs& a) const {
  // Only what the device shows is planned.
  const PixelRect visible{deviceRect_.left() - a.xDest, deviceRect_.top() - a.yDest,
                          deviceRect_.right() + 1 - a.xDest, deviceRect_.bottom() + 1 - a.yDest};
  return DibStretcher::Create(*a.info, a.bits, a.xSrc, a.ySrc, a.srcW, a.srcH, a.destW, a.destH, visible,
                              lastPalette_);
}

PainterDeviceContext::Planned PainterDeviceContext::FindOrPlan(const StretchArgs& args) {
  const auto found = std::find_if(planned_.begin(), planned_.end(),
                                  [&](const auto& entry) { return entry.first == args; });
  if (found != planned_.end()) return found;
  planned_.emplace_back(args, MakePlan(args));
  // The next bitmap has the same colours, mostly (the notes of one file).
  if (planned_.back().second && planned_.back().second->palette()) lastPalette_ = planned_.back().second->palette();
  return std::prev(planned_.end());
}

const DibStretcher* PainterDeviceContext::PlanStretch(int xDest, int yDest, int destW, int destH,
                                                      int xSrc, int ySrc, int srcW, int srcH,
                                                      const std::uint8_t* bits, const BITMAPINFO& info) {
  const Planned it = FindOrPlan({xDest, yDest, destW, destH, xSrc, ySrc, srcW, srcH, bits, &info});
  return it->second ? &*it->second : nullptr;
}

int PainterDeviceContext::StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc,
                                        int ySrc, int srcW, int srcH, const std::uint8_t* bits,
                                        const BITMAPINFO& info) {
  // The plan made ahead for this call, or a new one; it goes once drawn.
  const Planned it = FindOrPlan({xDest, yDest, destW, destH, xSrc, ySrc, srcW, srcH, bits, &info});
  const int drawn = DrawPlan(it->second, xDest, yDest);
  planned_.erase(it);
  return drawn;
}

int PainterDeviceContext::DrawPlan(std::optional<DibStretcher>& plan, int xDest, int yDest) {
  if (!plan) return 0;
  if (gather_) return StretchGathered(std::move(*plan), xDest, yDest);
  const PixelRect& v = plan->visible();
  if (plan->visibleWidth() <= 0 || v.bottom <= v.top) return 0;
  if (!raster_) return StretchAsOneImage(*plan, xDest, yDest);
  if (const std::optional<DirectTarget> direct = FindDirectTarget()) {
    return StretchIntoTarget(*plan, *direct, xDest, yDest);
  }
  return StretchInBands(*plan, xDest, yDest);
}

int PainterDeviceContext::StretchGathered(DibStretcher plan, int xDest, int yDest) {
  // The background and lines gathered so far, then the bitmap over them,
  // row by row.
  const int shown = plan.ShownSourceRows();
  if (pass_.full()) Flush();
  pass_.Stretch(std::move(plan), xDest + gather_->origin.x(), yDest + gather_->origin.y());
  Flush();
  return shown;
}

int PainterDeviceContext::StretchAsOneImage(const DibStretcher& plan, int xDest, int yDest) {
  // Printers and other vector devices: one image for the whole bitmap, so
  // that no seams appear between bands.
  const PixelRect& v = plan.visible();
  const std::size_t rowBytes = static_cast<std::size_t>(plan.visibleWidth()) * 4;
  QImage image(plan.visibleWidth(), v.bottom - v.top, StretchFormat(plan));
  if (image.isNull()) return 0;
  image.fill(0u);
  int drawn = 0;
  for (int dy = v.top; dy < v.bottom;) {
    const int run = std::min(plan.RowRun(dy), v.bottom - dy);
    if (plan.SourceRow(dy) >= 0) {
      auto* first = reinterpret_cast<std::uint32_t*>(image.scanLine(dy - v.top));
      plan.ExpandRow(dy, first);
      for (int r = 1; r < run; ++r) std::memcpy(image.scanLine(dy - v.top + r), first, rowBytes);
      ++drawn;
    }
    dy += run;
  }
  if (drawn > 0) painter_.drawImage(QPoint(xDest + v.left, yDest + v.top), image);
  return drawn;
}

int PainterDeviceContext::StretchIntoTarget(const DibStretcher& plan, const DirectTarget& direct,
                                            int xDest, int yDest) {
  // Each source row expanded straight into the image's rows, the rows that
  // repeat it copied from the first: no image of our own in between.
  QImage& image = *direct.image;
  // isDetached() above: these are the very pixels the engine paints.
  const PixelTarget pixels{const_cast<std::uint8_t*>(image.constBits()), image.bytesPerLine(), image.width(),
                           image.height()};
  for (const QRect& r : direct.clip) {
    plan.DrawInto(pixels, xDest + direct.origin.x(), yDest + direct.origin.y(),
                  PixelRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  }
  return plan.ShownSourceRows();
}

int PainterDeviceContext::StretchInBands(const DibStretcher& plan, int xDest, int yDest) {
  // Other raster devices (a pixmap, another pixel format, a painter that
  // scales or blends): one band of identical rows per source row, expanded
  // once and copied, then drawn unscaled.
  const PixelRect& v = plan.visible();
  const int width = plan.visibleWidth();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  QImage band;
  int drawn = 0;
  for (int dy = v.top; dy < v.bottom;) {
    const int run = std::min(plan.RowRun(dy), v.bottom - dy);
    if (plan.SourceRow(dy) >= 0) {
      if (band.height() < run) {
        band = QImage(width, run, StretchFormat(plan));
        if (band.isNull()) return drawn;
      }
      auto* first = reinterpret_cast<std::uint32_t*>(band.scanLine(0));
      plan.ExpandRow(dy, first);
      for (int r = 1; r < run; ++r) std::memcpy(band.scanLine(r), first, rowBytes);
      painter_.drawImage(QPoint(xDest + v.left, yDest + dy), band, QRect(0, 0, width, run));
      ++drawn;
    }
    dy += run;
  }
  return drawn;
}

}  // namespace vobix
