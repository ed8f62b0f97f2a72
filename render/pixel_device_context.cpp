/*
 * Renders a note into 32-bit pixels in memory. DrawNoteImage allocates a buffer and passes it to
 * DrawNoteWithRing, which fills the background first and then has the note draw over it through a
 * PixelDeviceContext. Lines start at a position kept between calls, and both lines and bitmaps are
 * clipped to the target. The context doesn't own the pixels, so they must outlive it.
 */
#include "render/pixel_device_context.h"

#include <algorithm>
#include <cstddef>

#include "notedb/vobix_note.h"
#include "platform/line_walk.h"
#include "platform/note_area.h"
#include "render/pixel_fill.h"

namespace vobix {

void PixelDeviceContext::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void PixelDeviceContext::LineTo(int x, int y) {
  // A one-pixel black pen; the line's last point is left out.
  WalkLine(x_, y_, x, y, false, [this](int px, int py) { Plot(px, py); });
  // The point left out becomes the next line's start, so joined lines leave no gap.
  x_ = x;
  y_ = y;
}

void PixelDeviceContext::DPtoLP(int*, int*) const {
  // No mapping mode is ever set: device and logical coordinates agree.
}

void PixelDeviceContext::Plot(int x, int y) {
  if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return;
  // The stride counts bytes, so the row is found before the cast to pixels.
  auto* row = reinterpret_cast<std::uint32_t*>(target_.bits + y * target_.stride);
  row[x] = 0xFF000000u;
}

int PixelDeviceContext::StretchDIBits(int xDest, int yDest, int destW, int destH, int xSrc,
                                      int ySrc, int srcW, int srcH, const std::uint8_t* bits,
                                      const BITMAPINFO& info) {
  // The target's bounds as seen from the bitmap's top-left corner: at xDest 1 in a target 322
  // wide, columns -1 up to but not including 321.
  const PixelRect visible{-xDest, -yDest, target_.width - xDest, target_.height - yDest};
  const std::optional<DibStretcher> plan =
      DibStretcher::Create(info, bits, xSrc, ySrc, srcW, srcH, destW, destH, visible);
  if (!plan) return 0;
  plan->DrawInto(target_, xDest, yDest, PixelRect{0, 0, target_.width, target_.height});
  return plan->ShownSourceRows();
}

void PixelDeviceContext::Fill(std::uint32_t pixel) {
  for (int y = 0; y < target_.height; ++y) {
    FillPixels(reinterpret_cast<std::uint32_t*>(target_.bits + y * target_.stride),
               static_cast<std::size_t>(target_.width), pixel);
  }
}

void DrawNoteWithRing(CVobixNote& note, int scale, std::uint32_t background, const PixelTarget& target) {
  if (scale < 1) return;
  // Narrowed to the note and its ring, 322 x 250 at scale 2, so that Fill leaves the rest of a
  // larger target alone. The stride stays the caller's.
  const PixelTarget ringed{target.bits, target.stride, std::min(target.width, kNoteWidth * scale + 2),
                           std::min(target.height, kNoteHeight * scale + 2)};
  PixelDeviceContext dc(ringed);
  dc.Fill(background);
  note.Draw(dc, 1, 1, scale);
}

NoteImage DrawNoteImage(CVobixNote& note, int scale, std::uint32_t background) {
  NoteImage image;
  if (scale < 1) return image;
  image.width = kNoteWidth * scale + 2;
  image.height = kNoteHeight * scale + 2;
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  DrawNoteWithRing(note, scale, background,
                   PixelTarget{reinterpret_cast<std::uint8_t*>(image.pixels.data()),
                               static_cast<std::ptrdiff_t>(image.width) * 4, image.width, image.height});
  return image;
}

}  // namespace vobix
